#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

class QSocketNotifier;
struct xcb_connection_t;

// Tells when an X window is wholly covered by other windows, which Qt does
// not: it counts a window as exposed for as long as it is mapped. Does
// nothing on other platforms, nor where a compositing manager draws every
// window offscreen (none is ever covered there).
class TWindowCover : public QObject {
public:
    explicit TWindowCover(QObject* Parent = nullptr) : QObject(Parent) {}
    ~TWindowCover() override;

    // Watches Window (an X window id), or none.
    void Watch(std::uint64_t Window);
    bool Covered() const { return FCovered; }
    // Called when Covered() changes.
    std::function<void()> OnChange;

private:
    void Read();

    // A connection of its own: asking for the window's visibility on Qt's
    // would replace the events Qt asked for.
    xcb_connection_t* FConnection = nullptr;
    QSocketNotifier* FNotifier = nullptr;
    std::uint32_t FWindow = 0;
    bool FCovered = false;
};
