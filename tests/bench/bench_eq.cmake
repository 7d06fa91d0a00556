k9_bench(bench_eq bench_eq.cpp)
target_link_libraries(bench_eq PRIVATE k9controls k9res Qt6::Widgets)
