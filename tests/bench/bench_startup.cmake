k9_bench(bench_startup bench_startup.cpp)
target_link_libraries(bench_startup PRIVATE Qt6::Widgets)
target_compile_definitions(bench_startup PRIVATE K9_BINARY_DIR="${PROJECT_BINARY_DIR}")
