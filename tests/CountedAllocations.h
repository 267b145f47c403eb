#pragma once

// Every allocation the test program makes, counted: all of them, and those
// of the thread that asks, so that a frame on the main thread is told
// apart from what the sound's or the driver's threads do meanwhile; and,
// while asked, those the program's own code makes, apart from what the X
// libraries and the GL driver make for themselves inside its calls.
// Included by one file of a test program only: it replaces the allocator's
// entry points.
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <execinfo.h>
#include <link.h>
#include <malloc.h>

namespace {

std::atomic<long> Allocations{0};
// The executable's own thread-local storage is static: reaching it never
// allocates, even from inside the allocator.
thread_local long ThreadAllocations = 0;
thread_local long OwnAllocations = 0;
thread_local bool TellingOwn = false;
thread_local bool Unwinding = false;

// The code of the window system's client libraries and the GL driver.
struct TCodeRange {
    std::uintptr_t Begin = 0, End = 0;
};
std::array<TCodeRange, 128> SystemCode;
std::size_t SystemCodeRanges = 0;

bool IsSystemLibrary(const char* Path) {
    for (const char* Name : {"/libxcb", "/libX11", "/libXext", "/libGL", "_dri.so", "/libgallium",
                             "/libLLVM", "/libQt6XcbQpa", "/xcbglintegrations/"})
        if (std::strstr(Path, Name))
            return true;
    return false;
}

// From now on, on this thread, OwnAllocations counts what no call into
// those libraries made; call once they are loaded.
inline void TellOwnAllocations() {
    SystemCodeRanges = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* Info, std::size_t, void*) {
            if (!IsSystemLibrary(Info->dlpi_name))
                return 0;
            for (int K = 0; K < Info->dlpi_phnum; ++K) {
                const ElfW(Phdr)& Segment = Info->dlpi_phdr[K];
                if (Segment.p_type == PT_LOAD && (Segment.p_flags & PF_X) &&
                    SystemCodeRanges < SystemCode.size())
                    SystemCode[SystemCodeRanges++] = {Info->dlpi_addr + Segment.p_vaddr,
                                                      Info->dlpi_addr + Segment.p_vaddr +
                                                          Segment.p_memsz};
            }
            return 0;
        },
        nullptr);
    // The unwinder loads itself on its first use.
    void* Frames[4];
    backtrace(Frames, 4);
    TellingOwn = true;
}

inline bool MadeBySystem() {
    void* Frames[64];
    const int Depth = backtrace(Frames, 64);
    for (int F = 0; F < Depth; ++F) {
        const auto Address = reinterpret_cast<std::uintptr_t>(Frames[F]);
        for (std::size_t R = 0; R < SystemCodeRanges; ++R)
            if (Address >= SystemCode[R].Begin && Address < SystemCode[R].End)
                return true;
    }
    return false;
}

inline void Counted() {
    ++Allocations;
    ++ThreadAllocations;
    if (TellingOwn && !Unwinding) {
        Unwinding = true;
        OwnAllocations += !MadeBySystem();
        Unwinding = false;
    }
}

} // namespace

// Every allocation is counted wherever it comes from: new in all its forms
// (arrays, aligned, nothrow), the C allocator, the containers above them.
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator serves them all and reports each one.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*,
                                                                  std::size_t),
                                                         void (*)(const volatile void*));

namespace {

void CountAllocation(const volatile void*, std::size_t) {
    Counted();
}
// The sanitizer takes the two hooks only as a pair.
void IgnoreFree(const volatile void*) {}

const bool HooksInstalled = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree);

} // namespace
#else
// The C library's allocator counted at its entry points; the C++ runtime's
// operators new, aligned or not, all come through them.
extern "C" {
void* __libc_malloc(std::size_t) noexcept;
void* __libc_calloc(std::size_t, std::size_t) noexcept;
void* __libc_realloc(void*, std::size_t) noexcept;
void* __libc_memalign(std::size_t, std::size_t) noexcept;
void* __libc_valloc(std::size_t) noexcept;
void* __libc_pvalloc(std::size_t) noexcept;
void __libc_free(void*) noexcept;

void* malloc(std::size_t Size) noexcept {
    Counted();
    return __libc_malloc(Size);
}
void* calloc(std::size_t Count, std::size_t Size) noexcept {
    Counted();
    return __libc_calloc(Count, Size);
}
void* realloc(void* P, std::size_t Size) noexcept {
    Counted();
    return __libc_realloc(P, Size);
}
void* reallocarray(void* P, std::size_t Count, std::size_t Size) noexcept {
    std::size_t Bytes;
    if (__builtin_mul_overflow(Count, Size, &Bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(P, Bytes);
}
void* memalign(std::size_t Alignment, std::size_t Size) noexcept {
    Counted();
    return __libc_memalign(Alignment, Size);
}
void* aligned_alloc(std::size_t Alignment, std::size_t Size) noexcept {
    return memalign(Alignment, Size);
}
int posix_memalign(void** Result, std::size_t Alignment, std::size_t Size) noexcept {
    if (Alignment % sizeof(void*) != 0 || (Alignment & (Alignment - 1)) != 0)
        return EINVAL;
    void* P = memalign(Alignment, Size);
    if (!P)
        return ENOMEM;
    *Result = P;
    return 0;
}
void* valloc(std::size_t Size) noexcept {
    Counted();
    return __libc_valloc(Size);
}
void* pvalloc(std::size_t Size) noexcept {
    Counted();
    return __libc_pvalloc(Size);
}
void free(void* P) noexcept {
    __libc_free(P);
}
}
#endif
