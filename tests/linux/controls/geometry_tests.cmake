# SPDX-License-Identifier: MIT
# The controls' arithmetic, without Qt; also part of the core-only sanitizer build.
add_executable(controls_geometry_test
    ${CMAKE_CURRENT_LIST_DIR}/plot_changes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plot_geometry_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hover_readout_test.cpp)
target_link_libraries(controls_geometry_test PRIVATE voltrace_core GTest::gtest_main)
gtest_discover_tests(controls_geometry_test TEST_PREFIX "controls." DISCOVERY_TIMEOUT 60)
