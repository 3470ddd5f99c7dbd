# Programs beside keyfit, none built by default: the fuzz target (with
# KEYFIT_FUZZ), and the benchmarks: the plain printf/scanf build of the
# dialogue, and the search against the plain search (with Google Benchmark,
# where installed).
if(KEYFIT_FUZZ)
  add_executable(dialogue_fuzz fuzz/dialogue_fuzz.cc tests/memory_console.cc tests/watched_storage.cc)
  target_link_libraries(dialogue_fuzz PRIVATE keyfit_dialogue keyfit_search_tuning)
  target_link_options(dialogue_fuzz PRIVATE -fsanitize=fuzzer)
endif()

add_executable(plain_keyfit EXCLUDE_FROM_ALL bench/plain_keyfit.cpp)
# The workloads of tests/workloads.h as dialogues, for bench/workloads.py.
add_executable(make_dialogue EXCLUDE_FROM_ALL bench/make_dialogue.cc)
target_link_libraries(make_dialogue PRIVATE keyfit_search)
# The plain search alone on a dialogue's lock and key, over all cores, for
# checking transcripts of the adversarial workloads.
find_package(Threads)
if(Threads_FOUND)
  add_executable(plain_check EXCLUDE_FROM_ALL bench/plain_check.cc)
  target_link_libraries(plain_check PRIVATE keyfit_search Threads::Threads)
endif()
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(search_bench EXCLUDE_FROM_ALL bench/search_bench.cc)
  target_link_libraries(search_bench PRIVATE keyfit_dialogue keyfit_search_tuning benchmark::benchmark)
endif()
