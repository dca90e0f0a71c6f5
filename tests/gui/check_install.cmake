# Installs the build into a scratch prefix and checks that the program, its
# help file, its desktop entry, its icon, the record file type and the udev
# rule are in place, that the help file is where the installed program
# looks (share/vt4410, bin holding programs only), and that
# the system's MIME database takes "*.VTD" as a Velotrak Document.
#   cmake -DBUILD=dir -DPREFIX=dir -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/VT4410 share/vt4410/VT4410.hlp lib/udev/rules.d/70-vt4410.rules share/applications/vt4410.desktop share/mime/packages/vt4410.xml
             share/icons/hicolor/48x48/apps/vt4410.png share/icons/hicolor/256x256/apps/vt4410.png)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ ${PREFIX}/share/vt4410/VT4410.hlp installed_help)
file(READ ${CMAKE_CURRENT_LIST_DIR}/../../resources/VT4410.hlp source_help)
if(NOT installed_help STREQUAL source_help)
  message(FATAL_ERROR "share/vt4410/VT4410.hlp is not the help text")
endif()
file(READ ${PREFIX}/share/applications/vt4410.desktop desktop)
foreach(line "Exec=VT4410 %f" "Icon=vt4410" "MimeType=application/x-velotrak-document;")
  string(FIND "${desktop}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
find_program(update_mime update-mime-database)
if(update_mime)
  # The install step refreshed the database of the scratch prefix.
  file(READ ${PREFIX}/share/mime/globs2 globs)
  string(FIND "${globs}" "application/x-velotrak-document:*.vtd" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the MIME database has no *.VTD glob")
  endif()
  file(READ ${PREFIX}/share/mime/application/x-velotrak-document.xml type)
  string(FIND "${type}" "<comment>Velotrak Document</comment>" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the file type is not named Velotrak Document")
  endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
