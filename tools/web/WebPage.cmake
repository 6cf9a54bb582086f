# The browser build's page: build/web/site/ holds index.html, index.js,
# index.wasm and index.data (the assets, the scenarios and the font), a
# static folder any file server can serve (tools/web/serve.sh).
set(TAPWAY_WEB_SITE "${CMAKE_BINARY_DIR}/site")
set_target_properties(tapway PROPERTIES OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY "${TAPWAY_WEB_SITE}")
find_file(TAPWAY_WEB_FONT DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(TAPWAY_WEB_FONT_BOLD DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
set(web "${CMAKE_SOURCE_DIR}/tools/web")
target_link_options(tapway PRIVATE
  "SHELL:--shell-file ${web}/shell.html"
  "SHELL:--pre-js ${web}/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/scenarios@/scenarios"
  "SHELL:--preload-file ${TAPWAY_WEB_FONT}@/assets/Fonts/DejaVuSans.ttf"
  "SHELL:--preload-file ${TAPWAY_WEB_FONT_BOLD}@/assets/Fonts/DejaVuSans-Bold.ttf"
  -lidbfs.js
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sMINIFY_HTML=0
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString
  "-sEXPORTED_FUNCTIONS=_main,_tapway_page_hidden,_tapway_back,_tapway_autoplay,_tapway_store_text,_tapway_touch_point,_tapway_frame_stats,_tapway_frame_span,_tapway_buttons,_htons,_ntohs"
  # Sound starts with the first touch only when the page resumes the audio
  # context then (the names start with a dollar sign: read from a file, away
  # from the shell).
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/library-funcs.json")
set_property(TARGET tapway APPEND PROPERTY LINK_DEPENDS "${web}/shell.html" "${web}/pre.js")
# A change to an asset packs the data again.
file(GLOB_RECURSE web_data CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*" "${CMAKE_SOURCE_DIR}/scenarios/*")
set_property(TARGET tapway APPEND PROPERTY LINK_DEPENDS ${web_data})
