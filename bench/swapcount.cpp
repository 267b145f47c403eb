// LD_PRELOAD shim: counts the frames a program presents through
// glXSwapBuffers in an 8-byte file, $SWAPCOUNT_FILE, mapped into memory so
// that it can be read from outside at any moment without the program
// doing any work for it.
#include <GL/glx.h>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

volatile long* Counter() {
    static volatile long* Mapped = [] {
        static long Dummy;
        const char* Path = std::getenv("SWAPCOUNT_FILE");
        const int Fd = Path ? open(Path, O_RDWR | O_CREAT | O_TRUNC, 0644) : -1;
        if (Fd < 0 || ftruncate(Fd, sizeof(long)) != 0)
            return static_cast<volatile long*>(&Dummy);
        void* M = mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
        close(Fd);
        return M == MAP_FAILED ? &Dummy : static_cast<volatile long*>(M);
    }();
    return Mapped;
}

} // namespace

extern "C" void glXSwapBuffers(Display* Dpy, GLXDrawable Drawable) {
    using TSwap = void (*)(Display*, GLXDrawable);
    static auto Real = reinterpret_cast<TSwap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    *Counter() = *Counter() + 1;
    Real(Dpy, Drawable);
}
