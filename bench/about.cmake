# The About window's animation, with the windows.
if(KV_BUILD_GUI)
    kv_add_bench(bench_about SOURCES bench_about.cpp LIBS kv_windows)
endif()
