#pragma once

#include <QObject>

class QWindow;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_surface;
struct zwp_idle_inhibit_manager_v1;
struct zwp_idle_inhibitor_v1;

// Keeps a Wayland compositor from going idle while a window's surface is
// shown, through the compositor's idle inhibition protocol. Does nothing on
// other platforms, or where the compositor does not offer the protocol.
class TIdleInhibitor : public QObject {
public:
    explicit TIdleInhibitor(QObject* Parent = nullptr) : QObject(Parent) {}
    ~TIdleInhibitor() override;

    // Holds one inhibitor on Window's surface, or none. A surface made anew
    // since (the window hidden and shown again) takes the inhibitor over.
    void SetHeld(bool Value, QWindow* Window);
    bool Held() const { return FInhibitor != nullptr; }

private:
    // Binds the compositor's manager once; false without one.
    bool Connect();
    void Release();

    bool FTried = false;
    wl_display* FDisplay = nullptr;
    wl_event_queue* FQueue = nullptr;
    zwp_idle_inhibit_manager_v1* FManager = nullptr;
    zwp_idle_inhibitor_v1* FInhibitor = nullptr;
    wl_surface* FSurface = nullptr;
};
