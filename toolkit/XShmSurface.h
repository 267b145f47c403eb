#pragma once

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>

class QWindow;
struct xcb_connection_t;

// A window's picture in memory shared with the X server, put on the screen
// with MIT-SHM directly. Qt's backing store does the same, but waits for
// the server in a round trip every frame and allocates on the way; here
// the server's own word that it has read the image is awaited, and it has
// nearly always come by the next frame.
class TXShmSurface : public QAbstractNativeEventFilter {
public:
    // None where the window system is not X11, has no MIT-SHM, or the
    // window's pixels are not 32-bit.
    static std::unique_ptr<TXShmSurface> Make(QWindow& Window);
    ~TXShmSurface() override;
    TXShmSurface(const TXShmSurface&) = delete;
    TXShmSurface& operator=(const TXShmSurface&) = delete;

    // The image to draw into, Size device pixels, free of the server. It
    // holds the last frame unless Fresh says it was made anew; null if no
    // memory could be shared.
    QImage* Image(QSize Size, bool& Fresh);
    // Shows Area of the image, in device pixels.
    void Put(const QRect& Area);

    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr* Result) override;

private:
    TXShmSurface(xcb_connection_t* Connection, std::uint32_t Window, std::uint8_t Depth,
                 std::uint8_t Completion);
    void WaitForServer();
    void Release();

    xcb_connection_t* FConnection;
    std::uint32_t FWindow;
    std::uint32_t FGc = 0;
    std::uint32_t FSegment = 0;
    std::uint8_t FDepth;
    std::uint8_t FCompletion;
    int FShmId = -1;
    void* FMemory = nullptr;
    QImage FImage;
    // A put the server has not said it has read.
    bool FPending = false;
};
