kv_add_bench(bench_purge SOURCES bench_purge.cpp LIBS kv_benchcommon kv_maintenance)
