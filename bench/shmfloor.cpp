// The floor of the CPU path's frame cost: a bare Xlib program that writes a
// share of the screen each frame with no arithmetic — a constant that
// changes every frame, so nothing can be skipped — and puts it through
// MIT-SHM, as the raster window does, until it is killed. Paced at the
// given frames per second, sleeping to an absolute deadline between frames.
// Usage: shmfloor FPS SHARE [WIDTH HEIGHT]
// SHARE is the part of the window's pixels put per frame (0..1), as whole
// rows from the bottom up; the window covers the screen unless a size is
// given.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

Bool IsCompletion(Display*, XEvent* Event, XPointer Kind) {
    return Event->type == *reinterpret_cast<int*>(Kind);
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc != 3 && Argc != 5) {
        std::fprintf(stderr, "usage: shmfloor FPS SHARE [WIDTH HEIGHT]\n");
        return 2;
    }
    const double Fps = std::atof(Argv[1]);
    const double Share = std::clamp(std::atof(Argv[2]), 0.0, 1.0);
    Display* Dpy = XOpenDisplay(nullptr);
    if (!Dpy || !XShmQueryExtension(Dpy)) {
        std::fprintf(stderr, "shmfloor: no display with MIT-SHM\n");
        return 1;
    }
    const int Screen = DefaultScreen(Dpy);
    const int Width = Argc == 5 ? std::atoi(Argv[3]) : DisplayWidth(Dpy, Screen);
    const int Height = Argc == 5 ? std::atoi(Argv[4]) : DisplayHeight(Dpy, Screen);
    if (Width <= 0 || Height <= 0 || Fps <= 0) {
        std::fprintf(stderr, "shmfloor: bad size or rate\n");
        return 2;
    }
    // Override-redirect: no frame or placement by the window manager, the
    // window is the screen's size exactly, as a full-screen window is.
    XSetWindowAttributes Swa = {};
    Swa.override_redirect = Argc != 5;
    Swa.background_pixel = BlackPixel(Dpy, Screen);
    Swa.event_mask = StructureNotifyMask;
    const Window Win = XCreateWindow(Dpy, RootWindow(Dpy, Screen), 0, 0, Width, Height, 0,
                                     CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel | CWEventMask, &Swa);
    XStoreName(Dpy, Win, "shmfloor");
    XMapWindow(Dpy, Win);
    for (XEvent E; XNextEvent(Dpy, &E), E.type != MapNotify;) {
    }
    const GC Gc = XCreateGC(Dpy, Win, 0, nullptr);

    XShmSegmentInfo Segment = {};
    XImage* Image = XShmCreateImage(Dpy, DefaultVisual(Dpy, Screen), DefaultDepth(Dpy, Screen),
                                    ZPixmap, nullptr, &Segment, Width, Height);
    if (!Image || Image->bits_per_pixel != 32) {
        std::fprintf(stderr, "shmfloor: needs a 32-bit visual\n");
        return 1;
    }
    Segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(Image->bytes_per_line) * Height,
                           IPC_CREAT | 0600);
    Segment.shmaddr = Image->data = static_cast<char*>(shmat(Segment.shmid, nullptr, 0));
    Segment.readOnly = False;
    if (Segment.shmid < 0 || Segment.shmaddr == reinterpret_cast<char*>(-1) ||
        !XShmAttach(Dpy, &Segment)) {
        std::fprintf(stderr, "shmfloor: no shared memory\n");
        return 1;
    }
    XSync(Dpy, False);
    // Freed by the system once both sides have let go.
    shmctl(Segment.shmid, IPC_RMID, nullptr);
    int Completion = XShmGetEventBase(Dpy) + ShmCompletion;

    const int Rows = std::clamp(static_cast<int>(Share * Height + 0.5), 0, Height);
    const int Top = Height - Rows;
    timespec Due;
    clock_gettime(CLOCK_MONOTONIC, &Due);
    const long Period = static_cast<long>(1e9 / Fps);
    bool Pending = false;
    std::uint32_t Frame = 0;
    for (;;) {
        Due.tv_nsec += Period;
        while (Due.tv_nsec >= 1000000000) {
            Due.tv_nsec -= 1000000000;
            ++Due.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &Due, nullptr);
        // The server reads the image until it says it is done.
        if (Pending) {
            XEvent E;
            XIfEvent(Dpy, &E, IsCompletion, reinterpret_cast<XPointer>(&Completion));
            Pending = false;
        }
        ++Frame;
        const std::uint32_t Value = 0xFF000000u | (Frame * 0x010101u & 0xFFFFFFu);
        for (int Y = Top; Y < Height; ++Y) {
            auto* Row = reinterpret_cast<std::uint32_t*>(Image->data +
                                                         std::size_t(Y) * Image->bytes_per_line);
            std::fill(Row, Row + Width, Value);
        }
        if (Rows > 0) {
            XShmPutImage(Dpy, Win, Gc, Image, 0, Top, 0, Top, Width, Rows, True);
            XFlush(Dpy);
            Pending = true;
        }
        while (XPending(Dpy)) {
            XEvent E;
            XNextEvent(Dpy, &E);
            if (E.type == Completion)
                Pending = false;
        }
    }
}
