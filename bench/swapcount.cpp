// LD_PRELOAD shim: counts the frames a program presents through
// glXSwapBuffers, or as images put through XCB (Qt's raster windows) or
// through Xlib (XScreenSaver's hacks), in an
// 8-byte file, $SWAPCOUNT_FILE, mapped into memory so
// that it can be read from outside at any moment without the program
// doing any work for it. The pixels the image puts carry are summed the
// same way in $SWAPCOUNT_AREA_FILE, if given: over the frames, the share
// of the screen a program writes.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

volatile long* Mapped(const char* Variable) {
    static long Dummy;
    const char* Path = std::getenv(Variable);
    const int Fd = Path ? open(Path, O_RDWR | O_CREAT | O_TRUNC, 0644) : -1;
    if (Fd < 0 || ftruncate(Fd, sizeof(long)) != 0) {
        if (Fd >= 0)
            close(Fd);
        return &Dummy;
    }
    void* M = mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
    close(Fd);
    return M == MAP_FAILED ? &Dummy : static_cast<volatile long*>(M);
}

volatile long* Counter() {
    static volatile long* Frames = Mapped("SWAPCOUNT_FILE");
    return Frames;
}

// Inside a buffer swap: the images the GL driver puts to show it are that
// frame, not more frames.
thread_local bool Swapping = false;

void AddArea(long Width, long Height) {
    static volatile long* Area = Mapped("SWAPCOUNT_AREA_FILE");
    *Area = *Area + Width * Height;
}

} // namespace

extern "C" void glXSwapBuffers(Display* Dpy, GLXDrawable Drawable) {
    using TSwap = void (*)(Display*, GLXDrawable);
    static auto Real = reinterpret_cast<TSwap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    *Counter() = *Counter() + 1;
    Swapping = true;
    Real(Dpy, Drawable);
    Swapping = false;
}

// As libxcb-shm declares it; its header is not needed for one function.
struct xcb_connection_t;
struct xcb_void_cookie_t {
    unsigned int sequence;
};

extern "C" xcb_void_cookie_t xcb_shm_put_image(xcb_connection_t* C, uint32_t Drawable, uint32_t Gc,
                                               uint16_t TotalWidth, uint16_t TotalHeight,
                                               uint16_t SrcX, uint16_t SrcY, uint16_t SrcWidth,
                                               uint16_t SrcHeight, int16_t DstX, int16_t DstY,
                                               uint8_t Depth, uint8_t Format, uint8_t SendEvent,
                                               uint32_t ShmSeg, uint32_t Offset) {
    using TPut = xcb_void_cookie_t (*)(xcb_connection_t*, uint32_t, uint32_t, uint16_t, uint16_t,
                                       uint16_t, uint16_t, uint16_t, uint16_t, int16_t, int16_t,
                                       uint8_t, uint8_t, uint8_t, uint32_t, uint32_t);
    // Loaded by Qt's platform plugin, out of reach of RTLD_NEXT.
    static auto Real = reinterpret_cast<TPut>(
        dlsym(dlopen("libxcb-shm.so.0", RTLD_NOW | RTLD_NOLOAD), "xcb_shm_put_image"));
    if (Swapping)
        return Real(C, Drawable, Gc, TotalWidth, TotalHeight, SrcX, SrcY, SrcWidth, SrcHeight, DstX,
                    DstY, Depth, Format, SendEvent, ShmSeg, Offset);
    *Counter() = *Counter() + 1;
    AddArea(SrcWidth, SrcHeight);
    return Real(C, Drawable, Gc, TotalWidth, TotalHeight, SrcX, SrcY, SrcWidth, SrcHeight, DstX,
                DstY, Depth, Format, SendEvent, ShmSeg, Offset);
}

extern "C" Bool XShmPutImage(Display* Dpy, Drawable D, GC Gc, XImage* Image, int SrcX, int SrcY,
                             int DstX, int DstY, unsigned int Width, unsigned int Height,
                             Bool SendEvent) {
    using TPut = Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int,
                          unsigned int, Bool);
    static auto Real = reinterpret_cast<TPut>(dlsym(RTLD_NEXT, "XShmPutImage"));
    if (Swapping)
        return Real(Dpy, D, Gc, Image, SrcX, SrcY, DstX, DstY, Width, Height, SendEvent);
    *Counter() = *Counter() + 1;
    AddArea(Width, Height);
    return Real(Dpy, D, Gc, Image, SrcX, SrcY, DstX, DstY, Width, Height, SendEvent);
}

extern "C" int XPutImage(Display* Dpy, Drawable D, GC Gc, XImage* Image, int SrcX, int SrcY,
                         int DstX, int DstY, unsigned int Width, unsigned int Height) {
    using TPut =
        int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int);
    static auto Real = reinterpret_cast<TPut>(dlsym(RTLD_NEXT, "XPutImage"));
    if (Swapping)
        return Real(Dpy, D, Gc, Image, SrcX, SrcY, DstX, DstY, Width, Height);
    *Counter() = *Counter() + 1;
    AddArea(Width, Height);
    return Real(Dpy, D, Gc, Image, SrcX, SrcY, DstX, DstY, Width, Height);
}
