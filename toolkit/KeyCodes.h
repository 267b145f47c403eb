#pragma once

#include <Qt>
#include <cstdint>

// The window's key handlers speak virtual-key codes (Escape 27, F11 122);
// this maps Qt's key names onto them. Keys the program never looks at map
// to 0.
constexpr std::uint16_t VirtualKey(int QtKey) {
    if (QtKey == Qt::Key_Escape)
        return 27;
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
        return static_cast<std::uint16_t>(112 + (QtKey - Qt::Key_F1));
    if ((QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) || (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z))
        return static_cast<std::uint16_t>(QtKey);
    return 0;
}

static_assert(VirtualKey(Qt::Key_F11) == 122 && VirtualKey(Qt::Key_Escape) == 27);
