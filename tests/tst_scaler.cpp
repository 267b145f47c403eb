// The CPU scaler against the picture linear filtering makes, worked out in
// double precision from the same texture.
#include "CountedAllocations.h"
#include "FireScaler.h"

#include <QFile>
#include <QSet>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>
#include <random>
#include <vector>

namespace {

// The test texture is Side texels square, and the picture shows its rows from 0 up to TopT of its
// height. 0.7 of 256 is 179.2, and sampling at centres takes off half a texel, so positions stay
// below 178.7 and the highest row blended in is 179.
constexpr int Side = 256;
constexpr float TopT = 0.7f;
// Weights in 1/256 and 16-bit products: two levels at most, against the
// four that OpenGL's own filtering is allowed.
constexpr int Precision = 2;

using TKernels = TFireScaler::TKernels;
constexpr TKernels AllKernels[] = {TKernels::Avx512, TKernels::Avx2, TKernels::Plain};

// Plain leaves the switch instead of returning inside it, so a value outside the enumeration also
// gets a name and the function cannot end without a return.
const char* KernelName(TKernels Kernels) {
    switch (Kernels) {
    case TKernels::Avx512:
        return "avx512";
    case TKernels::Avx2:
        return "avx2";
    case TKernels::Plain:
        break;
    }
    return "plain";
}

// Whether /proc/cpuinfo lists the kernel's instructions: where it does, a
// skipped row is a scaler that stopped choosing them, not a processor
// without them.
bool CpuListsKernels(TKernels Kernels) {
    // Read once, on the first call, and kept for the rows that follow. If the file cannot be
    // opened or has no such line the set stays empty, so the vector kernels count as not listed
    // and their rows are skipped, not failed.
    static const QSet<QByteArray> Flags = [] {
        QSet<QByteArray> Result;
        QFile Info("/proc/cpuinfo");
        // Files under /proc report a size of 0, so the text is taken with readAll rather than by a
        // loop that asks for the end of the file.
        if (Info.open(QIODevice::ReadOnly))
            for (const QByteArray& Line : Info.readAll().split('\n'))
                if (Line.startsWith("flags")) {
                    // The part after the colon starts with a blank, so the split yields an empty
                    // first entry. It does no harm, since no lookup asks for an empty name.
                    for (const QByteArray& Flag : Line.mid(Line.indexOf(':') + 1).split(' '))
                        Result.insert(Flag.trimmed());
                    // The first such line is enough: each logical processor repeats it.
                    break;
                }
        return Result;
    }();
    switch (Kernels) {
    case TKernels::Avx512:
        // Both are needed, because the 16-bit integer operations on 512-bit vectors come with BW
        // and not with F.
        return Flags.contains("avx512f") && Flags.contains("avx512bw");
    case TKernels::Avx2:
        return Flags.contains("avx2");
    case TKernels::Plain:
        break;
    }
    // Plain code needs no special instructions, so a scaler that refuses it fails the test instead
    // of skipping it.
    return true;
}

// The standard fixes the sequence mt19937 gives for a seed, so a failing row can be repeated with
// the same texels. Alpha is random too, being the top byte of each value.
std::vector<std::uint32_t> RandomTexture(unsigned Seed) {
    std::mt19937 Random(Seed);
    std::vector<std::uint32_t> Texture(Side * Side);
    for (auto& C : Texture)
        C = static_cast<std::uint32_t>(Random());
    return Texture;
}

// Linear filtering with both directions repeating, weighed by alpha over black.
std::uint32_t Expected(const std::vector<std::uint32_t>& Texture, int X, int Y, int W, int H) {
    // Pixel centres are mapped to texel centres, hence the two halves. At X = 0 and W = 798, U is
    // 0.160 - 0.5 = -0.340: U0 is -1 and Fu 0.660, so the pixel is 0.340 of column 255, by
    // wrapping, and 0.660 of column 0.
    const double U = (X + 0.5) / W * Side - 0.5;
    // The picture runs top down and the texture bottom up, so Y is turned round. The bottom row of
    // 631 gives V = 0.142 - 0.5 = -0.358 and so blends row 255 with row 0.
    const double V = double(TopT) * (H - 1 - Y + 0.5) / H * Side - 0.5;
    // A plain cast would turn -0.34 into 0 and leave a negative weight; floor keeps both fractions
    // from 0 up to, but not including, 1.
    const int U0 = int(std::floor(U)), V0 = int(std::floor(V));
    const double Fu = U - U0, Fv = V - V0;
    auto Channel = [&](int Shift) {
        auto T = [&](int Uc, int Vc) {
            // In C++ the remainder of a negative number is negative: -1 % 256 is -1, and adding
            // Side before the second remainder makes it 255. 256 becomes 0.
            Uc = (Uc % Side + Side) % Side;
            Vc = (Vc % Side + Side) % Side;
            return double((Texture[std::size_t(Vc * Side + Uc)] >> Shift) & 0xFF);
        };
        return (T(U0, V0) * (1 - Fu) + T(U0 + 1, V0) * Fu) * (1 - Fv) +
               (T(U0, V0 + 1) * (1 - Fu) + T(U0 + 1, V0 + 1) * Fu) * Fv;
    };
    // Alpha and colour are each filtered first and multiplied afterwards. Halfway between opaque
    // white and transparent black this gives 127.5 * 0.5, rounded to 64; weighing each texel
    // before filtering would give 128.
    const double A = Channel(24) / 255.0;
    std::uint32_t Out = 0xFF000000u;
    // A filtered channel times an alpha of at most 1 stays within 0 to 255, so the rounded value
    // fits its byte and can be put in with a plain OR.
    for (int Shift : {16, 8, 0})
        Out |= std::uint32_t(std::lround(Channel(Shift) * A)) << Shift;
    return Out;
}

// Returns the largest difference in any colour channel of any pixel, in levels of 0 to 255. Stride
// counts pixels, not bytes, and the padding beyond W is not looked at.
int WorstDifference(const std::vector<std::uint32_t>& Texture,
                    const std::vector<std::uint32_t>& Picture, int W, int H, int Stride) {
    int Worst = 0;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const std::uint32_t Got = Picture[std::size_t(Y * Stride + X)];
            const std::uint32_t Want = Expected(Texture, X, Y, W, H);
            // The target must be opaque throughout. The answer 255 exceeds any tolerance used
            // here, so a pixel left at the filler 0x12345678, whose top byte is 0x12, fails at
            // once.
            if (Got >> 24 != 0xFF)
                return 255;
            for (int Shift : {16, 8, 0})
                Worst = std::max(
                    Worst, std::abs(int((Got >> Shift) & 0xFF) - int((Want >> Shift) & 0xFF)));
        }
    return Worst;
}

} // namespace

namespace {

// Keeps an allocation the compiler could otherwise leave out.
void Escape(void* P) {
    // The empty assembly takes the pointer as input and declares that it touches memory, so the
    // compiler must assume the block is used. Without it, a matching new and delete may lawfully
    // be removed, and the counter would have nothing to see.
    asm volatile("" : : "r"(P) : "memory");
}

// An alignment above the default of operator new makes a plain new expression choose the overloads
// that take std::align_val_t, which are separate functions to count.
struct alignas(256) TWide {
    char Bytes[256];
};

// Allocations of every kind, each made and freed once.
const std::pair<const char*, void (*)()> AllocationKinds[] = {
    {"new",
     [] {
         auto* P = new int(1);
         Escape(P);
         delete P;
     }},
    {"new[]",
     [] {
         auto* P = new int[5];
         Escape(P);
         delete[] P;
     }},
    {"nothrow new",
     [] {
         auto* P = new (std::nothrow) int(1);
         Escape(P);
         delete P;
     }},
    {"nothrow new[]",
     [] {
         auto* P = new (std::nothrow) int[5];
         Escape(P);
         delete[] P;
     }},
    {"aligned new",
     [] {
         auto* P = new TWide;
         Escape(P);
         delete P;
     }},
    {"aligned new[]",
     [] {
         auto* P = new TWide[3];
         Escape(P);
         delete[] P;
     }},
    {"aligned nothrow new",
     [] {
         auto* P = new (std::nothrow) TWide;
         Escape(P);
         delete P;
     }},
    {"operator new, aligned",
     [] {
         // Called directly, with the alignment as an argument. The release must name the same
         // alignment, or the behaviour is undefined.
         void* P = ::operator new(100, std::align_val_t(4096));
         Escape(P);
         ::operator delete(P, std::align_val_t(4096));
     }},
    {"malloc",
     [] {
         void* P = std::malloc(10);
         Escape(P);
         std::free(P);
     }},
    {"calloc",
     [] {
         void* P = std::calloc(3, 10);
         Escape(P);
         std::free(P);
     }},
    {"realloc",
     [] {
         // With a null pointer realloc acts as malloc, so this makes a new block without needing
         // an earlier one.
         void* P = std::realloc(nullptr, 10);
         Escape(P);
         std::free(P);
     }},
    {"aligned_alloc",
     [] {
         // The size is a multiple of the alignment, as C11 asked of this function.
         void* P = std::aligned_alloc(64, 128);
         Escape(P);
         std::free(P);
     }},
    {"posix_memalign",
     [] {
         void* P = nullptr;
         // Failure is told by the returned value. P then still holds null, which free accepts.
         if (posix_memalign(&P, 64, 128) == 0)
             Escape(P);
         std::free(P);
     }},
    {"memalign",
     [] {
         void* P = memalign(64, 128);
         Escape(P);
         std::free(P);
     }},
    {"vector",
     [] {
         // Nothing is released by hand here: the vector frees its block when the lambda ends,
         // after Escape has seen it.
         std::vector<std::uint16_t> V(1000);
         Escape(V.data());
     }},
    {"make_unique_for_overwrite[]",
     [] {
         auto P = std::make_unique_for_overwrite<std::uint32_t[]>(1000);
         Escape(P.get());
     }},
};

} // namespace

// Qt Test calls each _data slot first and then runs the slot of the same name once per row. Each
// test builds its own scaler, so no frame remembered by one row reaches the next.
class TestScaler : public QObject {
    Q_OBJECT

private slots:
    void matchesLinearFiltering_data();
    void matchesLinearFiltering();
    void readsOnlyTheRowsThatShow_data();
    void readsOnlyTheRowsThatShow();
    void redrawsOnlyWhatChanged_data();
    void redrawsOnlyWhatChanged();
    void forgottenOrPartFramesRedrawAll();
    void counterSeesEveryAllocation_data();
    void counterSeesEveryAllocation();
    void framesAllocateNothing();
};

void TestScaler::matchesLinearFiltering_data() {
    QTest::addColumn<QSize>("Size");
    // Pixels a target row is padded by, as window systems pad theirs; 0
    // gives rows that all start on a 32-byte boundary.
    QTest::addColumn<int>("Padding");
    QTest::addColumn<int>("Kernels");
    // Padding decides how the rows are aligned. 1280 pixels are 5120 bytes, a multiple of 32, so
    // with padding 0 each row starts aligned if the first does; with padding 5 a row takes 5140
    // bytes and the second starts 20 bytes past a boundary.
    const struct {
        const char* Name;
        QSize Size;
        int Padding;
    } Rows[] = {
        {"window", {798, 631}, 5},
        {"full screen", {1280, 1024}, 5},
        {"full screen, aligned rows", {1280, 1024}, 0},
        {"texel for texel", {256, 179}, 5},
        {"shrunk, odd", {37, 13}, 5},
        {"one pixel", {1, 1}, 5},
        {"wide strip", {2001, 2}, 5},
        {"4K strip, aligned rows", {3840, 5}, 0},
        {"tall strip", {3, 1500}, 5},
    };
    // Nine sizes for each of three kernels make 27 rows, named like "window, avx2".
    for (const TKernels Kernels : AllKernels)
        for (const auto& Row : Rows)
            QTest::addRow("%s, %s", Row.Name, KernelName(Kernels))
                << Row.Size << Row.Padding << int(Kernels);
}

void TestScaler::matchesLinearFiltering() {
    QFETCH(QSize, Size);
    QFETCH(int, Padding);
    QFETCH(int, Kernels);
    TFireScaler Scaler(Side, Side, TopT);
    Scaler.SetKernels(TKernels(Kernels));
    // The scaler may settle on other kernels than those asked for, so its answer is read back.
    // Going on regardless would test one kernel under another's name.
    if (Scaler.Kernels() != TKernels(Kernels)) {
        QVERIFY2(!CpuListsKernels(TKernels(Kernels)),
                 "the processor has these instructions, yet the scaler did not take them");
        QSKIP("This processor lacks these instructions.");
    }
    // The seed depends on the size alone, so the rows of one size compare the kernels and paddings
    // on the same texels.
    const auto Texture = RandomTexture(unsigned(Size.width() * 7919 + Size.height()));
    Scaler.Resize(Size.width(), Size.height());
    // The padding must stay untouched.
    const int Stride = Size.width() + Padding;
    const std::size_t Count = std::size_t(Stride) * std::size_t(Size.height());
    // The eight spare pixels leave room for moving the start to a 32-byte boundary. The data is at
    // least 4-byte aligned, so the loop below moves it by seven pixels at most.
    std::vector<std::uint32_t> Buffer(Count + 8, 0x12345678u);
    std::uint32_t* Picture = Buffer.data();
    while (reinterpret_cast<std::uintptr_t>(Picture) % 32)
        ++Picture;
    Scaler.Scale(Texture.data(), Picture, Stride);
    // Copied out because the second frame below is drawn over the same target.
    const std::vector<std::uint32_t> First(Picture, Picture + Count);
    const int Worst = WorstDifference(Texture, First, Size.width(), Size.height(), Stride);
    QVERIFY2(Worst <= Precision, qPrintable(QString("off by %1").arg(Worst)));
    for (int Y = 0; Y < Size.height(); ++Y)
        for (int X = Size.width(); X < Stride; ++X)
            QCOMPARE(First[std::size_t(Y * Stride + X)], 0x12345678u);
    // The wider vectors only do the narrower ones' work faster.
    if (TKernels(Kernels) == TKernels::Avx512) {
        // Both kernels could pass the tolerance and still differ from each other, so they are
        // compared bit for bit, padding included. This target is not moved to a boundary, so the
        // result must not depend on alignment either.
        TFireScaler Narrower(Side, Side, TopT);
        Narrower.SetKernels(TKernels::Avx2);
        Narrower.Resize(Size.width(), Size.height());
        std::vector<std::uint32_t> Theirs(Count + 8, 0x12345678u);
        Narrower.Scale(Texture.data(), Theirs.data(), Stride);
        QVERIFY(std::equal(First.begin(), First.end(), Theirs.begin()));
    }

    // A second frame of another texture at the same size reuses nothing stale.
    const auto Other = RandomTexture(99);
    Scaler.Scale(Other.data(), Picture, Stride);
    const std::vector<std::uint32_t> Second(Picture, Picture + Count);
    QVERIFY(WorstDifference(Other, Second, Size.width(), Size.height(), Stride) <= Precision);
}

// The heights change which rows are needed. At 2000 neighbouring pixel rows share texture rows; at
// 7 they lie 25.6 apart, the lowest at 12.3, so most rows are passed over and row 255 is not
// reached. It comes in when 89.6 / H falls below 0.5, from 180 rows up.
void TestScaler::readsOnlyTheRowsThatShow_data() {
    QTest::addColumn<QSize>("Size");
    QTest::newRow("tall") << QSize(64, 2000);
    QTest::newRow("window") << QSize(798, 631);
    QTest::newRow("short") << QSize(64, 7);
}

void TestScaler::readsOnlyTheRowsThatShow() {
    QFETCH(QSize, Size);
    TFireScaler Scaler(Side, Side, TopT);
    Scaler.Resize(Size.width(), Size.height());
    const auto& Rows = Scaler.RowsRead();
    QVERIFY(!Rows.empty());
    // The order matters below as well: binary_search needs a sorted list.
    QVERIFY(std::is_sorted(Rows.begin(), Rows.end()));
    // The texture's rows 180 to 254 hold the field's rows 1 to 75, which
    // never show; row 255 wraps into the bottom edge.
    for (std::int32_t Row : Rows)
        QVERIFY2(Row < 180 || Row == 255, qPrintable(QString::number(Row)));

    // Rows not listed may hold anything: the picture stays the same.
    auto Texture = RandomTexture(5);
    std::vector<std::uint32_t> Clean(std::size_t(Size.width() * Size.height()));
    Scaler.Scale(Texture.data(), Clean.data(), Size.width());
    // Overwrites the unlisted rows with opaque white. If the scaler read a row it had not listed,
    // the second picture would come out different.
    for (int V = 0; V < Side; ++V)
        if (!std::binary_search(Rows.begin(), Rows.end(), V))
            std::fill_n(Texture.begin() + V * Side, Side, 0xFFFFFFFFu);
    std::vector<std::uint32_t> Poisoned(Clean.size());
    Scaler.Scale(Texture.data(), Poisoned.data(), Size.width());
    QVERIFY(Poisoned == Clean);
}

namespace {

// Texture rows 0 to Lit random, the rows above one colour: the fire's
// field, hot at the bottom, seen bottom row first. Lit -1: all dark. The
// lit rows are random only in the Width texels about the middle.
std::vector<std::uint32_t> LitTexture(int Lit, std::uint32_t Dark, unsigned Seed,
                                      int Width = Side) {
    auto Texture = RandomTexture(Seed);
    // Doubling keeps the middle of an even width in whole numbers. With Width 100, |2U - 255| is
    // at most 100 for U from 78 to 177, which is 100 columns; with Width 256 every column is lit.
    // The random texture is made in full first, so one seed gives the same lit texels whatever the
    // height and width.
    for (int V = 0; V < Side; ++V)
        for (int U = 0; U < Side; ++U)
            if (V > Lit || std::abs(2 * U + 1 - Side) > Width)
                Texture[std::size_t(V * Side + U)] = Dark;
    return Texture;
}

} // namespace

void TestScaler::redrawsOnlyWhatChanged_data() {
    QTest::addColumn<QSize>("Size");
    QTest::addColumn<int>("Kernels");
    // The texture the target holds, then the next one: lit rows and lit
    // columns, the dark texels' colour, a seed; then one texel set apart,
    // where Texel is not 0.
    QTest::addColumn<QSize>("LitBefore");
    // A QSize serves as a pair here: its width is the number of lit columns and its height the
    // last lit row, so 60 lights the 61 rows 0 to 60.
    QTest::addColumn<QSize>("LitAfter");
    QTest::addColumn<std::uint32_t>("DarkBefore");
    QTest::addColumn<std::uint32_t>("DarkAfter");
    QTest::addColumn<unsigned>("SeedAfter");
    QTest::addColumn<QPoint>("TexelAt");
    QTest::addColumn<std::uint32_t>("Texel");
    // Whether the top target rows, and both sides, must be left as they were.
    QTest::addColumn<bool>("TopKept");
    QTest::addColumn<bool>("SidesKept");
    // Black has alpha 0 and Blue is opaque, so dark areas are tried both with and without a colour
    // that shows.
    constexpr std::uint32_t Black = 0x00000000u, Blue = 0xFF000040u;
    constexpr std::uint32_t White = 0xFFFFFFFFu;
    // The first texture always uses seed 1, so SeedAfter 1 keeps the lit texels and 2 renews them.
    // False for TopKept or SidesKept asks nothing; it does not demand that those parts be redrawn.
    const struct {
        const char* Name;
        QSize LitBefore, LitAfter;
        std::uint32_t DarkBefore, DarkAfter;
        unsigned SeedAfter;
        QPoint TexelAt;
        std::uint32_t Texel;
        bool TopKept, SidesKept;
    } Cases[] = {
        {"flame sinks", {Side, 120}, {Side, 40}, Black, Black, 2, {}, 0, true, false},
        {"flame rises", {Side, 40}, {Side, 120}, Black, Black, 2, {}, 0, true, false},
        {"same height, new heat", {Side, 60}, {Side, 60}, Black, Black, 2, {}, 0, true, false},
        {"nothing changes", {Side, 60}, {Side, 60}, Black, Black, 1, {}, 0, true, false},
        {"opaque dark colour", {Side, 60}, {Side, 30}, Blue, Blue, 2, {}, 0, true, false},
        {"dark colour changes", {Side, 60}, {Side, 60}, Blue, Black, 1, {}, 0, false, false},
        {"one spark high up",
         {Side, 60},
         {Side, 60},
         Black,
         Black,
         1,
         {3, 170},
         White,
         false,
         false},
        {"one texel of the flame changes",
         {Side, 60},
         {Side, 60},
         Black,
         Black,
         1,
         {128, 30},
         White,
         true,
         true},
        {"spark in the wrapped row",
         {Side, 60},
         {Side, 60},
         Black,
         Black,
         1,
         {200, 255},
         White,
         true,
         false},
        {"one row lit", {Side, 0}, {Side, 0}, Black, Black, 1, {}, 0, true, false},
        {"burnt out", {Side, -1}, {Side, -1}, Black, Black, 1, {}, 0, true, true},
        {"burnt out, another colour", {Side, -1}, {Side, -1}, Black, Blue, 1, {}, 0, false, false},
        {"narrow flame sinks", {100, 120}, {100, 40}, Black, Black, 2, {}, 0, true, true},
        {"flame narrows", {200, 60}, {60, 60}, Black, Black, 2, {}, 0, true, true},
        {"flame widens", {60, 60}, {200, 60}, Black, Black, 2, {}, 0, true, true},
        {"narrow, opaque dark colour", {100, 60}, {90, 60}, Blue, Blue, 2, {}, 0, true, true},
        {"narrow, spark at the edge",
         {100, 60},
         {100, 60},
         Black,
         Black,
         2,
         {0, 30},
         White,
         true,
         false},
        {"narrow, dark colour changes", {100, 60}, {100, 60}, Blue, Black, 2, {}, 0, false, false},
    };
    const struct {
        const char* Name;
        QSize Size;
    } Sizes[] = {{"window", {798, 631}},
                 {"full HD", {1920, 1080}},
                 {"short", {64, 7}},
                 {"narrow", {200, 300}}};
    for (const TKernels Kernels : AllKernels)
        for (const auto& S : Sizes)
            for (const auto& C : Cases)
                QTest::addRow("%s, %s, %s", C.Name, S.Name, KernelName(Kernels))
                    << S.Size << int(Kernels) << C.LitBefore << C.LitAfter << C.DarkBefore
                    << C.DarkAfter << C.SeedAfter << C.TexelAt << C.Texel << C.TopKept
                    << C.SidesKept;
}

// What the target holds after a frame of what changed is, bit for bit,
// what a whole frame of the new texture gives.
void TestScaler::redrawsOnlyWhatChanged() {
    QFETCH(QSize, Size);
    QFETCH(int, Kernels);
    QFETCH(QSize, LitBefore);
    QFETCH(QSize, LitAfter);
    QFETCH(std::uint32_t, DarkBefore);
    QFETCH(std::uint32_t, DarkAfter);
    QFETCH(unsigned, SeedAfter);
    QFETCH(QPoint, TexelAt);
    QFETCH(std::uint32_t, Texel);
    QFETCH(bool, TopKept);
    QFETCH(bool, SidesKept);
    TFireScaler Scaler(Side, Side, TopT);
    Scaler.SetKernels(TKernels(Kernels));
    if (Scaler.Kernels() != TKernels(Kernels)) {
        QVERIFY2(!CpuListsKernels(TKernels(Kernels)),
                 "the processor has these instructions, yet the scaler did not take them");
        QSKIP("This processor lacks these instructions.");
    }
    Scaler.Resize(Size.width(), Size.height());
    // Three pixels of padding hold the same filler in both targets, so a write past the row's end
    // shows in the comparison of whole rows.
    const int Stride = Size.width() + 3;
    const std::size_t Count = std::size_t(Stride) * std::size_t(Size.height());
    const auto Before = LitTexture(LitBefore.height(), DarkBefore, 1, LitBefore.width());
    auto After = LitTexture(LitAfter.height(), DarkAfter, SeedAfter, LitAfter.width());
    if (Texel)
        After[std::size_t(TexelAt.y() * Side + TexelAt.x())] = Texel;

    std::vector<std::uint32_t> Target(Count, 0x12345678u);
    // The order matters: this full frame gives the scaler a picture to compare with, Changed then
    // measures the new texture against it, and the last call draws just that area over the old
    // picture.
    Scaler.Scale(Before.data(), Target.data(), Stride);
    const TFireScaler::TArea Area = Scaler.Changed(After.data());
    QVERIFY(Area.Left >= 0 && Area.Top >= 0);
    // Right and Bottom lie one past the last pixel, so they may equal the size.
    QVERIFY(Area.Right <= Size.width() && Area.Bottom <= Size.height());
    Scaler.Scale(After.data(), Target.data(), Stride, Area);

    // A scaler with no earlier frame gives the reference. The local Expected hides the function of
    // that name: what counts here is equality with a whole frame, while closeness to true
    // filtering is checked in matchesLinearFiltering.
    TFireScaler Whole(Side, Side, TopT);
    Whole.SetKernels(TKernels(Kernels));
    Whole.Resize(Size.width(), Size.height());
    std::vector<std::uint32_t> Expected(Count, 0x12345678u);
    Whole.Scale(After.data(), Expected.data(), Stride);
    const QString Drawn = QString("%1,%2 to %3,%4 redrawn")
                              .arg(Area.Left)
                              .arg(Area.Top)
                              .arg(Area.Right)
                              .arg(Area.Bottom);
    for (int Y = 0; Y < Size.height(); ++Y)
        QVERIFY2(std::equal(Target.begin() + Y * Stride, Target.begin() + (Y + 1) * Stride,
                            Expected.begin() + Y * Stride),
                 qPrintable(QString("row %1 differs; ").arg(Y) + Drawn));
    // Not simply everything, every time.
    if (TopKept)
        QVERIFY2(Area.Empty() || Area.Top > 0, qPrintable(Drawn));
    // With columns 78 to 177 lit in a row of 798 pixels, just the pixels 242 to 555 blend in a lit
    // texel, so a margin is left on both sides. Both must be kept, not one alone.
    if (SidesKept)
        QVERIFY2(Area.Empty() || (Area.Left > 0 && Area.Right < Size.width()), qPrintable(Drawn));
    // A fire burnt out and staying so redraws nothing.
    if (LitBefore.height() < 0 && Before == After)
        QVERIFY(Area.Empty());
}

void TestScaler::forgottenOrPartFramesRedrawAll() {
    TFireScaler Scaler(Side, Side, TopT);
    Scaler.Resize(300, 200);
    // Every texel is 0 and the texture stays the same throughout, so a full redraw below can come
    // only from what the scaler remembers, not from a change in the picture.
    const auto Texture = LitTexture(-1, 0, 4);
    std::vector<std::uint32_t> Target(300 * 200);
    const auto IsAll = [](const TFireScaler::TArea& Area) {
        return Area.Left == 0 && Area.Top == 0 && Area.Right == 300 && Area.Bottom == 200;
    };
    // A new size, then a target that lost its picture.
    QVERIFY(IsAll(Scaler.Changed(Texture.data())));
    // A whole frame brings the target up to date, so the same texture must then report nothing to
    // draw.
    Scaler.Scale(Texture.data(), Target.data(), 300);
    QVERIFY(Scaler.Changed(Texture.data()).Empty());
    Scaler.Forget();
    QVERIFY(IsAll(Scaler.Changed(Texture.data())));
    // Less drawn than changed: the target's picture is unknown after.
    Scaler.Scale(Texture.data(), Target.data(), 300, {0, 150, 300, 200});
    QVERIFY(IsAll(Scaler.Changed(Texture.data())));
}

void TestScaler::counterSeesEveryAllocation_data() {
    QTest::addColumn<int>("Kind");
    for (int K = 0; K < int(std::size(AllocationKinds)); ++K)
        QTest::newRow(AllocationKinds[K].first) << K;
}

// The counter that says a frame allocates nothing can see an allocation.
void TestScaler::counterSeesEveryAllocation() {
    QFETCH(int, Kind);
#if defined(__SANITIZE_ADDRESS__)
    // Checked first, so that under AddressSanitizer missing hooks are reported as such and not as
    // an allocation that went unseen.
    QVERIFY(HooksInstalled);
#endif
    // Any rise will do, not exactly one, since one kind may pass through another, as operator new
    // commonly does through malloc.
    const long Before = Allocations;
    AllocationKinds[Kind].second();
    QVERIFY(Allocations > Before);
}

void TestScaler::framesAllocateNothing() {
    const auto Texture = RandomTexture(3);
    TFireScaler Scaler(Side, Side, TopT);
    std::vector<std::uint32_t> Picture(1280 * 1024);
    Scaler.Resize(800, 600);
    // The first frame at a size may allocate, so it is drawn before the count is taken.
    Scaler.Scale(Texture.data(), Picture.data(), 800);
    const long Before = Allocations;
    for (int Frame = 0; Frame < 3; ++Frame) {
        Scaler.Resize(800, 600);
        Scaler.Scale(Texture.data(), Picture.data(), 800);
        // The texture is the one just drawn, so this also covers the comparison and a frame with
        // nothing to redraw.
        Scaler.Scale(Texture.data(), Picture.data(), 800, Scaler.Changed(Texture.data()));
    }
    QCOMPARE(Allocations - Before, 0L);
    // A new size is worked out once, then frames at it allocate nothing.
    Scaler.Resize(1280, 1024);
    Scaler.Scale(Texture.data(), Picture.data(), 1280);
    // Taken anew after the first frame at this size, which leaves out what that frame and the
    // check above may have allocated.
    const long AfterResize = Allocations;
    Scaler.Resize(1280, 1024);
    Scaler.Scale(Texture.data(), Picture.data(), 1280);
    QCOMPARE(Allocations - AfterResize, 0L);
    // Shows that the frames counted were really drawn at the new size, since a scaler that did
    // nothing would allocate nothing too.
    QVERIFY(WorstDifference(Texture, Picture, 1280, 1024, 1280) <= Precision);
}

// No application object is made: the tests need neither a window nor an event loop.
QTEST_APPLESS_MAIN(TestScaler)
#include "tst_scaler.moc"
