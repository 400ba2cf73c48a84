// The benchmarks' shared libraries hold no code: they compile the
// precompiled headers that every benchmark reuses.
