add_executable(bench_flame ${CMAKE_CURRENT_LIST_DIR}/bench_flame.cpp)
target_link_libraries(bench_flame PRIVATE flame benchmark::benchmark_main)
