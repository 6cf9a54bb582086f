# The browser build's page: build/web/site/ holds index.html, index.js,
# index.wasm, title.data (what the title screen reads) and rest.data (the
# other assets and the scenarios, fetched once the title is drawn), the service
# worker sw.js, the manifest and its icons, and a pre-compressed copy of
# each file that compresses: a static folder any file server can serve
# (tools/web/serve.py), from any path.
set(TAPWAY_WEB_SITE "${CMAKE_BINARY_DIR}/site")
set_target_properties(tapway PROPERTIES OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY "${TAPWAY_WEB_SITE}")
find_file(TAPWAY_WEB_FONT DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(TAPWAY_WEB_FONT_BOLD DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
find_program(TAPWAY_PYTHON python3 NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# What tools/web/bundle.py runs (tools/setup.sh --web installs them).
find_program(TAPWAY_OGGENC oggenc NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(TAPWAY_PYFTSUBSET pyftsubset NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(web "${CMAKE_SOURCE_DIR}/tools/web")

# The page's copy of the assets: sounds as Ogg Vorbis, the fonts cut down to
# the characters the game shows, packed as the title's data and the rest. A
# change to an asset makes it again (only what changed) and packs the data
# again.
set(bundle "${CMAKE_BINARY_DIR}/bundle")
file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
file(GLOB web_scenarios CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/scenarios/*")
add_custom_command(
  OUTPUT "${bundle}/stamp"
  COMMAND "${TAPWAY_PYTHON}" "${web}/bundle.py" --assets "${CMAKE_SOURCE_DIR}/assets" --out "${bundle}"
          --font "${TAPWAY_WEB_FONT}" --font "${TAPWAY_WEB_FONT_BOLD}" --scenarios "${CMAKE_SOURCE_DIR}/scenarios"
          --site "${TAPWAY_WEB_SITE}" --stamp "${bundle}/stamp"
  DEPENDS ${web_assets} ${web_scenarios} "${web}/bundle.py"
  COMMENT "The web page's assets: Ogg sounds, fonts cut to the game's characters, in two packages"
  VERBATIM)
add_custom_target(tapway_web_bundle DEPENDS "${bundle}/stamp")
add_dependencies(tapway tapway_web_bundle)

target_link_options(tapway PRIVATE
  "SHELL:--shell-file ${web}/shell.html"
  "SHELL:--pre-js ${web}/pre.js"
  -lidbfs.js
  # The page makes the drawing context while the code downloads.
  -sGL_PREINITIALIZED_CONTEXT=1
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sMINIFY_HTML=0
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString
  "-sEXPORTED_FUNCTIONS=_main,_tapway_page_hidden,_tapway_back,_tapway_autoplay,_tapway_store_text,_tapway_touch_point,_tapway_frame_stats,_tapway_frame_span,_tapway_worst_frame,_tapway_building,_tapway_buttons,_htons,_ntohs"
  # Sound starts with the first touch only when the page resumes the audio
  # context then (the names start with a dollar sign: read from a file, away
  # from the shell).
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/library-funcs.json")
set_property(TARGET tapway APPEND PROPERTY LINK_DEPENDS "${web}/shell.html" "${web}/pre.js" "${bundle}/stamp")

# Then the page learns its files' versioned addresses, the service worker,
# manifest and icons go beside it, and the compressed copies are made.
file(GLOB web_icons CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/dist/web/*.png")
add_custom_command(
  TARGET tapway POST_BUILD
  COMMAND "${TAPWAY_PYTHON}" "${web}/finish_site.py" --site "${TAPWAY_WEB_SITE}" --icons "${CMAKE_SOURCE_DIR}/dist/web"
          --worker "${web}/sw.js"
  COMMENT "The web page's versioned files, service worker, manifest and compressed copies"
  VERBATIM)
set_property(TARGET tapway APPEND PROPERTY LINK_DEPENDS "${web}/sw.js" "${web}/finish_site.py" ${web_icons})
