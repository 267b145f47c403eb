// The floor of the frame cost: a bare Xlib + GLX program that does the
// least any fire view must do per frame at 800x633 — upload a 256x256 BGRA
// texture and draw it as one blended, depth-tested, culled quad, then
// swap — until it is killed. With an argument, paced at that many frames
// per second, sleeping to an absolute deadline between frames; with two
// more, in a window of that width and height.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

int main(int Argc, char** Argv) {
    const double Fps = Argc > 1 ? std::atof(Argv[1]) : 0.0;
    const int Width = Argc > 3 ? std::atoi(Argv[2]) : 800;
    const int Height = Argc > 3 ? std::atoi(Argv[3]) : 633;
    Display* Dpy = XOpenDisplay(nullptr);
    if (!Dpy) {
        std::fprintf(stderr, "glxfloor: no display\n");
        return 1;
    }
    int Attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 24, None};
    XVisualInfo* Visual = glXChooseVisual(Dpy, DefaultScreen(Dpy), Attributes);
    XSetWindowAttributes Swa = {};
    Swa.colormap = XCreateColormap(Dpy, RootWindow(Dpy, Visual->screen), Visual->visual, AllocNone);
    Swa.event_mask = ExposureMask;
    Window Win =
        XCreateWindow(Dpy, RootWindow(Dpy, Visual->screen), 0, 0, Width, Height, 0, Visual->depth,
                      InputOutput, Visual->visual, CWColormap | CWEventMask, &Swa);
    XStoreName(Dpy, Win, "glxfloor");
    XMapWindow(Dpy, Win);
    GLXContext Ctx = glXCreateContext(Dpy, Visual, nullptr, True);
    glXMakeCurrent(Dpy, Win, Ctx);

    std::vector<unsigned> Pixels(256 * 256);
    GLuint Tex;
    glGenTextures(1, &Tex);
    glBindTexture(GL_TEXTURE_2D, Tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 256, 256, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glViewport(0, 0, Width, Height);

    timespec Due;
    clock_gettime(CLOCK_MONOTONIC, &Due);
    const long Period = Fps > 0 ? static_cast<long>(1e9 / Fps) : 0;
    unsigned Frame = 0;
    for (;;) {
        if (Period) {
            Due.tv_nsec += Period;
            while (Due.tv_nsec >= 1000000000) {
                Due.tv_nsec -= 1000000000;
                ++Due.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &Due, nullptr);
        }
        for (std::size_t I = 0; I < Pixels.size(); ++I)
            Pixels[I] = 0xC0000000u | ((I + Frame) & 0xFFFFFFu);
        ++Frame;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glCullFace(GL_FRONT);
        glEnable(GL_CULL_FACE);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 256, GL_BGRA, GL_UNSIGNED_BYTE, Pixels.data());
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex3f(-1, -1, -1);
        glTexCoord2f(0, 0.7f);
        glVertex3f(-1, 1, -1);
        glTexCoord2f(1, 0.7f);
        glVertex3f(1, 1, -1);
        glTexCoord2f(1, 0);
        glVertex3f(1, -1, -1);
        glEnd();
        glXSwapBuffers(Dpy, Win);
        while (XPending(Dpy)) {
            XEvent E;
            XNextEvent(Dpy, &E);
        }
    }
}
