# The directories: rename across the journal, in-use check, bank look-ups,
# and, where windows are built, opening the directory windows.
if(KV_BUILD_GUI)
    kv_add_bench(bench_directories SOURCES bench_directories.cpp LIBS kv_benchcommon kv_directories kv_windows)
    target_compile_definitions(bench_directories PRIVATE KV_BENCH_WINDOWS)
else()
    kv_add_bench(bench_directories SOURCES bench_directories.cpp LIBS kv_benchcommon kv_directories)
endif()
