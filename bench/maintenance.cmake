# The Paradox source is written with the tests' pxlib fixture writer.
if(NOT TARGET kv_pxfixture)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/pxfixture ${CMAKE_BINARY_DIR}/pxfixture)
endif()
kv_add_bench(bench_paradox SOURCES bench_paradox.cpp LIBS kv_benchcommon kv_pxfixture)
kv_add_bench(bench_purge SOURCES bench_purge.cpp LIBS kv_benchcommon kv_maintenance)
kv_add_bench(bench_dbsearch SOURCES bench_dbsearch.cpp LIBS kv_benchcommon kv_maintenance kv_pxfixture)
