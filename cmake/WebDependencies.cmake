# The browser build's libraries, under the same target names as the native ones: SDL2, Bullet
# and Recast/Detour built for WebAssembly by scripts/web-deps.sh into RIMFIRE_WEB_PREFIX,
# OpenAL from emscripten itself, GLES 3 (WebGL2) behind the epoxy header the renderer includes,
# and the header-only libraries from Debian's headers.
set(RIMFIRE_WEB_PREFIX "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "scripts/web-deps.sh output")
if(NOT EXISTS "${RIMFIRE_WEB_PREFIX}/.complete-1")
  message(FATAL_ERROR "No browser libraries in ${RIMFIRE_WEB_PREFIX}: run scripts/web-deps.sh (./run web does)")
endif()
set(P "${RIMFIRE_WEB_PREFIX}")

add_library(Threads::Threads INTERFACE IMPORTED)
add_library(SDL2::SDL2 INTERFACE IMPORTED)
# SDL's own include folder first, or <SDL.h> finds emscripten's SDL 1.2 headers.
target_include_directories(SDL2::SDL2 SYSTEM INTERFACE "${P}/include/SDL2")
target_link_libraries(SDL2::SDL2 INTERFACE "${P}/lib/libSDL2.a")
add_library(OpenAL::OpenAL INTERFACE IMPORTED)
target_link_libraries(OpenAL::OpenAL INTERFACE -lopenal)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${P}/include")
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE "${P}/include")

# stb and tinygltf are shared libraries on Debian; here their code is compiled in once.
add_library(rf_web_header_libs STATIC "${PROJECT_SOURCE_DIR}/cmake/web/header_libs.cpp")
target_include_directories(rf_web_header_libs SYSTEM PUBLIC "${P}/include" "${P}/include/stb")
add_library(PkgConfig::STB ALIAS rf_web_header_libs)
add_library(TinyGLTF::TinyGLTF ALIAS rf_web_header_libs)

add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
target_include_directories(PkgConfig::EPOXY SYSTEM INTERFACE "${PROJECT_SOURCE_DIR}/cmake/web")

add_library(PkgConfig::BULLET INTERFACE IMPORTED)
target_include_directories(PkgConfig::BULLET SYSTEM INTERFACE "${P}/include/bullet")
target_link_libraries(PkgConfig::BULLET INTERFACE "${P}/lib/libBulletDynamics.a"
  "${P}/lib/libBulletCollision.a" "${P}/lib/libLinearMath.a")

add_library(rf_recast INTERFACE)
target_include_directories(rf_recast SYSTEM INTERFACE "${P}/include/recastnavigation")
target_link_libraries(rf_recast INTERFACE "${P}/lib/libDetourCrowd.a" "${P}/lib/libDetour.a" "${P}/lib/libRecast.a")

add_library(rf_glm INTERFACE)
target_link_libraries(rf_glm INTERFACE glm::glm)
target_compile_definitions(rf_glm INTERFACE GLM_FORCE_LEFT_HANDED GLM_ENABLE_EXPERIMENTAL)
