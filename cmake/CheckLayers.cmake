# The layers, checked at every build: data/ and device/ know nothing of the
# window; view/ knows data/, device/ and its document's interface, never the
# application (app/); nothing below app/ reaches a process-wide instance.
#   cmake -DSOURCE=dir -DSTAMP=file -P CheckLayers.cmake
set(rules
  # folder @@ pattern (regex, per line) @@ what it breaks
  "data @@ #include[ \t]*[<\"]wx/ @@ the core includes wxWidgets"
  "device @@ #include[ \t]*[<\"]wx/ @@ the core includes wxWidgets"
  "data @@ #include[ \t]*\"(app|view|device)/ @@ data/ reaches a layer above it"
  "device @@ #include[ \t]*\"(app|view)/ @@ device/ reaches a layer above it"
  "view @@ #include[ \t]*\"app/ @@ view/ reaches into the application"
  "view @@ wxGetApp @@ view/ reaches into the application"
  "view @@ #include[ \t]*\"device/(HidLink|HidBackend|DeviceReader|DownloadSession|DeviceWatcher|DeviceFactory|SimulatedTimer) @@ view/ reaches the timer: the view only draws"
  "view @@ std::thread @@ view/ starts a thread"
  "view @@ ::Instance\\(\\) @@ view/ uses a process-wide instance"
  "device @@ ::Instance\\(\\) @@ device/ uses a process-wide instance"
)
set(broken "")
foreach(rule IN LISTS rules)
  string(REPLACE " @@ " ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 pattern)
  list(GET parts 2 meaning)
  file(GLOB files ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "${pattern}")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH name ${SOURCE} ${file})
      string(STRIP "${line}" line)
      string(APPEND broken "  ${name}: ${line}  (${meaning})\n")
    endforeach()
  endforeach()
endforeach()
if(broken)
  message(FATAL_ERROR "The layers are broken:\n${broken}")
endif()
file(TOUCH ${STAMP})
