#include "OpenGLControl.h"

#include "IdleHook.h"
#include "XShmSurface.h"

#include <GL/gl.h>
#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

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
    FWayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    TIdleHook::Instance().AddPassWork(this, [this] { return PaintWhenDue(); });
}

TOpenGLControl::~TOpenGLControl() {
    FShm.reset();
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

bool TOpenGLControl::UseShm() {
    if (!FShmTried && handle()) {
        FShmTried = true;
        FShm = TXShmSurface::Make(*this);
    }
    return FShm != nullptr;
}

QSize TOpenGLControl::RasterSize() {
    if (!FBackingStore || !handle() || !CheckWindow())
        return {};
    if (UseShm())
        return size() * devicePixelRatio();
    if (FBackingStore->size() == size() && FRasterBits)
        return FRasterSize;
    return size() * devicePixelRatio();
}

namespace {

// Widens Low to High, device pixels along one side of Size window pixels,
// to whole bands; K0 and K1 are the bands' first and last line.
void ToBands(int& Low, int& High, int Size, qreal Ratio, int Bands, int& K0, int& K1) {
    Size = std::max(Size, 1);
    const int Begin = std::clamp(static_cast<int>(std::floor(Low / Ratio)), 0, Size);
    const int End =
        std::clamp(static_cast<int>(std::ceil(std::min(High, 1 << 20) / Ratio)), 0, Size);
    K0 = std::clamp(Begin * Bands / Size, 0, Bands);
    K1 = std::clamp((End * Bands + Size - 1) / Size, K0, Bands);
    // A pixel more each way where device pixels split the window's own.
    const int Spill = Ratio != 1 ? 1 : 0;
    Low = std::max(static_cast<int>(std::floor(K0 * Size / Bands * Ratio)) - Spill, 0);
    High = static_cast<int>(std::ceil(K1 * Size / Bands * Ratio)) + Spill;
}

} // namespace

const QRegion& TOpenGLControl::RasterBand(QRect& Area) {
    const qreal Ratio = devicePixelRatio();
    int Left = Area.left(), Right = Area.left() + Area.width();
    int Top = Area.top(), Bottom = Area.top() + Area.height();
    int X0, X1, Y0, Y1;
    ToBands(Left, Right, width(), Ratio, Bands, X0, X1);
    ToBands(Top, Bottom, height(), Ratio, Bands, Y0, Y1);
    Area = QRect(Left, Top, Right - Left, Bottom - Top);
    const int Key = ((X0 * (Bands + 1) + X1) * (Bands + 1) + Y0) * (Bands + 1) + Y1;
    TBandRegion& Band = FBandRegions[std::size_t(Key) % FBandRegions.size()];
    if (Band.Key != Key) {
        const auto Line = [](int K, int Size) { return K * Size / Bands; };
        Band.Key = Key;
        Band.Region = QRegion(QRect(QPoint(Line(X0, width()), Line(Y0, height())),
                                    QPoint(Line(X1, width()) - 1, Line(Y1, height()) - 1)));
    }
    return Band.Region;
}

void TOpenGLControl::TakeRasterImage(const QImage& Image, bool Fresh, QRect& Area) {
    // Another image than the last frame's holds none of it: all of it is drawn and shown.
    if (Fresh || Image.constBits() != FRasterBits || Image.size() != FRasterSize) {
        FRasterBits = Image.constBits();
        FRasterSize = Image.size();
        Area = Image.rect();
        FShowAll = true;
    }
    Area &= Image.rect();
    FPainted = Area;
}

QImage* TOpenGLControl::RasterImage(QRect& Area) {
    if (!FBackingStore || !handle() || !CheckWindow())
        return nullptr;
    if (FRasterTarget) {
        // Begun and never shown: this frame shows all of it.
        Area = FPainted = FRasterTarget->rect();
        FShowAll = true;
        return FRasterTarget;
    }
    if (UseShm()) {
        bool Fresh = false;
        if (QImage* Image = FShm->Image(size() * devicePixelRatio(), Fresh)) {
            TakeRasterImage(*Image, Fresh, Area);
            FRasterTarget = Image;
            return Image;
        }
        // No memory shared with the server: Qt's backing store shows it.
        FShm.reset();
        FRasterBits = nullptr;
    }
    if (FBackingStore->size() != size() || FBandRegions.empty()) {
        FBackingStore->resize(size());
        FBandRegions.assign(BandRegionSlots, TBandRegion());
        FWholeRegion = QRegion(QRect(QPoint(), size()));
        FRasterBits = nullptr;
    }
    static const QRegion NoRegion;
    constexpr int All = std::numeric_limits<int>::max() / 2;
    // The first frame into an image is drawn whole; so is one a new image
    // turns up for below, painting outside the region begun, which only
    // an image with alpha would have cleared.
    if (!FRasterBits)
        Area = QRect(0, 0, All, All);
    FRasterRegion = Area.isEmpty() ? nullptr : &RasterBand(Area);
    FBackingStore->beginPaint(FRasterRegion ? *FRasterRegion : NoRegion);
    QPaintDevice* Device = FBackingStore->paintDevice();
    if (!Device || Device->devType() != QInternal::Image) {
        FBackingStore->endPaint();
        return nullptr;
    }
    auto* Image = static_cast<QImage*>(Device);
    TakeRasterImage(*Image, false, Area);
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
    if (FShm) {
        FRasterTarget = nullptr;
        FShm->Put(FShowAll ? QRect(QPoint(), FRasterSize) : FPainted);
        FShowAll = false;
        return;
    }
    if (FRasterTarget == &FRasterFallback && !FPainted.isEmpty()) {
        QPainter Painter(FBackingStore->paintDevice());
        Painter.setCompositionMode(QPainter::CompositionMode_Source);
        const qreal Ratio = FRasterFallback.devicePixelRatio();
        Painter.drawImage(QRectF(FPainted.x() / Ratio, FPainted.y() / Ratio,
                                 FPainted.width() / Ratio, FPainted.height() / Ratio),
                          FRasterFallback, FPainted);
    }
    FRasterTarget = nullptr;
    FBackingStore->endPaint();
    if (FShowAll) {
        FBackingStore->flush(FWholeRegion);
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

void TOpenGLControl::Settle() {
    FSettled = true;
    FInvalidated = false;
    // Qt delivers an update request only once no frame callback is pending.
    // Hidden long enough, the window is no longer exposed, and the
    // compositor sends no callback for it then.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) || !handle() ||
        !isExposed() || FWindowLost)
        return;
    // The callback is handled on Qt's own thread, which then posts the rest
    // to the platform window; only that is run here, as nothing else
    // should run while the window closes.
    auto* Platform = dynamic_cast<QObject*>(handle());
    if (!Platform)
        return;
    // A compositor frame is a few milliseconds, a busy machine's a few
    // hundred; the bound is for one that stopped answering.
    const QDeadlineTimer Deadline(2000);
    // The callback before the last frame's may have posted an update of its
    // own, still waiting to be run: only a second update surely comes after
    // the last frame's callback.
    for (int Round = 0; Round < 2; ++Round) {
        FUpdateDelivered = false;
        requestUpdate();
        while (!FUpdateDelivered && !Deadline.hasExpired()) {
            QCoreApplication::sendPostedEvents(Platform, QEvent::MetaCall);
            if (!FUpdateDelivered)
                QThread::msleep(1);
        }
    }
}

bool TOpenGLControl::event(QEvent* Event) {
    if (Event->type() == QEvent::UpdateRequest) {
        FUpdateDelivered = true;
        return true;
    }
    return QWindow::event(Event);
}

std::optional<std::chrono::nanoseconds> TOpenGLControl::PaintWhenDue() {
    if (!FInvalidated || FWindowLost || FSettled)
        return TIdleHook::NoOpinion;
    // Minimized, on another desktop or covered: nothing to show, no reason
    // to turn the loop until the window system says otherwise.
    if (FUnseen)
        return TIdleHook::Blocked;
    if (!isExposed()) {
        CatchUpExposure();
        return TIdleHook::Blocked;
    }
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
    if (!isExposed() || FWindowLost || FSettled)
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

void TOpenGLControl::CatchUpExposure() {
    // Qt 6.4 on Wayland tells the view whether it is shown only as the main window is
    // configured. Told "hidden" while the main window's frame callback was late (a busy
    // machine), it is not told again when the callback comes; after weston's one configure it
    // is not told at all. The fire would stay black though the compositor shows it, so the
    // platform window's word goes out as the expose event Qt did not send. Elsewhere a covered
    // or minimized window is not exposed, whatever the platform window says.
    if (FWayland && handle() && handle()->isExposed())
        QWindowSystemInterface::handleExposeEvent(this,
                                                  QRect(QPoint(), handle()->geometry().size()));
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

void TOpenGLControl::mousePressEvent(QMouseEvent* Event) {
    // A press outside an open menu closes it, as over any widget. The view
    // is a window of its own, outside the widgets' handling of menus, and on
    // Wayland the press comes here rather than to the menu.
    if (QApplication::activePopupWidget()) {
        for (int Open = 0; Open < 8 && QApplication::activePopupWidget(); ++Open)
            QApplication::activePopupWidget()->close();
        return;
    }
    QWindow::mousePressEvent(Event);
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
