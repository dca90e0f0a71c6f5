# Packages made with CPack from the install rules: a Debian package on Linux;
# on Windows an installer (NSIS, per user, no elevation) and a portable zip
# of the same files. The version is the project's.
set(CPACK_PACKAGE_NAME VT4410)
set(CPACK_PACKAGE_VENDOR "Quorvane Vuvuvoruzo Co. Ltd.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop companion of the VT4410 lap and split timer")
set(CPACK_PACKAGE_DESCRIPTION
  "Downloads the runs stored in the VT4410 hand-held lap and split timer over USB\n\
and shows their laps, splits, speeds and statistics at once. Runs are kept in\n\
record files (.VTD), exported as a tab-separated text report and printed.\n\
Includes the console tool vtd and the program starter launcher.")
set(CPACK_PACKAGE_CONTACT "VT4410 developers <vt4410@quorvane.example>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY VT4410)
set(CPACK_STRIP_FILES ON)
set(vt_packaging ${PROJECT_SOURCE_DIR}/cmake/packaging)

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
    set(CPACK_VT_NSIS_TARGET amd64-unicode)
  else()
    set(CPACK_SYSTEM_NAME win32)
    set(CPACK_VT_NSIS_TARGET x86-unicode)
  endif()
  set(CPACK_PACKAGE_FILE_NAME VT4410-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  set(CPACK_GENERATOR NSIS ZIP)
  # Our own installer script (cmake/packaging/NSIS.template.in).
  set(CPACK_MODULE_PATH ${vt_packaging})
  set(CPACK_NSIS_PACKAGE_NAME "Velotrak ${PROJECT_VERSION}")
  set(CPACK_NSIS_DISPLAY_NAME "Velotrak (VT4410)")
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/VT4410.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/VT4410.ico)
  set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
elseif(UNIX AND NOT APPLE)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME vt4410)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${vt_packaging}/postinst)
  # Folders 0755 whatever the umask of the one who builds.
  set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

  # Debian asks every package for its copyright, its changelog and a manual
  # page for each program, compressed with gzip -9n.
  function(vt_gzipped_copy source target)
    configure_file(${source} ${target} @ONLY)
    execute_process(COMMAND gzip -9nf ${target} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip could not compress ${target}")
    endif()
  endfunction()
  set(VT_MAINTAINER ${CPACK_PACKAGE_CONTACT})
  vt_gzipped_copy(${vt_packaging}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog)
  install(FILES ${vt_packaging}/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
          DESTINATION share/doc/vt4410)
  set(vt_programs vtd launcher)
  if(VT_GUI)
    list(APPEND vt_programs VT4410)
  endif()
  foreach(program ${vt_programs})
    vt_gzipped_copy(${PROJECT_SOURCE_DIR}/resources/man/${program}.1 ${PROJECT_BINARY_DIR}/packaging/${program}.1)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${program}.1.gz DESTINATION share/man/man1)
  endforeach()
endif()

include(CPack)
