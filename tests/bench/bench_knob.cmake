k9_bench(bench_knob bench_knob.cpp)
target_link_libraries(bench_knob PRIVATE k9ui)
