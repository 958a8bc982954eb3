# SPDX-License-Identifier: MIT
# The page mapping's arithmetic, without Qt; also part of the core-only sanitizer build.
add_executable(print_mapping_test ${CMAKE_CURRENT_LIST_DIR}/print_mapping_test.cpp)
target_link_libraries(print_mapping_test PRIVATE voltrace_core GTest::gtest_main)
gtest_discover_tests(print_mapping_test TEST_PREFIX "print." DISCOVERY_TIMEOUT 60)
