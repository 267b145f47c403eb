// Renders a still of the program's own red flame as the About box picture,
// composed the way the fire view shows it: the lower 70 % of the field,
// each colour weighed by its alpha over black.
#include "FlameClasses.h"

#include <QGuiApplication>
#include <QImage>
#include <cstdio>

int main(int Argc, char** Argv) {
    if (Argc != 2) {
        std::fprintf(stderr, "usage: gen_about_picture OUT.jpg\n");
        return 2;
    }
    QGuiApplication::setAttribute(Qt::AA_PluginApplication);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(Argc, Argv);

    TFlame2D Flame;
    Flame.SetColorScheme(3);
    // Long enough for the flame to reach its full height.
    for (int I = 0; I < 400; ++I)
        Flame.Step();

    const int Shown = 256 * 7 / 10;
    const int Top = Flame.Height() - Shown;
    QImage Field(Flame.Width(), Shown, QImage::Format_RGB32);
    for (int Y = 0; Y < Shown; ++Y) {
        const std::int32_t* Heat = Flame.Row(Top + Y);
        auto* Out = reinterpret_cast<QRgb*>(Field.scanLine(Y));
        for (int X = 0; X < Flame.Width(); ++X) {
            const std::uint32_t C = Flame.Palette()[Heat[X]];
            const unsigned A = C >> 24;
            const auto Scale = [A](unsigned V) { return static_cast<int>(V * A / 255); };
            Out[X] = qRgb(Scale((C >> 16) & 0xFF), Scale((C >> 8) & 0xFF), Scale(C & 0xFF));
        }
    }
    const QImage Picture = Field.scaled(133, 106, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!Picture.save(QString::fromLocal8Bit(Argv[1]), "JPG", 90)) {
        std::fprintf(stderr, "gen_about_picture: cannot write %s\n", Argv[1]);
        return 1;
    }
    return 0;
}
