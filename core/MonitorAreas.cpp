/*
 * Compares monitor rectangles to choose which ones burn a fire and which one holds a point. Right
 * and bottom edges are exclusive in MonitorAt, so neighbours share no point.
 */
#include "MonitorAreas.h"

#include <cstddef>

bool TMonitorArea::Contains(const TMonitorArea& Other) const {
    // 64 bits: a rectangle placed near the coordinates' end must not wrap.
    return Other.X >= X && Other.Y >= Y && int64_t(Other.X) + Other.Width <= int64_t(X) + Width &&
           int64_t(Other.Y) + Other.Height <= int64_t(Y) + Height;
}

std::vector<TMonitorArea> FireAreas(const std::vector<TMonitorArea>& Monitors) {
    std::vector<TMonitorArea> Areas;
    for (std::size_t I = 0; I < Monitors.size(); ++I) {
        const TMonitorArea& Monitor = Monitors[I];
        if (Monitor.Empty())
            continue;
        bool Covered = false;
        for (std::size_t J = 0; J < Monitors.size() && !Covered; ++J) {
            // With equal rectangles at 0 and 1, monitor 0 meets J = 1, which is neither different
            // nor earlier, and stays; monitor 1 meets J = 0 and is covered.
            if (J == I || Monitors[J].Empty() || !Monitors[J].Contains(Monitor))
                continue;
            // Of two equal rectangles the first keeps the fire.
            Covered = !(Monitors[J] == Monitor) || J < I;
        }
        if (!Covered)
            Areas.push_back(Monitor);
    }
    return Areas;
}

int32_t MonitorAt(const std::vector<TMonitorArea>& Monitors, int32_t X, int32_t Y) {
    for (std::size_t I = 0; I < Monitors.size(); ++I) {
        const TMonitorArea& M = Monitors[I];
        if (X >= M.X && Y >= M.Y && int64_t(X) < int64_t(M.X) + M.Width &&
            int64_t(Y) < int64_t(M.Y) + M.Height)
            return int32_t(I);
    }
    // An empty list gives 0 too, so check the list before indexing with it.
    return 0;
}
