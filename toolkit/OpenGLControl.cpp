#include "OpenGLControl.h"

#include "IdleHook.h"

#include <GL/gl.h>
#include <QBackingStore>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

std::uint32_t MillisecondClock() {
    using namespace std::chrono;
    // Kept to 32 bits: frame times are differences, so the wrap is harmless.
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QSurfaceFormat ViewFormat() {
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
    return Format;
}

QString GLText(GLenum Name) {
    const auto* Text = reinterpret_cast<const char*>(glGetString(Name));
    return Text ? QString::fromUtf8(Text) : QString();
}

} // namespace

const TOpenGLControl::TDriver& TOpenGLControl::Driver() {
    static const TDriver Answer = [] {
        TDriver Found;
        QOffscreenSurface Surface;
        Surface.setFormat(ViewFormat());
        Surface.create();
        QOpenGLContext Context;
        Context.setFormat(ViewFormat());
        if (Surface.isValid() && Context.create() && Context.makeCurrent(&Surface)) {
            Found.Usable = true;
            Found.Vendor = GLText(GL_VENDOR);
            Found.Renderer = GLText(GL_RENDERER);
            Found.Version = GLText(GL_VERSION);
            Context.doneCurrent();
        }
        return Found;
    }();
    return Answer;
}

bool TOpenGLControl::IsSoftwareRenderer(const QString& Renderer) {
    for (const char* Name : {"llvmpipe", "softpipe", "swrast"})
        if (Renderer.contains(QLatin1String(Name), Qt::CaseInsensitive))
            return true;
    return false;
}

TOpenGLControl::TOpenGLControl(QWidget* Owner, TPresentation Presentation)
    : Clock(MillisecondClock), FPresentation(Presentation) {
    if (FPresentation == TPresentation::Auto)
        FPresentation = Driver().Usable && !IsSoftwareRenderer(Driver().Renderer)
                            ? TPresentation::OpenGL
                            : TPresentation::Raster;
    // Fixed before the native window exists, which takes its kind from it.
    if (FPresentation == TPresentation::Raster) {
        setSurfaceType(QSurface::RasterSurface);
        FBackingStore = new QBackingStore(this);
    } else {
        setSurfaceType(QSurface::OpenGLSurface);
        setFormat(ViewFormat());
    }
    // The keyboard focus stays with the widgets, so shortcuts and the main
    // window's key handling work while the mouse is over the fire.
    setFlag(Qt::WindowDoesNotAcceptFocus);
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
    delete FBackingStore;
}

void TOpenGLControl::SetDoubleBuffered(bool Value) {
    QSurfaceFormat Format = format();
    Format.setSwapBehavior(Value ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
    setFormat(Format);
}

void TOpenGLControl::LoseWindow() {
    if (FWindowLost)
        return;
    FWindowLost = true;
    FInvalidated = false;
    // Whatever buffers the driver made for the window are never drawn into:
    // the context goes now, with nothing queued in it.
    if (FContext) {
        FContext->doneCurrent();
        delete FContext;
        FContext = nullptr;
    }
}

bool TOpenGLControl::CheckWindow() {
    if (!FWindowLost && WindowGone && WindowGone())
        LoseWindow();
    return !FWindowLost;
}

bool TOpenGLControl::MakeCurrent() {
    if (FPresentation != TPresentation::OpenGL || !handle() || FContextFailed || !CheckWindow())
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
    // Making current asks the window's size. For a window destroyed
    // meanwhile the question fails, and Mesa's software driver takes
    // uninitialised values for the size: drawing would write past the
    // buffers it made to that size.
    return FContext->makeCurrent(this) && CheckWindow();
}

QSize TOpenGLControl::RasterSize() {
    if (!FBackingStore || !handle() || !CheckWindow())
        return {};
    if (FBackingStore->size() == size() && FRasterBits)
        return FRasterSize;
    return size() * devicePixelRatio();
}

const QRegion& TOpenGLControl::RasterBand(int& First, int& End) {
    // Whole bands of the window, in its own pixels, which are what the
    // backing store's regions count in.
    const int Height = std::max(height(), 1);
    const qreal Ratio = devicePixelRatio();
    const auto Line = [Height](int K) { return K * Height / Bands; };
    const int Top = std::clamp(static_cast<int>(std::floor(First / Ratio)), 0, Height);
    const int Bottom =
        std::clamp(static_cast<int>(std::ceil(std::min(End, 1 << 20) / Ratio)), 0, Height);
    const int K0 = std::clamp(Top * Bands / Height, 0, Bands);
    const int K1 = std::clamp((Bottom * Bands + Height - 1) / Height, K0, Bands);
    // A pixel more each way where device pixels split the window's own.
    const int Spill = Ratio != 1 ? 1 : 0;
    First = std::max(static_cast<int>(std::floor(Line(K0) * Ratio)) - Spill, 0);
    End = static_cast<int>(std::ceil(Line(K1) * Ratio)) + Spill;
    QRegion& Band = FBandRegions[std::size_t(K0 * (Bands + 1) + K1)];
    if (Band.isEmpty())
        Band = QRegion(QRect(0, Line(K0), width(), Line(K1) - Line(K0)));
    return Band;
}

QImage* TOpenGLControl::RasterImage(int& First, int& End) {
    if (!FBackingStore || !handle() || !CheckWindow())
        return nullptr;
    if (FRasterTarget) {
        // Begun and never shown: this frame shows all of it.
        First = FPaintFirst = 0;
        End = FPaintEnd = FRasterTarget->height();
        FShowAll = true;
        return FRasterTarget;
    }
    if (FBackingStore->size() != size() || FBandRegions.empty()) {
        FBackingStore->resize(size());
        FBandRegions.assign(std::size_t((Bands + 1) * (Bands + 1)), QRegion());
        FRasterBits = nullptr;
    }
    static const QRegion NoRegion;
    // The first frame into an image is drawn whole; so is one a new image
    // turns up for below, painting outside the region begun, which only
    // an image with alpha would have cleared.
    if (!FRasterBits) {
        First = 0;
        End = std::numeric_limits<int>::max();
    }
    FRasterRegion = First < End ? &RasterBand(First, End) : nullptr;
    FBackingStore->beginPaint(FRasterRegion ? *FRasterRegion : NoRegion);
    QPaintDevice* Device = FBackingStore->paintDevice();
    if (!Device || Device->devType() != QInternal::Image) {
        FBackingStore->endPaint();
        return nullptr;
    }
    auto* Image = static_cast<QImage*>(Device);
    if (Image->constBits() != FRasterBits || Image->size() != FRasterSize) {
        FRasterBits = Image->constBits();
        FRasterSize = Image->size();
        First = 0;
        End = std::numeric_limits<int>::max();
        FShowAll = true;
    }
    End = std::min(End, Image->height());
    FPaintFirst = First;
    FPaintEnd = End;
    switch (Image->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        FRasterTarget = Image;
        break;
    default:
        if (FRasterFallback.size() != Image->size())
            FRasterFallback = QImage(Image->size(), QImage::Format_RGB32);
        FRasterTarget = &FRasterFallback;
        break;
    }
    return FRasterTarget;
}

void TOpenGLControl::SwapBuffers() {
    if (FContext) {
        FContext->swapBuffers(this);
        // The swap asks the size again, for the next frame's buffers.
        CheckWindow();
    }
    if (!FRasterTarget)
        return;
    if (FRasterTarget == &FRasterFallback && FPaintFirst < FPaintEnd) {
        QPainter Painter(FBackingStore->paintDevice());
        Painter.setCompositionMode(QPainter::CompositionMode_Source);
        const QRect Rows(0, FPaintFirst, FRasterFallback.width(), FPaintEnd - FPaintFirst);
        const qreal Ratio = FRasterFallback.devicePixelRatio();
        Painter.drawImage(
            QRectF(Rows.x() / Ratio, Rows.y() / Ratio, Rows.width() / Ratio, Rows.height() / Ratio),
            FRasterFallback, Rows);
    }
    FRasterTarget = nullptr;
    FBackingStore->endPaint();
    if (FShowAll) {
        QRegion& Whole = FBandRegions[std::size_t(Bands)];
        if (Whole.isEmpty())
            Whole = QRegion(QRect(QPoint(), size()));
        FBackingStore->flush(Whole);
        FShowAll = false;
    } else if (FRasterRegion) {
        FBackingStore->flush(*FRasterRegion);
    }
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
    if (!FInvalidated || FWindowLost)
        return TIdleHook::NoOpinion;
    // Minimized, on another desktop or covered: nothing to show, no reason
    // to turn the loop until the window system says otherwise.
    if (!isExposed() || FUnseen)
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
    if (SavingFps > 0 && SavingFps < Rate)
        Rate = SavingFps;
    const auto Period = std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / Rate));
    FNextFrameDue += Period;
    if (FNextFrameDue <= Now)
        FNextFrameDue = Now + Period;
    Paint();
    return std::max(FNextFrameDue - TClock::now(), std::chrono::nanoseconds(0));
}

void TOpenGLControl::Paint() {
    FInvalidated = false;
    if (!isExposed() || FWindowLost)
        return;
    UpdateFrameTime();
    if (FPresentation == TPresentation::Raster) {
        if (OnPaint)
            OnPaint(this);
        return;
    }
    if (!MakeCurrent())
        return;
    if (AutoResizeViewport)
        SetViewport();
    if (OnPaint)
        OnPaint(this);
}

void TOpenGLControl::exposeEvent(QExposeEvent*) {
    // What the window system lost is shown again from the backing store.
    FShowAll = true;
    if (isExposed() && !FUnseen)
        Paint();
}

void TOpenGLControl::SetUnseen(bool Value) {
    // Seen again, the idle loop, asleep while the view was blocked, wakes
    // for the event that told it; the frame that was due comes at once.
    FUnseen = Value;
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
