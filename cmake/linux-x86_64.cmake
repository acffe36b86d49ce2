# The machine's own x86-64 build: only the benchmarks that need no simulated host (bench/).
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_LIBRARY_ARCHITECTURE x86_64-linux-gnu)
set(KR_BUILD linux-x86_64)
