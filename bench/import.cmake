kv_add_bench(bench_import SOURCES bench_import.cpp LIBS kv_benchcommon kv_import)
