#include "FireView.h"

#include "FlameClasses.h"
#include "LivingFire.h"
#include "OpenGLControl.h"
#include "SparkPaint.h"

#include <GL/gl.h>
#include <QImage>
#include <algorithm>
#include <cmath>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace {

struct TCorner {
    GLfloat S, T, X, Y, Z;
};

// Clockwise on the screen, so a back face: the paint culls front faces.
// The top 30 % of the field never shows; t stops at TopT.
constexpr TCorner Quad[4] = {
    {0.0f, 0.0f, -1.0f, -1.0f, -1.0f},
    {0.0f, TFireView::TopT, -1.0f, 1.0f, -1.0f},
    {1.0f, TFireView::TopT, 1.0f, 1.0f, -1.0f},
    {1.0f, 0.0f, 1.0f, -1.0f, -1.0f},
};

QString GLText(GLenum Name) {
    const auto* Text = reinterpret_cast<const char*>(glGetString(Name));
    return Text ? QString::fromUtf8(Text) : QString();
}

// The box holding both; an empty one adds nothing.
TFireScaler::TArea Joined(const TFireScaler::TArea& A, const TFireScaler::TArea& B) {
    if (B.Empty())
        return A;
    if (A.Empty())
        return B;
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
            std::max(A.Bottom, B.Bottom)};
}

// The texture's rows that the CPU path samples, converted alone: the rest
// never shows.
void ConvertFlameRows(const TFlame2D& Flame, std::uint32_t* Image, std::int32_t Width,
                      std::int32_t Height, const std::vector<std::int32_t>& Rows) {
    for (const std::int32_t I : Rows)
        ConvertFlameRow(Flame, Image, Width, Height, I);
}

} // namespace

TFireView::TFireView(TOpenGLControl& Control, TFlame2D& Flame, TLivingFire& Life, QObject* Parent)
    : QObject(Parent), FControl(Control), FFlame(Flame), FLife(Life) {}

TFireView::~TFireView() = default;

void TFireView::GLPaint(QObject* Sender) {
    if (FControl.Presentation() == TOpenGLControl::TPresentation::Raster) {
        RasterPaint(Sender);
        return;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glCullFace(GL_FRONT);
    glEnable(GL_CULL_FACE);
    AdvanceFrame(static_cast<float>(FControl.FrameTimeMs()) / 1000.0f);
    DrawFire();
    DrawSparks();
    FControl.SwapBuffers();
    emit Presented();
}

void TFireView::RasterPaint(QObject*) {
    // Nothing to paint into: the frame is skipped as a failed context skips it.
    const QSize Size = FControl.RasterSize();
    if (!Size.isValid())
        return;
    // Before the frame's conversion, which takes from it the rows to convert.
    FScaler.Resize(Size.width(), Size.height());
    AdvanceFrame(static_cast<float>(FControl.FrameTimeMs()) / 1000.0f);
    TFireScaler::TArea Changed = FScaler.Changed(FPixels.get());
    // Where sparks were, the fire shows again; where they are, they go over it.
    const TFireScaler::TArea Sparks = SparksArea(FScaler.Width(), FScaler.Height());
    Changed = Joined(Joined(Changed, FSparksShown), Sparks);
    QRect Area(QPoint(Changed.Left, Changed.Top), QPoint(Changed.Right - 1, Changed.Bottom - 1));
    QImage* Image = FControl.RasterImage(Area);
    if (!Image)
        return;
    if (Image->size() != Size) {
        // Not the size planned for: all of it is drawn, at its own size.
        FScaler.Resize(Image->width(), Image->height());
        ConvertFlameRows(FFlame, FPixels.get(), FPixelsWidth, FPixelsHeight, FScaler.RowsRead());
        FScaler.Changed(FPixels.get());
    }
    if (FScaler.Width() > 0 && FScaler.Height() > 0) {
        auto* Target = reinterpret_cast<std::uint32_t*>(Image->bits());
        FScaler.Scale(FPixels.get(), Target, Image->bytesPerLine() / 4,
                      {Area.left(), Area.top(), Area.right() + 1, Area.bottom() + 1});
        PaintSparks(FLife.Sparks(), SparkPalette(), Target, FScaler.Width(), FScaler.Height(),
                    Image->bytesPerLine() / 4, SparkPixels());
        FSparksShown =
            Image->size() == Size ? Sparks : SparksArea(FScaler.Width(), FScaler.Height());
    }
    FControl.SwapBuffers();
    emit Presented();
}

void TFireView::GLResize(QObject*) {
    // The viewport follows the control by itself and the quad spans it.
}

void TFireView::AdvanceFrame(float Seconds) {
    if (FLead) {
        const std::int32_t Width = FFlame.FlameWidth();
        FFlame.Follow(*FLead);
        // A new width clears the field: its kindling is no flare-up.
        if (FFlame.FlameWidth() != Width)
            FLife.FieldCleared();
        if (FLife.SparksOn() != FLeadLife->SparksOn())
            FLife.SetSparks(FLeadLife->SparksOn());
    }
    FFlame.Advance(Seconds);
    FLife.Frame(FFlame, Seconds);
    UpdateTexture();
    emit Advanced(Seconds);
}

void TFireView::UpdateTexture() {
    if (!FPixels)
        AllocTexture(256, 256);
    if (FControl.Presentation() == TOpenGLControl::TPresentation::Raster) {
        ConvertFlameRows(FFlame, FPixels.get(), FPixelsWidth, FPixelsHeight, FScaler.RowsRead());
        return;
    }
    ConvertFlameToImage(FFlame, FPixels.get(), FPixelsWidth, FPixelsHeight);
    UploadTexture(FTextureId, FPixelsWidth, FPixelsHeight, FPixels.get());
}

void TFireView::AllocTexture(std::int32_t Width, std::int32_t Height) {
    FPixelsWidth = Width;
    FPixelsHeight = Height;
    FPixels = std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(Width) *
                                                              static_cast<std::size_t>(Height));
    if (FControl.Presentation() == TOpenGLControl::TPresentation::OpenGL)
        FTextureId = CreateTexture(Width, Height, FPixels.get());
}

std::uint32_t TFireView::CreateTexture(std::int32_t Width, std::int32_t Height, const void*) {
    GLuint Name = 0;
    glGenTextures(1, &Name);
    glBindTexture(GL_TEXTURE_2D, Name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // The buffer is still uninitialised here and the same frame uploads all
    // of it, so the storage is created without data.
    glTexImage2D(GL_TEXTURE_2D, 0, 4, Width, Height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    return Name;
}

void TFireView::UploadTexture(std::uint32_t Texture, std::int32_t Width, std::int32_t Height,
                              const void* Pixels) {
    glBindTexture(GL_TEXTURE_2D, Texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_BYTE, Pixels);
}

void TFireView::DrawFire() {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, FTextureId);
    SetBlending(true);
    glBegin(GL_QUADS);
    for (const TCorner& C : Quad) {
        glTexCoord2f(C.S, C.T);
        glVertex3f(C.X, C.Y, C.Z);
    }
    glEnd();
}

void TFireView::DrawSparks() {
    if (FLife.Sparks().Alive().empty())
        return;
    const auto& Palette = SparkPalette();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    // Light adds to light: a spark brightens whatever burns behind it.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glPointSize(static_cast<GLfloat>(SparkPixels()));
    glBegin(GL_POINTS);
    for (const TSparks::TSpark& Spark : FLife.Sparks().Alive()) {
        const std::uint32_t Colour =
            Palette[static_cast<std::size_t>(std::clamp(Spark.Heat, 0, TFlame2D::MaxHeat))];
        glColor3ub(static_cast<GLubyte>(Colour >> 16), static_cast<GLubyte>(Colour >> 8),
                   static_cast<GLubyte>(Colour));
        glVertex3f(2.0f * Spark.X - 1.0f, 2.0f * Spark.Y - 1.0f, -1.0f);
    }
    glEnd();
    glColor3ub(255, 255, 255);
}

const std::array<std::uint32_t, TFlame2D::MaxHeat + 1>& TFireView::SparkPalette() {
    // The palette follows from its key colours alone.
    if (!FSparkPaletteMade || FSparkPaletteKeys != FFlame.KeyColors()) {
        FSparkPalette = OpaquePalette(FFlame);
        FSparkPaletteKeys = FFlame.KeyColors();
        FSparkPaletteMade = true;
    }
    return FSparkPalette;
}

std::int32_t TFireView::SparkPixels() const {
    return std::max(2, static_cast<std::int32_t>(std::lround(3.0 * FControl.devicePixelRatio())));
}

TFireScaler::TArea TFireView::SparksArea(std::int32_t Width, std::int32_t Height) const {
    TFireScaler::TArea Area;
    const std::int32_t Pixels = SparkPixels();
    for (const TSparks::TSpark& Spark : FLife.Sparks().Alive()) {
        const TSparkSpot Spot = SparkSpot(Spark, Width, Height, Pixels);
        Area = Joined(Area,
                      {std::max(Spot.Left, 0), std::max(Spot.Top, 0),
                       std::min(Spot.Left + Pixels, Width), std::min(Spot.Top + Pixels, Height)});
    }
    return Area;
}

void TFireView::SetBlending(bool Enabled) {
    if (Enabled) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

void TFireView::FreePixels() {
    FPixels.reset();
}

QString TFireView::GetGLInfo() {
    if (!FGLInfo.isEmpty())
        return FGLInfo;
    QString Vendor, Renderer, Version;
    // The view's own context where it has one, so the strings describe the
    // driver that draws the fire; otherwise the driver's answer on its own.
    if (FControl.MakeCurrent()) {
        Vendor = GLText(GL_VENDOR);
        Renderer = GLText(GL_RENDERER);
        Version = GLText(GL_VERSION);
    } else if (const TOpenGLControl::TDriver& Driver = TOpenGLControl::Driver(); Driver.Usable) {
        Vendor = Driver.Vendor;
        Renderer = Driver.Renderer;
        Version = Driver.Version;
    } else {
        Vendor = tr("none");
        Renderer = tr("no OpenGL; the fire is drawn by the CPU");
        Version = tr("not available");
    }
    // One text a line, so that no translator meets the line breaks.
    FGLInfo = tr("Vendor: %1").arg(Vendor) + QStringLiteral("\r\n") +
              tr("Video: %1").arg(Renderer) + QStringLiteral("\r\n") +
              tr("OpenGL: %1").arg(Version);
    return FGLInfo;
}
