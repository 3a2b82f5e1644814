cmake_minimum_required(VERSION 3.25)
# Run by the build (cmake -DCONFIG=<file> -P) over the files of one library: an
# include line that names a header the library's layer may not use fails the build,
# naming the file and the line. CONFIG sets (zv_layer_check writes it):
#   LAYER      the library, for the message
#   FILES      the library's sources and headers
#   FORBIDDEN  include prefixes the layer may not use ("framework/windows/")
#   HEADERS    a file listing the widget headers' names, when the layer holds no widget
#   STAMP      the file written when every include passes
include(${CONFIG})
set(files ${FILES})
set(forbidden_headers "")
if(HEADERS AND EXISTS ${HEADERS})
  file(STRINGS ${HEADERS} forbidden_headers)
endif()
set(failures "")
foreach(f ${files})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" inc "${line}")
    foreach(prefix ${FORBIDDEN})
      string(FIND "${inc}" "${prefix}" at)
      if(at EQUAL 0)
        list(APPEND failures "${f}: ${line}")
      endif()
    endforeach()
    if(forbidden_headers)
      string(REGEX REPLACE "^Qt[A-Za-z]+/" "" bare "${inc}")
      if(bare IN_LIST forbidden_headers OR inc MATCHES "^Qt(Widgets|PrintSupport)(/|$)")
        list(APPEND failures "${f}: ${line} (a widget header)")
      endif()
    endif()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${LAYER} includes what stands above its layer:\n  ${text}")
endif()
file(TOUCH ${STAMP})
