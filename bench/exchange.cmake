kv_add_bench(bench_exchange SOURCES bench_exchange.cpp LIBS kv_benchcommon kv_exchange)
