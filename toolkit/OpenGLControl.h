#pragma once

#include <QImage>
#include <QRegion>
#include <QString>
#include <QWindow>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QBackingStore;
class QImage;
class QOpenGLContext;
class QWidget;
class TXShmSurface;

// The fire view's drawing surface: a native child window with an OpenGL
// context of its own, presented by an explicit buffer swap. A native window
// costs a third of the CPU of QOpenGLWidget, which renders into a
// framebuffer object and composites it on every frame.
// Where OpenGL is only a software rasterizer, or missing, the same window
// is a raster surface instead: the owner paints into RasterImage and the
// swap hands the image to the window system.
class TOpenGLControl : public QWindow {
public:
    enum class TPresentation { Auto, OpenGL, Raster };

    // What the system's OpenGL driver says of itself, asked once.
    struct TDriver {
        bool Usable = false;
        QString Vendor, Renderer, Version;
    };
    static const TDriver& Driver();
    // Mesa's rasterizers that run on the CPU.
    static bool IsSoftwareRenderer(const QString& Renderer);

    // Creates the control inside a container widget owned by Owner. Auto
    // takes the raster surface where the driver is software or unusable.
    explicit TOpenGLControl(QWidget* Owner, TPresentation Presentation = TPresentation::Auto);
    ~TOpenGLControl() override;

    // OpenGL or Raster, whatever was asked.
    TPresentation Presentation() const { return FPresentation; }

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
    // A further cap, while power is short; 0: none.
    int SavingFps = 0;
    // Nobody can see the view (covered, the screen dark) though the window
    // system shows it: no frames until it can be seen again.
    void SetUnseen(bool Value);
    bool Unseen() const { return FUnseen; }
    // The system's millisecond clock, kept to 32 bits; replaceable so the
    // frame time's rules can be shown with a clock that misbehaves.
    std::function<std::uint32_t()> Clock;
    // Says whether the native window has been destroyed by someone else, as
    // the window another program lends us can be at any moment. From then
    // on the control draws nothing, and no OpenGL call touches the window.
    std::function<bool()> WindowGone;
    // What WindowGone tells, known without asking it.
    void LoseWindow();
    bool WindowLost() const { return FWindowLost; }

    void SetDoubleBuffered(bool Value);
    // Whole milliseconds between the starts of this paint and the previous
    // one; 0 at the first paint, 1 if the clock went backwards.
    std::int32_t FrameTimeMs() const { return FFrameTimeMs; }
    // False on the raster surface.
    bool MakeCurrent();
    // Raster surface only: the window's image in device pixels, null if
    // there is none. The owner paints over Area before SwapBuffers, and
    // only that is shown anew; the rest keeps the last frame. Area grows to
    // all of it where the image does not hold the last frame, and, where
    // Qt's backing store shows it, to whole thirty-seconds of the window
    // each way.
    QImage* RasterImage(QRect& Area);
    // The size RasterImage's image will have, to plan the frame by; empty
    // if there is no image.
    QSize RasterSize();
    void SwapBuffers();
    // Asks for a paint on the next pass of the event loop; it comes when the
    // screen can show a new frame, and not while the view is off the screen.
    void Invalidate() { FInvalidated = true; }
    // Draws no more, and lets the last frame's callback from the compositor
    // come in, so that the window can go. Call before the window is hidden
    // or destroyed; a Wayland frame callback that arrives while its window
    // is destroyed is freed twice by Qt 6.4, and the program aborts.
    void Settle();

protected:
    bool event(QEvent* Event) override;
    void exposeEvent(QExposeEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;

private:
    using TClock = std::chrono::steady_clock;
    std::optional<std::chrono::nanoseconds> PaintWhenDue();
    void CatchUpExposure();
    void Paint();
    void UpdateFrameTime();
    void SetViewport();
    void ForwardKey(QKeyEvent* Event);
    bool CheckWindow();

    QWidget* FContainer = nullptr;
    TPresentation FPresentation;
    QOpenGLContext* FContext = nullptr;
    QBackingStore* FBackingStore = nullptr;
    // On X11 the picture goes to the server without the backing store.
    bool UseShm();
    std::unique_ptr<TXShmSurface> FShm;
    bool FShmTried = false;
    const QRegion& RasterBand(QRect& Area);
    void TakeRasterImage(const QImage& Image, bool Fresh, QRect& Area);
    // The regions frames repaint, in whole bands of the window each way,
    // made once each and kept, so frames build none while the fire keeps
    // to the same bands.
    static constexpr int Bands = 32;
    // Slots of the table the regions are kept in, found by their bands.
    static constexpr std::size_t BandRegionSlots = 64;
    struct TBandRegion {
        int Key = -1;
        QRegion Region;
    };
    std::vector<TBandRegion> FBandRegions;
    QRegion FWholeRegion;
    // The band this frame shows, or none.
    const QRegion* FRasterRegion = nullptr;
    // The window system lost what was shown (exposed): all of it is shown
    // again with the next frame.
    bool FShowAll = true;
    // The image of the last frame, to tell a new one by.
    const uchar* FRasterBits = nullptr;
    QSize FRasterSize;
    QRect FPainted;
    // Where the window system's image is not 32-bit RGB: painted here and
    // converted when presented.
    QImage FRasterFallback;
    QImage* FRasterTarget = nullptr;
    bool FContextFailed = false;
    bool FWindowLost = false;
    bool FInvalidated = false;
    bool FHasPainted = false;
    bool FUnseen = false;
    bool FSettled = false;
    bool FWayland = false;
    bool FUpdateDelivered = false;
    std::uint32_t FLastPaintMs = 0;
    std::int32_t FFrameTimeMs = 0;
    TClock::time_point FNextFrameDue;
};
