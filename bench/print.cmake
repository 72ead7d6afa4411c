kv_add_bench(bench_printform SOURCES bench_printform.cpp LIBS kv_print)
kv_add_bench(bench_register SOURCES bench_register.cpp LIBS kv_print kv_benchcommon)
