#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// Draws the fire texture on the CPU exactly as OpenGL draws the textured
// quad: bilinear sampling at texel centres with both directions repeating,
// the rows from 0 up to TopT of the texture stretched over the target, each
// colour weighed by its sampled alpha over black. Source pixels are BGRA
// words stored bottom row first, as uploaded to the texture; target pixels
// are 0xFFRRGGBB words stored top row first.
class TFireScaler {
public:
    TFireScaler(std::int32_t SourceWidth, std::int32_t SourceHeight, float TopT);

    // Target pixels from Left to Right and from Top to Bottom, the last
    // column and row excluded.
    struct TArea {
        std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
        bool Empty() const { return Right <= Left || Bottom <= Top; }
        bool Holds(const TArea& Other) const {
            return Other.Empty() || (Left <= Other.Left && Top <= Other.Top &&
                                     Right >= Other.Right && Bottom >= Other.Bottom);
        }
    };

    // Works out the sampling for a target size; allocates only when the
    // size changes, so it can be called on every frame.
    void Resize(std::int32_t Width, std::int32_t Height);
    // Stride in pixels. Reads only the source rows that RowsRead lists.
    void Scale(const std::uint32_t* Source, std::uint32_t* Target, std::ptrdiff_t Stride);

    // Frames that rewrite only what changed: Changed tells which part of
    // the target can differ from what the last Scale left there, then Scale
    // of the same source with that part (or more) brings the target up to
    // date. The part is the box of target pixels that sample a texel which
    // differs from the one the target shows.
    TArea Changed(const std::uint32_t* Source);
    void Scale(const std::uint32_t* Source, std::uint32_t* Target, std::ptrdiff_t Stride,
               TArea Area);
    // The target no longer holds the last frame: the next frame changes all.
    void Forget();

    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    // Source rows that some target row samples, ascending.
    const std::vector<std::int32_t>& RowsRead() const { return FRowsRead; }

    // The kernels that run: the widest the processor has. Narrower ones
    // can be asked for, to check them on any machine; the two vector kinds
    // draw the same picture bit for bit.
    enum class TKernels { Plain, Avx2, Avx512 };
    TKernels Kernels() const { return FKernels; }
    // The widest the processor has, up to Widest.
    void SetKernels(TKernels Widest);

private:
    static TKernels Available(TKernels Widest);
    // Target rows Top to Bottom of the columns From to To, whole lines.
    void Blend(const std::uint32_t* Source, std::uint32_t* Target, std::ptrdiff_t Stride,
               std::int32_t Top, std::int32_t Bottom, std::int32_t From, std::int32_t To,
               bool Stream);
    std::int16_t* Stretched(std::int32_t Row);
    // Stretches the target columns From to To, whole blocks of eight.
    std::int16_t* Stretch(int Slot, std::int32_t Row, const std::uint32_t* Source,
                          std::int32_t From, std::int32_t To);

    std::int32_t FSourceWidth, FSourceHeight;
    float FTopT;
    std::int32_t FWidth = 0, FHeight = 0;
    // The target width rounded up to whole lines of sixteen pixels.
    std::int32_t FPaddedWidth = 0;
    TKernels FKernels;
    bool Vectorised() const { return FKernels != TKernels::Plain; }
    // Per target column: the left texel and the right one, and the right
    // one's weight in 1/256, times 128 and repeated for the four channels.
    std::vector<std::int32_t> FColumn0, FColumn1;
    std::vector<std::int16_t> FColumnWeight;
    // Where each block of eight samples at most seven neighbouring texels:
    // per block the first of them in the source row extended by a wrapped
    // texel at each end, per pixel its left texel's offset from there.
    bool FNearBlocks = false;
    std::vector<std::int32_t> FBlockBase, FBlockOffset;
    std::vector<std::uint32_t> FExtendedRow;
    // The plain kernels': the right texel's weight in 1/256, and the source
    // row spread to 16 bits a channel.
    std::vector<std::uint16_t> FPlainWeight;
    std::vector<std::uint64_t> FSourceRow;
    // Per target row: the lower texel row and the upper one's weight.
    std::vector<std::int32_t> FRow0, FRow1;
    std::vector<std::uint16_t> FRowWeight;
    std::vector<std::int32_t> FRowsRead;
    // The source rows read, as the target shows them, if it is known; and
    // the first and last source row Changed found different.
    std::vector<std::uint32_t> FShownSource;
    bool FShownKnown = false;
    std::int32_t FFoundRow0 = 0, FFoundRow1 = -1;
    TArea FFoundArea;
    // Two source rows stretched to the target width, kept while consecutive
    // target rows share them: blue, green, red and alpha of each pixel at
    // about 11.34 times its level, in the order the AVX2 kernels unpack
    // them; for the plain kernels, planes of each channel at 256 times its
    // value.
    // On cache lines: wide loads that straddle two cost twice as much.
    template <class T> struct TLineAllocator {
        using value_type = T;
        TLineAllocator() = default;
        template <class U> TLineAllocator(const TLineAllocator<U>&) {}
        T* allocate(std::size_t N) {
            return static_cast<T*>(::operator new(N * sizeof(T), std::align_val_t(64)));
        }
        void deallocate(T* P, std::size_t) { ::operator delete(P, std::align_val_t(64)); }
        bool operator==(const TLineAllocator&) const = default;
    };
    std::vector<std::int16_t, TLineAllocator<std::int16_t>> FSlots[2];
    std::int32_t FSlotRow[2] = {-1, -1};
};
