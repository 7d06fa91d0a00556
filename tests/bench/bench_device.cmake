k9_bench(bench_device bench_device.cpp)
target_link_libraries(bench_device PRIVATE k9core k9sim Qt6::Core)
