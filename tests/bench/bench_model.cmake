k9_bench(bench_model bench_model.cpp)
target_link_libraries(bench_model PRIVATE k9core k9sim)
