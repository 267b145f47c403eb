#include "OpenGLControl.h"

#include "IdleHook.h"

#include <GL/gl.h>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QScreen>
#include <QWidget>
#include <chrono>

namespace {

std::uint32_t MillisecondClock() {
    using namespace std::chrono;
    // Kept to 32 bits: frame times are differences, so the wrap is harmless.
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

TOpenGLControl::TOpenGLControl(QWidget* Owner) : Clock(MillisecondClock) {
    setSurfaceType(QSurface::OpenGLSurface);
    // The keyboard focus stays with the widgets, so shortcuts and the main
    // window's key handling work while the mouse is over the fire.
    setFlag(Qt::WindowDoesNotAcceptFocus);
    QSurfaceFormat Format;
    Format.setRenderableType(QSurfaceFormat::OpenGL);
    // Fixed-function drawing: a core profile would refuse glBegin.
    Format.setProfile(QSurfaceFormat::CompatibilityProfile);
    Format.setRedBufferSize(8);
    Format.setGreenBufferSize(8);
    Format.setBlueBufferSize(8);
    // No alpha in the window itself: blending needs only the texture's, and
    // under a compositor an alpha channel would make the fire see-through.
    Format.setAlphaBufferSize(0);
    Format.setDepthBufferSize(24);
    // No stencil: clearing a depth buffer that shares its words with a
    // stencil costs a read-modify-write in software renderers.
    Format.setStencilBufferSize(0);
    Format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    setFormat(Format);
    FContainer = QWidget::createWindowContainer(this, Owner);
    FContainer->setFocusPolicy(Qt::NoFocus);
    FContainer->setMouseTracking(true);
    TIdleHook::Instance().AddPassWork(this, [this] { return PaintWhenDue(); });
}

TOpenGLControl::~TOpenGLControl() {
    if (FContext) {
        FContext->doneCurrent();
        delete FContext;
        FContext = nullptr;
    }
}

void TOpenGLControl::SetDoubleBuffered(bool Value) {
    QSurfaceFormat Format = format();
    Format.setSwapBehavior(Value ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
    setFormat(Format);
}

bool TOpenGLControl::MakeCurrent() {
    if (!handle() || FContextFailed)
        return false;
    if (!FContext) {
        FContext = new QOpenGLContext;
        FContext->setFormat(requestedFormat());
        if (!FContext->create()) {
            // No usable OpenGL: the view stays black, the rest works on.
            delete FContext;
            FContext = nullptr;
            FContextFailed = true;
            return false;
        }
    }
    return FContext->makeCurrent(this);
}

void TOpenGLControl::SwapBuffers() {
    if (FContext)
        FContext->swapBuffers(this);
}

void TOpenGLControl::UpdateFrameTime() {
    const std::uint32_t Now = Clock();
    if (!FHasPainted) {
        FFrameTimeMs = 0;
        FHasPainted = true;
    } else {
        FFrameTimeMs = static_cast<std::int32_t>(Now - FLastPaintMs);
        if (FFrameTimeMs < 0)
            FFrameTimeMs = 1;
    }
    FLastPaintMs = Now;
}

void TOpenGLControl::SetViewport() {
    // In device pixels, so a scaled screen is filled too.
    const qreal Ratio = devicePixelRatio();
    glViewport(0, 0, static_cast<GLsizei>(width() * Ratio), static_cast<GLsizei>(height() * Ratio));
}

std::optional<std::chrono::nanoseconds> TOpenGLControl::PaintWhenDue() {
    if (!FInvalidated)
        return TIdleHook::NoOpinion;
    // Minimized, on another desktop or covered: nothing to show, no reason
    // to turn the loop until the window system says otherwise.
    if (!isExposed())
        return TIdleHook::Blocked;
    // Never faster than the screen shows frames. Where the swap waits for
    // the screen this wait is already over; where it does not (Xvfb, some
    // drivers) it keeps the loop from drawing frames nobody sees.
    const TClock::time_point Now = TClock::now();
    if (Now < FNextFrameDue)
        return FNextFrameDue - Now;
    qreal Rate = screen() ? screen()->refreshRate() : 0;
    if (Rate < 1 || Rate > 1000)
        Rate = 60;
    if (MaxFps > 0 && MaxFps < Rate)
        Rate = MaxFps;
    const auto Period = std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / Rate));
    FNextFrameDue += Period;
    if (FNextFrameDue <= Now)
        FNextFrameDue = Now + Period;
    Paint();
    return std::max(FNextFrameDue - TClock::now(), std::chrono::nanoseconds(0));
}

void TOpenGLControl::Paint() {
    FInvalidated = false;
    if (!isExposed())
        return;
    UpdateFrameTime();
    if (!MakeCurrent())
        return;
    if (AutoResizeViewport)
        SetViewport();
    if (OnPaint)
        OnPaint(this);
}

void TOpenGLControl::exposeEvent(QExposeEvent*) {
    if (isExposed())
        Paint();
}

void TOpenGLControl::resizeEvent(QResizeEvent*) {
    if (AutoResizeViewport && isExposed() && MakeCurrent())
        SetViewport();
    if (OnResize)
        OnResize(this);
}

void TOpenGLControl::mouseMoveEvent(QMouseEvent* Event) {
    if (OnMouseMove) {
        const QPoint Pos = Event->position().toPoint();
        OnMouseMove(this, Event->modifiers(), Pos.x(), Pos.y());
    }
}

void TOpenGLControl::mouseDoubleClickEvent(QMouseEvent* Event) {
    // The primary button's only; the X server already swaps it for the
    // left-handed.
    if (Event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}

void TOpenGLControl::ForwardKey(QKeyEvent* Event) {
    // Should the view ever hold the focus, its keys still reach the window.
    if (QWindow* Top = FContainer->window()->windowHandle())
        QCoreApplication::sendEvent(Top, Event);
}

void TOpenGLControl::keyPressEvent(QKeyEvent* Event) {
    ForwardKey(Event);
}

void TOpenGLControl::keyReleaseEvent(QKeyEvent* Event) {
    ForwardKey(Event);
}
