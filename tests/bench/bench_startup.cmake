k9_bench(bench_startup bench_startup.cpp)
pkg_check_modules(K9_BENCH_XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(bench_startup PRIVATE Qt6::Widgets PkgConfig::K9_BENCH_XCB)
target_compile_definitions(bench_startup PRIVATE K9_BINARY_DIR="${PROJECT_BINARY_DIR}")
