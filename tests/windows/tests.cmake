# Checks that only hold on Windows (run under wine by scripts/cross-windows.sh):
# UTF-8 paths through the wide file API, the HID backend against the
# system's services, device notifications and their message data.
if(WIN32)
  add_executable(windows_tests ${CMAKE_CURRENT_LIST_DIR}/WinPlatform_test.cpp)
  vt_warnings(windows_tests)
  target_link_libraries(windows_tests PRIVATE vtplatform GTest::gtest GTest::gtest_main)
  target_include_directories(windows_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME windows_tests COMMAND windows_tests)
endif()
