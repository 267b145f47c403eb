// Draws the application icon from the program's own red flame: a narrow band of it, caught at
// its fullest moment and framed in a dark rounded tile, the way the window shows it over black.
// Writes a hicolor tree: DIR/scalable/apps/NAME.svg and DIR/SxS/apps/NAME.png for each size S.
#include "FlameClasses.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A band this narrow burns as a few separate tongues instead of a wall of fire.
constexpr int BandWidth = 60;
// The square of the field around the band's foot that the tile shows.
constexpr int Crop = 80;
// Frames looked at: from a flame that has reached its full height on.
constexpr int FirstStep = 300;
constexpr int LastStep = 1000;

// Heat of a frame near the band's centre, summed above the glow rows, weighing each column
// by its closeness to the centre: the largest value belongs to a big tongue in the middle.
double CentreHeat(const TFlame2D& Flame) {
    const int Left = (Flame.Width() - Crop) / 2;
    const double Middle = Left + (Crop - 1) / 2.0;
    double Sum = 0.0;
    for (int Y = Flame.Height() - Crop; Y < Flame.Height() - 7; ++Y) {
        const std::int32_t* Heat = Flame.Row(Y);
        for (int X = Left; X < Left + Crop; ++X)
            Sum += (1.0 - std::abs(X - Middle) / (Crop / 2.0)) * Heat[X];
    }
    return Sum;
}

// The chosen frame of the bottom-centre square, each colour weighed by its alpha over black.
QImage RenderFlame() {
    TFlame2D Flame;
    Flame.SetColorScheme(3);
    Flame.SetFlameWidth(BandWidth);
    // The lowest decay the program offers gives the tallest tongues.
    Flame.Decay = 1;

    std::vector<std::int32_t> Best;
    double BestHeat = -1.0;
    for (int Step = 1; Step <= LastStep; ++Step) {
        Flame.Step();
        if (Step < FirstStep)
            continue;
        const double Heat = CentreHeat(Flame);
        if (Heat > BestHeat) {
            BestHeat = Heat;
            Best.assign(Flame.Heat(),
                        Flame.Heat() + std::ptrdiff_t(Flame.Width()) * Flame.Height());
        }
    }

    const int Left = (Flame.Width() - Crop) / 2;
    const int Top = Flame.Height() - Crop;
    QImage Field(Crop, Crop, QImage::Format_RGB32);
    for (int Y = 0; Y < Crop; ++Y) {
        const std::int32_t* Heat = Best.data() + std::ptrdiff_t(Top + Y) * Flame.Width() + Left;
        auto* Out = reinterpret_cast<QRgb*>(Field.scanLine(Y));
        for (int X = 0; X < Crop; ++X) {
            const std::uint32_t C = Flame.Palette()[Heat[X]];
            const unsigned A = C >> 24;
            const auto Scale = [A](unsigned V) { return static_cast<int>(V * A / 255); };
            Out[X] = qRgb(Scale((C >> 16) & 0xFF), Scale((C >> 8) & 0xFF), Scale(C & 0xFF));
        }
    }
    return Field;
}

// The tile's place in an icon of Size pixels: a margin of a sixteenth all round, as the
// hicolor sizes expect of a square icon, and corners rounded to a sixth of its side.
struct TTile {
    double Margin, Side, Radius, Rim;
    explicit TTile(double Size)
        : Margin(Size / 16), Side(Size - 2 * Margin), Radius(Side / 6), Rim(Size / 128 + 0.5) {}
};
const QColor RimColor(110, 40, 15);

QImage RenderIcon(const QImage& Field, int Size) {
    const TTile Tile(Size);
    const int Side = static_cast<int>(std::lround(Tile.Side));
    const QImage Face = Field.scaled(Side, Side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage Icon(Size, Size, QImage::Format_ARGB32_Premultiplied);
    Icon.fill(Qt::transparent);
    QPainter Painter(&Icon);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setBrush(QBrush(Face));
    Painter.setBrushOrigin(QPointF(Tile.Margin, Tile.Margin));
    Painter.setPen(QPen(RimColor, Tile.Rim));
    Painter.drawRoundedRect(QRectF(Tile.Margin, Tile.Margin, Tile.Side, Tile.Side), Tile.Radius,
                            Tile.Radius);
    Painter.end();
    return Icon.convertToFormat(QImage::Format_ARGB32);
}

// The same tile in vector form; only the flame inside it is a picture. Empty if the picture
// cannot be encoded.
QByteArray RenderSvg(const QImage& Field) {
    constexpr int Size = 256;
    const TTile Tile(Size);
    const int Side = static_cast<int>(std::lround(Tile.Side));
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    if (!Field.scaled(Side, Side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
             .save(&Buffer, "PNG"))
        return {};

    const QByteArray Rect = QString("x=\"%1\" y=\"%1\" width=\"%2\" height=\"%2\" rx=\"%3\"")
                                .arg(Tile.Margin)
                                .arg(Tile.Side)
                                .arg(Tile.Radius)
                                .toUtf8();
    QByteArray Svg;
    Svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    Svg += QString("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                   "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                   "width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
               .arg(Size)
               .toUtf8();
    Svg += "  <defs><clipPath id=\"tile\"><rect " + Rect + "/></clipPath></defs>\n";
    Svg += QString("  <image x=\"%1\" y=\"%1\" width=\"%2\" height=\"%2\" "
                   "preserveAspectRatio=\"none\" clip-path=\"url(#tile)\" ")
               .arg(Tile.Margin)
               .arg(Tile.Side)
               .toUtf8();
    Svg += "xlink:href=\"data:image/png;base64," + Png.toBase64() + "\"/>\n";
    Svg += "  <rect " + Rect + " fill=\"none\" stroke=\"" + RimColor.name().toUtf8() +
           "\" stroke-width=\"" + QByteArray::number(Tile.Rim) + "\"/>\n";
    Svg += "</svg>\n";
    return Svg;
}

bool WriteFile(const QString& Path, const QByteArray& Data) {
    QSaveFile File(Path);
    return File.open(QIODevice::WriteOnly) && File.write(Data) == Data.size() && File.commit();
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc < 4) {
        std::fprintf(stderr, "usage: gen_icons DIR NAME SIZE...\n");
        return 2;
    }
    const QString Dir = QString::fromLocal8Bit(Argv[1]);
    const QString Name = QString::fromLocal8Bit(Argv[2]);
    std::vector<int> Sizes;
    for (int I = 3; I < Argc; ++I) {
        char* End = nullptr;
        const long Size = std::strtol(Argv[I], &End, 10);
        if (*End != '\0' || Size < 16 || Size > 1024) {
            std::fprintf(stderr, "gen_icons: bad size %s\n", Argv[I]);
            return 2;
        }
        Sizes.push_back(static_cast<int>(Size));
    }

    const QImage Field = RenderFlame();
    const auto Fail = [](const QString& Path) {
        std::fprintf(stderr, "gen_icons: cannot write %s\n", qPrintable(Path));
        return 1;
    };
    const QString Scalable = Dir + "/scalable/apps";
    const QByteArray Svg = RenderSvg(Field);
    if (Svg.isEmpty() || !QDir().mkpath(Scalable) ||
        !WriteFile(Scalable + "/" + Name + ".svg", Svg))
        return Fail(Scalable + "/" + Name + ".svg");
    for (const int Size : Sizes) {
        const QString Apps = QString("%1/%2x%2/apps").arg(Dir).arg(Size);
        const QString Path = Apps + "/" + Name + ".png";
        if (!QDir().mkpath(Apps) || !RenderIcon(Field, Size).save(Path, "PNG"))
            return Fail(Path);
    }
    return 0;
}
