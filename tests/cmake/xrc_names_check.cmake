# Every control, command and resource the code reaches by its XRC name is
# named in resources/VT4410.xrc: XRCID() of a name the file lacks would
# quietly make a fresh id that no control or menu item carries.
#   cmake -DSOURCE_DIR=dir -P xrc_names_check.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${SOURCE_DIR}/resources/VT4410.xrc xrc)
# Commands with a handler and no menu item of their own.
set(commands_without_item ID_CONTINUE_SAVE)
file(GLOB_RECURSE sources ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/view/*.cpp
     ${SOURCE_DIR}/view/*.h ${SOURCE_DIR}/tests/gui/*.cpp ${SOURCE_DIR}/tests/gui/*.h ${SOURCE_DIR}/tests/windows/*.cpp)
set(missing "")
set(count 0)
foreach(source IN LISTS sources)
  file(READ ${source} text)
  string(REGEX MATCHALL "(XRCID|XRCCTRL\\([^,]+,|Load(Dialog|Panel|Menu|MenuBar)\\([^\"]*)[ ]*\\(?\"[A-Za-z_0-9]+\"" uses "${text}")
  foreach(use IN LISTS uses)
    string(REGEX MATCH "\"([A-Za-z_0-9]+)\"$" quoted "${use}")
    set(name ${CMAKE_MATCH_1})
    math(EXPR count "${count} + 1")
    string(FIND "${xrc}" "name=\"${name}\"" at)
    if(at EQUAL -1 AND NOT name IN_LIST commands_without_item)
      file(RELATIVE_PATH where ${SOURCE_DIR} ${source})
      string(APPEND missing "  ${name} (${where})\n")
    endif()
  endforeach()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no XRC name found in the sources: the pattern is wrong")
endif()
if(missing)
  message(FATAL_ERROR "Names the code uses that resources/VT4410.xrc lacks:\n${missing}")
endif()
message(STATUS "${count} uses of XRC names, each named in the file")
