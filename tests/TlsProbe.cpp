// Places a dynamic TLS block where the sanitizer runtime misjudges it (16
// bytes past a page boundary), leaks one block on purpose, and exits: the
// leak checker must report exactly that leak rather than crash.
// Usage: tls_probe LIBRARY
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

// Kept reachable, so only the deliberate block is a leak.
void* volatile Steering[1 << 16];

} // namespace

int main(int Argc, char** Argv) {
    if (Argc != 2)
        return 2;
    void* Library = dlopen(Argv[1], RTLD_NOW);
    if (!Library) {
        std::fprintf(stderr, "tls_probe: %s\n", dlerror());
        return 2;
    }
    using TTouch = int* (*)();
    const auto Touch = reinterpret_cast<TTouch>(dlsym(Library, "TouchCounters"));
    // The block is as small as the library's data; allocations of its size
    // come one after another, so the next one lands where the last one says.
    constexpr std::uintptr_t Chunk = 48;
    std::size_t N = 0;
    for (; N < sizeof Steering / sizeof Steering[0]; ++N) {
        Steering[N] = std::malloc(24);
        if ((reinterpret_cast<std::uintptr_t>(Steering[N]) + Chunk) % 4096 == 16)
            break;
    }
    const auto Block = reinterpret_cast<std::uintptr_t>(Touch());
    if (Block % 4096 != 16) {
        std::fprintf(stderr, "tls_probe: block not placed (%#zx)\n",
                     static_cast<std::size_t>(Block));
        return 3;
    }
    std::fprintf(stderr, "tls_probe: block at %#zx\n", static_cast<std::size_t>(Block));
    void* volatile Lost = std::malloc(64);
    Lost = nullptr;
    (void)Lost;
    return 0;
}
