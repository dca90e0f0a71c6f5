# Checks that only hold on Windows (run under wine by scripts/cross-windows.sh):
# UTF-8 paths through the wide file API, the HID backend against the
# system's services, device notifications and their message data; and the
# windowed program's Windows half that needs no toolkit (single instance,
# the view's device notices, the program's resources).
if(WIN32)
  add_executable(windows_tests ${CMAKE_CURRENT_LIST_DIR}/WinPlatform_test.cpp)
  vt_warnings(windows_tests)
  target_link_libraries(windows_tests PRIVATE vtplatform GTest::gtest GTest::gtest_main)
  target_include_directories(windows_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  vt_sees_everything(windows_tests)
  add_test(NAME windows_tests COMMAND windows_tests)

  set(vt_shell_win_sources
    ${PROJECT_SOURCE_DIR}/app/SingleInstanceGuard_win.cpp
    ${PROJECT_SOURCE_DIR}/app/WindowHook_win.cpp)

  # A later start of the program, for the single-instance checks.
  add_executable(instance_probe ${CMAKE_CURRENT_LIST_DIR}/instance_probe.cpp ${vt_shell_win_sources})
  vt_warnings(instance_probe)
  target_include_directories(instance_probe PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(instance_probe PRIVATE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  target_link_libraries(instance_probe PRIVATE vtcore comctl32)

  # The program's own resources go into this test, which reads them back.
  enable_language(RC)
  add_executable(windows_shell_tests
    ${CMAKE_CURRENT_LIST_DIR}/WinShell_test.cpp
    ${vt_shell_win_sources}
    ${PROJECT_SOURCE_DIR}/app/CommandLine_win.cpp
    ${PROJECT_SOURCE_DIR}/app/DeviceHook_win.cpp
    ${PROJECT_SOURCE_DIR}/resources/VT4410.rc)
  vt_warnings(windows_shell_tests)
  target_include_directories(windows_shell_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  vt_sees_everything(windows_shell_tests)
  target_link_libraries(windows_shell_tests PRIVATE vtplatform comctl32 version GTest::gtest GTest::gtest_main)
  if(MSVC)
    target_compile_definitions(windows_shell_tests PRIVATE VT_MANIFEST_BY_LINKER)
    target_sources(windows_shell_tests PRIVATE ${PROJECT_SOURCE_DIR}/resources/VT4410.manifest)
    target_link_options(windows_shell_tests PRIVATE /MANIFESTUAC:NO)
  endif()
  add_dependencies(windows_shell_tests instance_probe)
  add_test(NAME windows_shell_tests COMMAND windows_shell_tests)
endif()

# The window on Windows, run under wine on an X display by
# scripts/cross-windows.sh rather than by ctest: the program as a process,
# and a printer for the wine prefix that the window tests run in.
if(WIN32 AND TARGET gui_tests)
  add_executable(process_tests ${CMAKE_CURRENT_LIST_DIR}/Process_win_test.cpp)
  vt_warnings(process_tests)
  target_compile_definitions(process_tests PRIVATE
    VT4410_PATH="$<TARGET_FILE:VT4410>" VT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_include_directories(process_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  vt_sees_everything(process_tests)
  target_link_libraries(process_tests PRIVATE vtcore shell32 GTest::gtest GTest::gtest_main)
  add_dependencies(process_tests VT4410)

  add_executable(test_printer ${CMAKE_CURRENT_LIST_DIR}/test_printer.cpp)
  vt_warnings(test_printer)
  if(MINGW)
    target_link_options(test_printer PRIVATE -municode)
  endif()
  target_link_libraries(test_printer PRIVATE winspool gdi32)
endif()
