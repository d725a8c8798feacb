// The shared library's own translation unit. The public API that it exports
// is added here as it is built; until then the library exports nothing.
