# Our own code builds with every warning as an error; outside headers are SYSTEM.
function(rimfire_warnings target)
  if(RIMFIRE_FUZZ)
    # The fuzz build is clang's: its extra warnings show but do not stop the fuzzing (the
    # regular build holds every warning as an error).
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
  endif()
endfunction()

# Sanitizer builds: leak checks stay on everywhere. What Mesa, SDL and the other system
# libraries allocate once and never free is suppressed by library name (cmake/lsan.supp); a leak
# of our own code is still reported (the LeakCanary test shows it).
set(RIMFIRE_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
function(rimfire_sanitizer_support target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/sanitizer_keep_loaded.cpp)
endfunction()

# rimfire_module(name SOURCES ... PUBLIC_DEPS ... PRIVATE_DEPS ...)
# An engine or game layer: a static library whose outside libraries stay PRIVATE.
function(rimfire_module name)
  cmake_parse_arguments(M "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_PUBLIC_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  rimfire_warnings(${name})
endfunction()

# rimfire_test(name SOURCES ... DEPS ...): one GoogleTest program, its tests listed in CTest.
function(rimfire_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE RIMFIRE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  rimfire_warnings(${name})
  set(env "ALSOFT_DRIVERS=null;SDL_AUDIODRIVER=dummy")
  if(RIMFIRE_SANITIZE)
    rimfire_sanitizer_support(${name})
    list(APPEND env "${RIMFIRE_SANITIZER_ENV}")
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES ENVIRONMENT "${env}" DISCOVERY_TIMEOUT 30)
endfunction()

# rimfire_bench(name SOURCES ... DEPS ...): one Google Benchmark program under build/bench.
function(rimfire_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE RIMFIRE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  rimfire_warnings(${name})
endfunction()
