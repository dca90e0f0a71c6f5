# The launcher is tested as a process; its tests need Linux for the subreaper
# that lets them see what it started.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_executable(launcher_tests
    ${CMAKE_CURRENT_LIST_DIR}/launcher_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CommandLine_test.cpp
    ${PROJECT_SOURCE_DIR}/launcher/CommandLine_posix.cpp)
  vt_warnings(launcher_tests)
  target_include_directories(launcher_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(launcher_tests PRIVATE GTest::gtest GTest::gtest_main)
  target_compile_definitions(launcher_tests PRIVATE LAUNCHER_PATH="$<TARGET_FILE:launcher>")
  add_dependencies(launcher_tests launcher)
  gtest_discover_tests(launcher_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endif()
