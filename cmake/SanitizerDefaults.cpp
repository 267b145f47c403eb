// Linked into every program and test of the sanitizer build.
//
// The runtime's __tls_get_addr interceptor takes any dynamic TLS block that
// starts 16 bytes past a page boundary for an old glibc's block with a
// header, and reads the two words in front of it (the allocator's own chunk
// header) as the block's address and size. The leak checker's tracer then
// scans that made-up range at exit and dies of SIGSEGV: "Tracer caught
// signal 11". Which block lands there is chance, so the crash came and went.
// Without the interceptor the blocks are still found, through the glibc
// structures that point to them, so leaks are still reported.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
