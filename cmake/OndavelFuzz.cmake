# ondavel_add_fuzzer(NAME SOURCES file... LIBRARIES lib... [SEEDS dir])
# Builds a libFuzzer target and registers a ctest test (label "fuzz") that runs it for
# ONDAVEL_FUZZ_SECONDS on a fresh corpus in the build folder, seeded from SEEDS when given.
set(ONDAVEL_FUZZ_SECONDS 60 CACHE STRING "How long each fuzz test runs")

function(ondavel_add_fuzzer name)
  cmake_parse_arguments(FUZZ "" "SEEDS" "SOURCES;LIBRARIES;DEPENDS" ${ARGN})
  add_executable(${name} ${FUZZ_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${FUZZ_LIBRARIES})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  set(seed_args "")
  if(FUZZ_SEEDS)
    set(seed_args ${FUZZ_SEEDS})
  endif()
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name}
    COMMAND $<TARGET_FILE:${name}> -max_total_time=${ONDAVEL_FUZZ_SECONDS} -rss_limit_mb=2048
            -print_final_stats=1 ${corpus} ${seed_args})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
  if(FUZZ_DEPENDS)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${FUZZ_DEPENDS}")
  endif()
endfunction()
