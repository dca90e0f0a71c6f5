# The real HID path, run in a virtual machine by scripts/vm-test.sh: a timer
# made through the kernel's uhid driver, and the tests that use it. Built on
# Linux with the other tests; they are not run here, as this machine has no
# /dev/uhid.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_executable(uhid_timer ${CMAKE_CURRENT_LIST_DIR}/uhid_timer.cpp)
  vt_warnings(uhid_timer)
  vt_sees_everything(uhid_timer)
  target_link_libraries(uhid_timer PRIVATE vtcore)
endif()

# The tests the machine runs: vtd over the real path, and the window with
# the real backend and the system's watcher.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_executable(vm_tests ${CMAKE_CURRENT_LIST_DIR}/RealPath_test.cpp)
  vt_warnings(vm_tests)
  vt_sees_everything(vm_tests)
  target_include_directories(vm_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(vm_tests PRIVATE vtcore GTest::gtest GTest::gtest_main)
  target_compile_definitions(vm_tests PRIVATE VT_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VTD_PATH="$<TARGET_FILE:vtd>"
                             UHID_TIMER_PATH="$<TARGET_FILE:uhid_timer>")
  add_dependencies(vm_tests vtd uhid_timer)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND TARGET vtwindow)
  add_executable(vm_gui_tests ${PROJECT_SOURCE_DIR}/tests/gui/gui_main.cpp ${PROJECT_SOURCE_DIR}/tests/gui/GuiTest.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/RealWindow_test.cpp)
  vt_warnings(vm_gui_tests)
  vt_sees_everything(vm_gui_tests)
  target_include_directories(vm_gui_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui ${PROJECT_SOURCE_DIR}/tests
                             ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(vm_gui_tests PRIVATE vtwindow GTest::gtest)
  target_compile_definitions(vm_gui_tests PRIVATE VT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             UHID_TIMER_PATH="$<TARGET_FILE:uhid_timer>")
  add_dependencies(vm_gui_tests uhid_timer)
endif()
