k9_bench(soak soak.cpp)
target_link_libraries(soak PRIVATE k9ui)
