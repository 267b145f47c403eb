#pragma once

#include <cstdint>
#include <vector>

// A monitor's rectangle on the X screen, in the root window's coordinates.
struct TMonitorArea {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;

    bool Empty() const { return Width <= 0 || Height <= 0; }
    bool Contains(const TMonitorArea& Other) const;
    bool operator==(const TMonitorArea&) const = default;
};

// The areas that each burn a fire of their own, in the monitors' order: a mirrored monitor (the
// same rectangle again) or one lying inside another shows the fire already there, while monitors
// that only partly overlap each keep their own. Empty rectangles burn nothing.
std::vector<TMonitorArea> FireAreas(const std::vector<TMonitorArea>& Monitors);

// The index of the monitor holding the point, or of the first one if none does.
int32_t MonitorAt(const std::vector<TMonitorArea>& Monitors, int32_t X, int32_t Y);
