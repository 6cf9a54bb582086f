# The include rules the include roots cannot hold on their own, checked on
# every build (and tried on a deliberate break by a test):
#   - a quoted include never climbs out of its folder ("../camera/X.h"): the
#     compiler looks beside the including file first, so such an include
#     would reach a folder the layer's include root leaves out;
#   - nor is it an absolute path, nor, under src/, a bare file name: a
#     source's includes are written from src/ ("levels/LevelData.h"), since
#     a bare "LevelManager.h" would be found beside a leaf of levels/ that
#     its layer's root leaves LevelManager.h out of;
#   - the renderer knows the UI only as an overlay (engine/render/
#     ScreenOverlay.h): nothing under src/engine/render includes engine/ui.
#
#   cmake -DROOT=<source tree> [-DSTAMP=<file to touch when clean>] -P tools/check_includes.cmake
#
# ROOT's src, tests, bench and fuzz folders are read. Prints every breach as
# "file:line: what" and fails when there is one.
if(NOT ROOT)
  message(FATAL_ERROR "check_includes: ROOT is not set")
endif()

set(breaches)
file(GLOB_RECURSE files LIST_DIRECTORIES false
     "${ROOT}/src/*.h" "${ROOT}/src/*.cpp" "${ROOT}/tests/*.h" "${ROOT}/tests/*.cpp"
     "${ROOT}/bench/*.h" "${ROOT}/bench/*.cpp" "${ROOT}/fuzz/*.h" "${ROOT}/fuzz/*.cpp")
foreach(file IN LISTS files)
  file(RELATIVE_PATH rel "${ROOT}" "${file}")
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  if(NOT lines)
    continue()
  endif()
  # Line numbers: file(STRINGS) drops them, so count every line once.
  file(STRINGS "${file}" all)
  set(number 0)
  foreach(line IN LISTS all)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      continue()
    endif()
    set(path "${CMAKE_MATCH_1}")
    if(path MATCHES "(^|/)\\.\\.(/|$)")
      list(APPEND breaches "${rel}:${number}: relative include leaves its folder: \"${path}\"")
    elseif(IS_ABSOLUTE "${path}")
      list(APPEND breaches "${rel}:${number}: absolute include: \"${path}\"")
    elseif(rel MATCHES "^src/" AND NOT path MATCHES "/")
      list(APPEND breaches "${rel}:${number}: include not written from src/: \"${path}\"")
    elseif(rel MATCHES "^src/engine/render/" AND path MATCHES "^engine/ui/")
      list(APPEND breaches "${rel}:${number}: the renderer includes the UI (only engine/render/ScreenOverlay.h joins them): \"${path}\"")
    endif()
  endforeach()
endforeach()

if(breaches)
  # One plain line each (an error message would be wrapped).
  foreach(breach IN LISTS breaches)
    message(NOTICE "${breach}")
  endforeach()
  list(LENGTH breaches count)
  message(FATAL_ERROR "include rules broken: ${count}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
