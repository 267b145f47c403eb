/*
 * Follows one window's visibility on a private xcb connection, opened for the first nonzero window
 * and kept until destruction. Watch moves the event selection and clears the state; Read, woken by
 * the socket, drains the queue and updates it.
 */
#include "WindowCover.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdlib>
#include <xcb/xcb.h>

TWindowCover::~TWindowCover() {
    if (FConnection)
        xcb_disconnect(FConnection);
}

void TWindowCover::Watch(std::uint64_t Window) {
    if (Window == FWindow)
        return;
    if (!FConnection && Window) {
        // Returning here leaves FWindow at 0, so a later call with the same id is not taken for a
        // repeat.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        FConnection = xcb_connect(nullptr, nullptr);
        // xcb_connect never returns null; even a failed connection must be disconnected to free
        // it.
        if (xcb_connection_has_error(FConnection)) {
            xcb_disconnect(FConnection);
            FConnection = nullptr;
            return;
        }
        FNotifier =
            new QSocketNotifier(xcb_get_file_descriptor(FConnection), QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, [this] { Read(); });
    }
    if (!FConnection)
        return;
    // A window gone already answers with an error event, read and dropped.
    const std::uint32_t NoEvents = 0;
    const std::uint32_t VisibilityEvents = XCB_EVENT_MASK_VISIBILITY_CHANGE;
    if (FWindow)
        xcb_change_window_attributes(FConnection, FWindow, XCB_CW_EVENT_MASK, &NoEvents);
    FWindow = static_cast<std::uint32_t>(Window);
    if (FWindow)
        xcb_change_window_attributes(FConnection, FWindow, XCB_CW_EVENT_MASK, &VisibilityEvents);
    // xcb only buffers requests, and nothing else here would send them.
    xcb_flush(FConnection);
    if (FCovered) {
        FCovered = false;
        if (OnChange)
            OnChange();
    }
}

void TWindowCover::Read() {
    const bool Was = FCovered;
    while (xcb_generic_event_t* Event = xcb_poll_for_event(FConnection)) {
        // The top bit marks events sent by another client: 0x8f and 0x0f both give 15,
        // VisibilityNotify.
        if ((Event->response_type & 0x7f) == XCB_VISIBILITY_NOTIFY) {
            const auto* Visibility = reinterpret_cast<xcb_visibility_notify_event_t*>(Event);
            // Events of the previously watched window may still be queued.
            if (Visibility->window == FWindow)
                FCovered = Visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
        }
        std::free(Event);
    }
    // The X server gone: nothing more will come.
    if (xcb_connection_has_error(FConnection)) {
        // A closed socket stays readable and would wake Read endlessly.
        FNotifier->setEnabled(false);
        FCovered = false;
    }
    // Compared after draining, so covered and uncovered again within one batch reports nothing.
    if (FCovered != Was && OnChange)
        OnChange();
}
