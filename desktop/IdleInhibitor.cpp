/*
 * Keeps the compositor awake over Qt's own Wayland connection by holding at most one inhibitor,
 * tied to one surface. SetHeld connects on the first request that comes with a window, then
 * replaces the inhibitor only when the wanted surface differs from the held one. Connect finds the
 * manager through a registry listener, and its outcome, good or bad, is kept for the object's
 * life.
 */
#include "IdleInhibitor.h"

#include "idle-inhibit-unstable-v1-client-protocol.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdint>
#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

namespace {

void Global(void* Data, wl_registry* Registry, std::uint32_t Name, const char* Interface,
            std::uint32_t) {
    auto* Manager = static_cast<zwp_idle_inhibit_manager_v1**>(Data);
    // Data is the address of FManager, so binding here fills the field directly. The first match
    // wins; a later announcement of the same interface is passed over.
    if (!*Manager && std::strcmp(Interface, zwp_idle_inhibit_manager_v1_interface.name) == 0)
        *Manager = static_cast<zwp_idle_inhibit_manager_v1*>(
            wl_registry_bind(Registry, Name, &zwp_idle_inhibit_manager_v1_interface, 1));
}

void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener RegistryListener = {Global, GlobalRemove};

} // namespace

TIdleInhibitor::~TIdleInhibitor() {
    // Inhibitor, manager and queue go in this order because the manager's proxy sits on FQueue.
    // The display itself is Qt's and is only flushed, not disconnected.
    Release();
    if (FManager)
        zwp_idle_inhibit_manager_v1_destroy(FManager);
    if (FQueue)
        wl_event_queue_destroy(FQueue);
    if (FDisplay)
        wl_display_flush(FDisplay);
}

bool TIdleInhibitor::Connect() {
    if (FTried)
        return FManager != nullptr;
    FTried = true;
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    QPlatformNativeInterface* Native = QGuiApplication::platformNativeInterface();
    if (!Native)
        return false;
    FDisplay = static_cast<wl_display*>(Native->nativeResourceForIntegration("wl_display"));
    if (!FDisplay)
        return false;
    // The globals are asked on a queue of our own, so the round trip
    // dispatches none of Qt's events.
    FQueue = wl_display_create_queue(FDisplay);
    // The registry made through the wrapper starts out on FQueue, and the manager bound from it
    // inherits that queue. The display's own queue stays as Qt has it.
    auto* Wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(FDisplay));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(Wrapper), FQueue);
    wl_registry* Registry = wl_display_get_registry(Wrapper);
    wl_proxy_wrapper_destroy(Wrapper);
    wl_registry_add_listener(Registry, &RegistryListener, &FManager);
    // Blocks until the compositor has answered; the globals arrive ahead of that answer, so
    // FManager is settled on return.
    wl_display_roundtrip_queue(FDisplay, FQueue);
    wl_registry_destroy(Registry);
    return FManager != nullptr;
}

void TIdleInhibitor::SetHeld(bool Value, QWindow* Window) {
    wl_surface* Surface = nullptr;
    if (Value && Window && Connect())
        Surface = static_cast<wl_surface*>(
            QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", Window));
    if (Surface == FSurface)
        return;
    Release();
    if (!Surface)
        return;
    FInhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(FManager, Surface);
    FSurface = Surface;
    wl_display_flush(FDisplay);
}

void TIdleInhibitor::Release() {
    if (!FInhibitor)
        return;
    zwp_idle_inhibitor_v1_destroy(FInhibitor);
    FInhibitor = nullptr;
    FSurface = nullptr;
    wl_display_flush(FDisplay);
}
