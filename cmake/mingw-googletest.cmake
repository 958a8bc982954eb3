# SPDX-License-Identifier: MIT
# GoogleTest for the Windows build: Debian ships it as sources in /usr/src/googletest,
# which are compiled here with the same mingw-w64 toolchain (no download). Gives the
# targets GTest::gtest, GTest::gtest_main, GTest::gmock.
set(VOLTRACE_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${VOLTRACE_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${VOLTRACE_GOOGLETEST_SOURCE_DIR} (Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VOLTRACE_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Test programs are listed when ctest runs, through Wine, never during the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
