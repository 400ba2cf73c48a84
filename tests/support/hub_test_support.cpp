// The engine suites' shared library. It holds no code of its own yet: it
// compiles the precompiled headers that every engine suite reuses.
