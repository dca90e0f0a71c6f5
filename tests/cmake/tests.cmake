# The build's own checks, run as tests: configuring against a hidapi too old
# is refused with a clear message. Linux only (hidapi comes from pkg-config).
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME hidapi_version_check
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/hidapi-version
            -DGENERATOR=${CMAKE_GENERATOR} -P ${CMAKE_CURRENT_LIST_DIR}/hidapi_version_check.cmake)
endif()

# The code reaches controls and commands by their XRC names only.
add_test(NAME xrc_names_check
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/xrc_names_check.cmake)
