// The benchmarks' shared library holds no code: it compiles the
// precompiled headers that the application's benchmarks reuse.
