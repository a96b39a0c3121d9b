# The browser build's output, build/web: index.html (web/index.html), rimfire.js, rimfire.wasm
# and rimfire.data (the assets, preloaded into the file system at /assets).
set(RIMFIRE_WEB_OUT "${PROJECT_SOURCE_DIR}/build/web")
# CMake mangles the '$' of emscripten's JS library names on a command line: a response file.
file(WRITE "${PROJECT_BINARY_DIR}/emlink.rsp"
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['$autoResumeAudioContext','$dynCall']\n")
target_link_options(rimfire PRIVATE
  -fwasm-exceptions -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=4MB
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=['FS','callMain'] -sINVOKE_RUN=0
  "@${PROJECT_BINARY_DIR}/emlink.rsp"
  "--preload-file=${PROJECT_SOURCE_DIR}/assets@/assets"
  "--exclude-file=*.md")
set_target_properties(rimfire PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${RIMFIRE_WEB_OUT}" SUFFIX ".js"
)
# The assets are read at link time: a changed asset relinks.
file(GLOB_RECURSE rimfire_web_assets CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/*")
set_property(TARGET rimfire APPEND PROPERTY LINK_DEPENDS ${rimfire_web_assets})
add_custom_command(OUTPUT "${RIMFIRE_WEB_OUT}/index.html"
  COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/web/index.html" "${RIMFIRE_WEB_OUT}/index.html"
  DEPENDS "${PROJECT_SOURCE_DIR}/web/index.html")
add_custom_target(rimfire_page ALL DEPENDS "${RIMFIRE_WEB_OUT}/index.html")
