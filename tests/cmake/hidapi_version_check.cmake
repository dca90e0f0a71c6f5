# Configures the project (without the window, tests or benchmarks) against a
# stand-in hidapi-hidraw package of each version, which shadows the system's
# through PKG_CONFIG_PATH: 0.12 must be refused with the message that says
# what is needed, 0.13 taken.
foreach(var SOURCE_DIR WORK_DIR GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

function(configure_with version result output)
  set(dir ${WORK_DIR}/${version})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/pkgconfig)
  file(WRITE ${dir}/pkgconfig/hidapi-hidraw.pc
    "Name: hidapi-hidraw\nDescription: stand-in\nVersion: ${version}\nLibs: -lhidapi-hidraw\nCflags: -I/usr/include/hidapi\n")
  set(path ${dir}/pkgconfig)
  if(DEFINED ENV{PKG_CONFIG_PATH} AND NOT "$ENV{PKG_CONFIG_PATH}" STREQUAL "")
    string(APPEND path ":$ENV{PKG_CONFIG_PATH}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${path}
            ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${dir}/build -G ${GENERATOR}
            -DVT_GUI=OFF -DVT_TESTS=OFF -DVT_BENCH=OFF
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

configure_with(0.12.0 rc output)
if(rc EQUAL 0)
  message(FATAL_ERROR "hidapi 0.12.0 was taken:\n${output}")
endif()
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
if(NOT flat MATCHES "VT4410 needs hidapi 0.13 or later .*this system has hidapi-hidraw 0.12.0")
  message(FATAL_ERROR "hidapi 0.12.0 was refused without saying why:\n${output}")
endif()

configure_with(0.13.0 rc output)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "hidapi 0.13.0 was refused:\n${output}")
endif()
message(STATUS "hidapi 0.12.0 refused, 0.13.0 taken")
