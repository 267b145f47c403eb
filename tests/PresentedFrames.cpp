#include "PresentedFrames.h"

#include <QElapsedTimer>
#include <QTest>
// After Qt's headers, whose names Xlib's macros would take.
#include <GL/glx.h>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <dlfcn.h>

namespace {

std::atomic<long> Frames{0};
// The last few windows presented to, each with its count; the view's window
// is among them. Written from the GUI thread only.
struct TWindowFrames {
    unsigned long Window = 0;
    long Frames = 0;
};
std::array<TWindowFrames, 16> PerWindow;
std::size_t NextSlot = 0;

void Count(unsigned long Window) {
    ++Frames;
    for (TWindowFrames& Slot : PerWindow)
        if (Slot.Window == Window) {
            ++Slot.Frames;
            return;
        }
    PerWindow[NextSlot] = {Window, 1};
    NextSlot = (NextSlot + 1) % PerWindow.size();
}

} // namespace

long PresentedFrames() {
    return Frames.load();
}

long PresentedFrames(unsigned long Window) {
    for (const TWindowFrames& Slot : PerWindow)
        if (Slot.Window == Window)
            return Slot.Frames;
    return 0;
}

QString CheckCappedFrames(unsigned long Window, int Cap, double Seconds) {
    const long Before = PresentedFrames(Window);
    const long Allowed = static_cast<long>(Cap * Seconds);
    QElapsedTimer Clock;
    Clock.start();
    const bool Reached =
        QTest::qWaitFor([&] { return PresentedFrames(Window) - Before >= Allowed; },
                        static_cast<int>(Seconds * 3000) + 5000);
    const long Frames = PresentedFrames(Window) - Before;
    const double Elapsed = Clock.nsecsElapsed() / 1e9;
    const QString Count = QStringLiteral("%1 frames in %2 s at a cap of %3 a second")
                              .arg(Frames)
                              .arg(Elapsed, 0, 'f', 2)
                              .arg(Cap);
    if (!Reached)
        return Count + QStringLiteral(", never the %1 it allows in %2 s").arg(Allowed).arg(Seconds);
    // Two more for the frames under way at either end of the count.
    if (Frames > Cap * Elapsed + 2)
        return Count + QStringLiteral(", above the cap");
    return {};
}

// The executable exports the symbol, so the GL integration calls this one.
extern "C" void glXSwapBuffers(Display* Dpy, GLXDrawable Drawable) {
    using TSwap = void (*)(Display*, GLXDrawable);
    static const auto Real = reinterpret_cast<TSwap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    Count(Drawable);
    Real(Dpy, Drawable);
}

// The CPU path presents its frames as shared-memory images. Declared as
// libxcb-shm declares it; its header is not needed for one function.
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
    // Loaded with Qt's platform plugin, out of reach of RTLD_NEXT.
    static const auto Real = reinterpret_cast<TPut>(
        dlsym(dlopen("libxcb-shm.so.0", RTLD_NOW | RTLD_NOLOAD), "xcb_shm_put_image"));
    Count(Drawable);
    return Real(C, Drawable, Gc, TotalWidth, TotalHeight, SrcX, SrcY, SrcWidth, SrcHeight, DstX,
                DstY, Depth, Format, SendEvent, ShmSeg, Offset);
}
