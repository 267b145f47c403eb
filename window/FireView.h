#pragma once

#include "FireImage.h"
#include "FireScaler.h"
#include "FlameClasses.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class TLivingFire;
class TOpenGLControl;

// The fire view's drawing: one texture, refreshed and drawn as one quad per
// frame, or the same picture scaled by the CPU where OpenGL runs on the CPU
// anyway. It paints the control it is given and advances the flame by each
// frame's time, and its flare-ups' sparks over it.
class TFireView : public QObject {
    Q_OBJECT

public:
    // The part of the texture the quad shows, from its bottom up.
    static constexpr float TopT = FireTopT;

    TFireView(TOpenGLControl& Control, TFlame2D& Flame, TLivingFire& Life, QObject* Parent);
    ~TFireView() override;

    // The control's paint handler.
    void GLPaint(QObject* Sender);
    void GLResize(QObject* Sender);
    // The driver that draws the fire, as the About box shows it; asked once.
    QString GetGLInfo();

    // The flame's last picture, 256 by 256, and the texture it went to;
    // none before the first frame.
    const std::uint32_t* Pixels() const { return FPixels.get(); }
    std::int32_t PixelsWidth() const { return FPixelsWidth; }
    std::int32_t PixelsHeight() const { return FPixelsHeight; }
    std::uint32_t TextureId() const { return FTextureId; }
    void FreePixels();
    // Another monitor's view: its flame and sparks are set, each frame, as the lead ones are.
    void Follow(const TFlame2D& Lead, const TLivingFire& LeadLife) {
        FLead = &Lead;
        FLeadLife = &LeadLife;
    }

signals:
    // The flame moved on by a frame's time.
    void Advanced(float Seconds);
    // A frame is on the screen.
    void Presented();

private:
    void RasterPaint(QObject* Sender);
    void AdvanceFrame(float Seconds);
    void UpdateTexture();
    void AllocTexture(std::int32_t Width, std::int32_t Height);
    std::uint32_t CreateTexture(std::int32_t Width, std::int32_t Height, const void* Pixels);
    void UploadTexture(std::uint32_t Texture, std::int32_t Width, std::int32_t Height,
                       const void* Pixels);
    void DrawFire();
    void DrawSparks();
    // The sparks' colours: the palette as the view shows it, made again when the colour changes.
    const std::array<std::uint32_t, TFlame2D::MaxHeat + 1>& SparkPalette();
    // A spark's size on the screen: a few pixels whatever the view's size.
    std::int32_t SparkPixels() const;
    TFireScaler::TArea SparksArea(std::int32_t Width, std::int32_t Height) const;
    void SetBlending(bool Enabled);

    TOpenGLControl& FControl;
    TFlame2D& FFlame;
    TLivingFire& FLife;
    const TFlame2D* FLead = nullptr;
    const TLivingFire* FLeadLife = nullptr;
    std::array<std::uint32_t, TFlame2D::MaxHeat + 1> FSparkPalette{};
    std::array<std::uint32_t, 5> FSparkPaletteKeys{};
    bool FSparkPaletteMade = false;
    // Where the CPU path last painted sparks: the next frame paints the fire there again.
    TFireScaler::TArea FSparksShown;
    std::uint32_t FTextureId = 0;
    std::unique_ptr<std::uint32_t[]> FPixels;
    std::int32_t FPixelsWidth = 0;
    std::int32_t FPixelsHeight = 0;
    TFireScaler FScaler{256, 256, TopT};
    QString FGLInfo;
};
