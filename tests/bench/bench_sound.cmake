k9_bench(bench_sound bench_sound.cpp)
target_link_libraries(bench_sound PRIVATE k9core k9sim Qt6::Core)
