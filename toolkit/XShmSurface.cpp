/*
 * Draws a window's picture through a System V memory segment that this process and the X server
 * both map. Make checks that the window can be served, Image hands out the mapped pixels, and Put
 * asks the server to copy a part of them to the window. FPending links the two: Put sets it, and
 * the completion event or a round trip clears it, so Image waits before the pixels are painted
 * again.
 */
#include "XShmSurface.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

std::unique_ptr<TXShmSurface> TXShmSurface::Make(QWindow& Window) {
    auto* X11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!X11 || !X11->connection() || !Window.handle())
        return nullptr;
    xcb_connection_t* Connection = X11->connection();
    // The reply belongs to xcb's own cache and must not be freed, unlike the geometry reply below.
    const xcb_query_extension_reply_t* Shm = xcb_get_extension_data(Connection, &xcb_shm_id);
    if (!Shm || !Shm->present)
        return nullptr;
    const auto Id = static_cast<std::uint32_t>(Window.winId());
    xcb_get_geometry_reply_t* Geometry =
        xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, Id), nullptr);
    if (!Geometry)
        return nullptr;
    const std::uint8_t Depth = Geometry->depth;
    std::free(Geometry);
    // 32 bits a pixel, as the picture is drawn; a 24-bit window takes them too.
    if (Depth != 24 && Depth != 32)
        return nullptr;
    // Extension events are numbered from a base the server assigns, so the completion's number is
    // worked out here.
    std::unique_ptr<TXShmSurface> Surface(new TXShmSurface(
        Connection, Id, Depth, static_cast<std::uint8_t>(Shm->first_event + XCB_SHM_COMPLETION)));
    Surface->FGc = xcb_generate_id(Connection);
    xcb_create_gc(Connection, Surface->FGc, Id, 0, nullptr);
    qApp->installNativeEventFilter(Surface.get());
    return Surface;
}

TXShmSurface::TXShmSurface(xcb_connection_t* Connection, std::uint32_t Window, std::uint8_t Depth,
                           std::uint8_t Completion)
    : FConnection(Connection), FWindow(Window), FDepth(Depth), FCompletion(Completion) {}

TXShmSurface::~TXShmSurface() {
    // The surface may outlive the application object, and then there is no filter list to leave.
    if (qApp)
        qApp->removeNativeEventFilter(this);
    Release();
    if (FGc)
        xcb_free_gc(FConnection, FGc);
    xcb_flush(FConnection);
}

void TXShmSurface::WaitForServer() {
    if (!FPending)
        return;
    // Its word has not come yet: a round trip says the put before it is done.
    std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    FPending = false;
}

void TXShmSurface::Release() {
    if (!FMemory)
        return;
    // The server must have finished reading before the segment is detached, and the image must let
    // go of the pixels before they are unmapped.
    WaitForServer();
    xcb_shm_detach(FConnection, FSegment);
    FImage = QImage();
    shmdt(FMemory);
    FMemory = nullptr;
}

QImage* TXShmSurface::Image(QSize Size, bool& Fresh) {
    Fresh = false;
    if (FMemory && FImage.size() == Size) {
        WaitForServer();
        return &FImage;
    }
    Release();
    if (Size.isEmpty())
        return nullptr;
    // Four bytes a pixel without row padding: 1920 by 1080 takes 8294400 bytes.
    const auto Bytes = static_cast<std::size_t>(Size.width()) * 4u * Size.height();
    FShmId = shmget(IPC_PRIVATE, Bytes, IPC_CREAT | 0600);
    if (FShmId < 0)
        return nullptr;
    void* Memory = shmat(FShmId, nullptr, 0);
    if (Memory == reinterpret_cast<void*>(-1)) {
        shmctl(FShmId, IPC_RMID, nullptr);
        return nullptr;
    }
    FSegment = xcb_generate_id(FConnection);
    // The checked attach waits for the server's answer, so a refusal is known here and not at the
    // first put.
    xcb_void_cookie_t Attach = xcb_shm_attach_checked(FConnection, FSegment, FShmId, 0);
    xcb_generic_error_t* Error = xcb_request_check(FConnection, Attach);
    // Attached or refused, the segment goes once nobody holds it.
    shmctl(FShmId, IPC_RMID, nullptr);
    if (Error) {
        // A server on another machine cannot share our memory.
        std::free(Error);
        shmdt(Memory);
        return nullptr;
    }
    FMemory = Memory;
    // The image only wraps the shared memory; it neither copies nor frees it.
    FImage = QImage(static_cast<uchar*>(FMemory), Size.width(), Size.height(), Size.width() * 4,
                    QImage::Format_RGB32);
    Fresh = true;
    return &FImage;
}

void TXShmSurface::Put(const QRect& Area) {
    const QRect Shown = Area & FImage.rect();
    if (!FMemory || Shown.isEmpty())
        return;
    // Source and target positions are the same, so the rest of the window is untouched. The 1 near
    // the end requests the completion event that nativeEventFilter waits for.
    xcb_shm_put_image(
        FConnection, FWindow, FGc, static_cast<std::uint16_t>(FImage.width()),
        static_cast<std::uint16_t>(FImage.height()), static_cast<std::uint16_t>(Shown.x()),
        static_cast<std::uint16_t>(Shown.y()), static_cast<std::uint16_t>(Shown.width()),
        static_cast<std::uint16_t>(Shown.height()), static_cast<std::int16_t>(Shown.x()),
        static_cast<std::int16_t>(Shown.y()), FDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 1, FSegment, 0);
    xcb_flush(FConnection);
    FPending = true;
}

bool TXShmSurface::nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) {
    if (Type != "xcb_generic_event_t")
        return false;
    const auto* Event = static_cast<const xcb_generic_event_t*>(Message);
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((Event->response_type & 0x7F) != FCompletion)
        return false;
    const auto* Done = reinterpret_cast<const xcb_shm_completion_event_t*>(Event);
    if (Done->drawable != FWindow || Done->shmseg != FSegment)
        return false;
    FPending = false;
    return true;
}
