#pragma once

// What the fire view must show, worked out from the flame and its palette,
// to hold the picture read back from the X server against.
#include "GuiFixture.h"

#include "SettingsFile.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <cstdlib>
#include <xcb/xcb.h>

namespace ViewCheck {

// The flame's own picture, with no sparks over it, is what these checks compare: the windows
// the test opens from now on read them as turned off.
inline bool SparksOff() {
    QFile File(QString::fromStdString(DefaultSettingsFileName()));
    return File.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           File.write("[TApplication.FormSettings]\nMenuSparks_Checked=0\n") > 0;
}

struct TRgba {
    double R, G, B, A;
};

inline TRgba Texel(const TFlame2D& Flame, int U, int V) {
    // Texture row V holds field row 255 - V; both directions repeat.
    U = (U % 256 + 256) % 256;
    V = (V % 256 + 256) % 256;
    const std::uint32_t C = Flame.Palette()[Flame.Row(255 - V)[U]];
    return {double((C >> 16) & 0xFF), double((C >> 8) & 0xFF), double(C & 0xFF), double(C >> 24)};
}

// The colour a pixel of a W x H view must show: the texture sampled
// linearly at the quad's coordinates, weighed by its alpha over black.
inline QRgb Expected(const TFlame2D& Flame, int X, int Y, int W, int H) {
    const double S = (X + 0.5) / W;
    const double T = double(0.7f) * (H - 1 - Y + 0.5) / H;
    const double U = S * 256 - 0.5, V = T * 256 - 0.5;
    const int U0 = int(std::floor(U)), V0 = int(std::floor(V));
    const double Fu = U - U0, Fv = V - V0;
    const TRgba C00 = Texel(Flame, U0, V0), C10 = Texel(Flame, U0 + 1, V0),
                C01 = Texel(Flame, U0, V0 + 1), C11 = Texel(Flame, U0 + 1, V0 + 1);
    auto Mix = [&](double TRgba::*Channel) {
        return (C00.*Channel * (1 - Fu) + C10.*Channel * Fu) * (1 - Fv) +
               (C01.*Channel * (1 - Fu) + C11.*Channel * Fu) * Fv;
    };
    const double A = Mix(&TRgba::A) / 255.0;
    return qRgb(int(std::lround(Mix(&TRgba::R) * A)), int(std::lround(Mix(&TRgba::G) * A)),
                int(std::lround(Mix(&TRgba::B) * A)));
}

// Largest channel difference between the picture and what the flame says.
inline int WorstDifference(const QImage& Picture, const TFlame2D& Flame, QPoint* Where = nullptr) {
    int Worst = 0;
    for (int Y = 0; Y < Picture.height(); ++Y)
        for (int X = 0; X < Picture.width(); ++X) {
            const QRgb Got = Picture.pixel(X, Y);
            const QRgb Want = Expected(Flame, X, Y, Picture.width(), Picture.height());
            const int D =
                std::max({std::abs(qRed(Got) - qRed(Want)), std::abs(qGreen(Got) - qGreen(Want)),
                          std::abs(qBlue(Got) - qBlue(Want))});
            if (D > Worst) {
                Worst = D;
                if (Where)
                    *Where = {X, Y};
            }
        }
    return Worst;
}

// Waits until the flame has risen to a bright cell low in the view, so a
// picture checked against it cannot be all black.
inline bool WaitForBrightFlame(const TFormSettings& Form, int TimeoutMs = 20000) {
    return QTest::qWaitFor(
        [&] {
            const auto& Palette = Form.Flame->Palette();
            const std::int32_t* Row = Form.Flame->Row(240);
            return std::any_of(Row, Row + 256, [&](std::int32_t H) {
                return ((Palette[std::size_t(H)] >> 16) & 0xFF) > 200 &&
                       Palette[std::size_t(H)] >> 24 > 200;
            });
        },
        TimeoutMs);
}

// Bright pixels in the lower quarter of a picture, where a risen flame
// shows them.
inline int BrightBelow(const QImage& Picture) {
    int Bright = 0;
    for (int Y = Picture.height() * 3 / 4; Y < Picture.height(); ++Y)
        for (int X = 0; X < Picture.width(); ++X)
            Bright += qRed(Picture.pixel(X, Y)) > 150;
    return Bright;
}

// Stops the frames, so the screen keeps showing the flame as it is now. The
// last frame went out on this connection; a round trip returns once the X
// server has taken it in, before anything reads the screen back.
inline void Freeze(TFormSettings& Form) {
    Form.OpenGLControl->OnPaint = nullptr;
    if (auto* X11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* Connection = X11->connection();
        std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
    }
}

// Linear filtering may round each weight to 1/256 and the blend to a byte.
constexpr int Tolerance = 4;

} // namespace ViewCheck

using namespace ViewCheck;
