# The window tests: the real program's window under Xvfb, driven in-process
# (gui_tests) and as a process started twice, hidden or with a file
# (gui_process_tests). On Linux both start trayer for a notification area
# where they need one. The Windows build of gui_tests runs under wine on an
# X display (scripts/cross-windows.sh); its process tests are
# tests/windows/Process_win_test.cpp.
if(TARGET vtwindow)
  add_executable(gui_tests
    ${CMAKE_CURRENT_LIST_DIR}/gui_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GuiTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Download_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RecordView_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RecordBox_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LapChart_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainFrame_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Tray_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Printing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HelpBox_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimerLink_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Streaming_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SavedRuns_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LapDataOut_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Library_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsFile_test.cpp
  )
  if(WIN32)
    target_sources(gui_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Windows_test.cpp)
  else()
    target_sources(gui_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SingleInstance_test.cpp)
  endif()
  vt_warnings(gui_tests)
  target_include_directories(gui_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests)
  vt_sees_everything(gui_tests)
  target_link_libraries(gui_tests PRIVATE vtwindow GTest::gtest)
  target_compile_definitions(gui_tests PRIVATE VT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()

if(TARGET vtwindow AND NOT WIN32)
  # One program, one Xvfb: the tests share the window as the program would.
  add_test(NAME gui COMMAND ${CMAKE_CURRENT_LIST_DIR}/with-xvfb.sh "-screen 0 1280x1024x24" $<TARGET_FILE:gui_tests>)
  set_tests_properties(gui PROPERTIES RESOURCE_LOCK xvfb TIMEOUT 600)

  add_executable(gui_process_tests ${CMAKE_CURRENT_LIST_DIR}/Process_test.cpp)
  vt_warnings(gui_process_tests)
  target_include_directories(gui_process_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
  target_link_libraries(gui_process_tests PRIVATE vtcore GTest::gtest GTest::gtest_main)
  target_compile_definitions(gui_process_tests PRIVATE
    VT4410_PATH="$<TARGET_FILE:VT4410>" VT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(gui_process_tests VT4410)
  # -noreset: between two programs of a test the display may have no client
  # at all, and a server that resets then turns the next program away.
  add_test(NAME gui_process COMMAND ${CMAKE_CURRENT_LIST_DIR}/with-xvfb.sh "-screen 0 1280x1024x24 -noreset"
           $<TARGET_FILE:gui_process_tests>)
  set_tests_properties(gui_process PROPERTIES RESOURCE_LOCK xvfb TIMEOUT 600)
endif()

if(TARGET VT4410 AND UNIX AND NOT APPLE)
  add_test(NAME install_layout COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR}
           -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-check -P ${CMAKE_CURRENT_LIST_DIR}/check_install.cmake)
endif()
