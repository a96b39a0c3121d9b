# Every outside library Rimfire uses, found once and given one target name.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(OpenAL REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(GTest CONFIG REQUIRED)
find_package(benchmark CONFIG REQUIRED)
find_package(TinyGLTF CONFIG REQUIRED)

pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIB Recast REQUIRED)
find_library(DETOUR_LIB Detour REQUIRED)
find_library(DETOUR_CROWD_LIB DetourCrowd REQUIRED)
add_library(rf_recast INTERFACE)
target_include_directories(rf_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(rf_recast INTERFACE ${DETOUR_CROWD_LIB} ${DETOUR_LIB} ${RECAST_LIB})

add_library(rf_glm INTERFACE)
target_link_libraries(rf_glm INTERFACE glm::glm)
target_compile_definitions(rf_glm INTERFACE GLM_FORCE_LEFT_HANDED
  GLM_ENABLE_EXPERIMENTAL)
