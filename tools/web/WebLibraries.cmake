# The libraries of the browser build, in place of the desktop's pkg-config
# look-ups: SDL2 with its image, mixer and font libraries (and FreeType),
# Box2D and SQLite, built for WebAssembly by tools/web/build-deps.sh into its
# cache folder, linked statically. The targets carry the desktop's names, so
# the rest of the build is the same.
execute_process(COMMAND "${CMAKE_SOURCE_DIR}/tools/web/build-deps.sh" --print-prefix
                OUTPUT_VARIABLE TAPWAY_WEB_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE found)
if(NOT found EQUAL 0 OR NOT EXISTS "${TAPWAY_WEB_PREFIX}/lib/libsqlite3.a")
  message(FATAL_ERROR "The web build's libraries are not built yet: run tools/web/build-deps.sh")
endif()
message(STATUS "web libraries: ${TAPWAY_WEB_PREFIX}")

function(tapway_web_library name)
  add_library(${name} INTERFACE IMPORTED)
  set(libs)
  foreach(lib IN LISTS ARGN)
    list(APPEND libs "${TAPWAY_WEB_PREFIX}/lib/lib${lib}.a")
  endforeach()
  target_link_libraries(${name} INTERFACE ${libs})
  target_include_directories(${name} INTERFACE "${TAPWAY_WEB_PREFIX}/include" "${TAPWAY_WEB_PREFIX}/include/SDL2")
endfunction()
# The order is the linker's: each library before the ones it calls.
tapway_web_library(PkgConfig::SDL2 SDL2_ttf freetype SDL2_image SDL2_mixer SDL2)
tapway_web_library(PkgConfig::BOX2D box2d)
tapway_web_library(PkgConfig::SQLITE sqlite3)

# The JSON reader is headers only: the desktop's package serves as it is.
# Only its own folder is put on the path, never the host's whole include
# folder, whose C library would shadow the browser's.
find_path(TAPWAY_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(json_root "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${json_root}")
file(CREATE_LINK "${TAPWAY_JSON_INCLUDE}/nlohmann" "${json_root}/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${json_root}")

# One thread in the page (a static server cannot send the headers that
# shared memory between workers needs): the game runs its work inline.
add_library(Threads::Threads INTERFACE IMPORTED)

# The parts of C++20 that Emscripten's libc++ 13 lacks, ahead of its own
# headers (src/engine/compat/std).
include_directories(BEFORE "${CMAKE_SOURCE_DIR}/src/engine/compat/std")
# clang 14 takes the coroutine names brought into std for what they are, the
# experimental ones, and says so at every coroutine; with this toolchain
# there are no others.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# C++ exceptions are off by default in Emscripten; the game relies on them.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
