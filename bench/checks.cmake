kv_add_bench(bench_checks SOURCES bench_checks.cpp LIBS kv_benchcommon kv_checks)
