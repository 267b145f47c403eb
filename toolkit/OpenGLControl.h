#pragma once

#include <QWindow>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class QOpenGLContext;
class QWidget;

// The fire view's drawing surface: a native child window with an OpenGL
// context of its own, presented by an explicit buffer swap. A native window
// costs a third of the CPU of QOpenGLWidget, which renders into a
// framebuffer object and composites it on every frame.
class TOpenGLControl : public QWindow {
public:
    // Creates the control inside a container widget owned by Owner.
    explicit TOpenGLControl(QWidget* Owner);
    ~TOpenGLControl() override;

    // The widget that stands for the control in its parent's layout; it owns
    // the control, so deleting it frees both.
    QWidget* Container() const { return FContainer; }

    std::function<void(QObject* Sender)> OnPaint;
    std::function<void(QObject* Sender)> OnResize;
    std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseMove;
    std::function<void(QObject* Sender)> OnDblClick;
    bool AutoResizeViewport = false;
    // Frames a second at most, below the screen's rate; 0: the screen's.
    int MaxFps = 0;
    // The system's millisecond clock, kept to 32 bits; replaceable so the
    // frame time's rules can be shown with a clock that misbehaves.
    std::function<std::uint32_t()> Clock;

    void SetDoubleBuffered(bool Value);
    // Whole milliseconds between the starts of this paint and the previous
    // one; 0 at the first paint, 1 if the clock went backwards.
    std::int32_t FrameTimeMs() const { return FFrameTimeMs; }
    bool MakeCurrent();
    void SwapBuffers();
    // Asks for a paint on the next pass of the event loop; it comes when the
    // screen can show a new frame, and not while the view is off the screen.
    void Invalidate() { FInvalidated = true; }

protected:
    void exposeEvent(QExposeEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;

private:
    using TClock = std::chrono::steady_clock;
    std::optional<std::chrono::nanoseconds> PaintWhenDue();
    void Paint();
    void UpdateFrameTime();
    void SetViewport();
    void ForwardKey(QKeyEvent* Event);

    QWidget* FContainer = nullptr;
    QOpenGLContext* FContext = nullptr;
    bool FContextFailed = false;
    bool FInvalidated = false;
    bool FHasPainted = false;
    std::uint32_t FLastPaintMs = 0;
    std::int32_t FFrameTimeMs = 0;
    TClock::time_point FNextFrameDue;
};
