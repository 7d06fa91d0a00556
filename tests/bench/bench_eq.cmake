k9_bench(bench_eq bench_eq.cpp)
target_link_libraries(bench_eq PRIVATE k9controls k9res Qt6::Widgets)
# Pictures of the editors as they were drawn before the painters' caches: a later drawing is
# compared with them pixel by pixel (bench_eq --images DIR).
target_compile_definitions(bench_eq PRIVATE K9_EQ_IMAGES="${CMAKE_CURRENT_SOURCE_DIR}/eq_images")
