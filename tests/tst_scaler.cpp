// The CPU scaler against the picture linear filtering makes, worked out in
// double precision from the same texture.
#include "FireScaler.h"

#include <QTest>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace {

std::atomic<long> Allocations{0};

constexpr int Side = 256;
constexpr float TopT = 0.7f;
// Weights in 1/256 and 16-bit products: two levels at most, against the
// four that OpenGL's own filtering is allowed.
constexpr int Precision = 2;

std::vector<std::uint32_t> RandomTexture(unsigned Seed) {
    std::mt19937 Random(Seed);
    std::vector<std::uint32_t> Texture(Side * Side);
    for (auto& C : Texture)
        C = static_cast<std::uint32_t>(Random());
    return Texture;
}

// Linear filtering with both directions repeating, weighed by alpha over black.
std::uint32_t Expected(const std::vector<std::uint32_t>& Texture, int X, int Y, int W, int H) {
    const double U = (X + 0.5) / W * Side - 0.5;
    const double V = double(TopT) * (H - 1 - Y + 0.5) / H * Side - 0.5;
    const int U0 = int(std::floor(U)), V0 = int(std::floor(V));
    const double Fu = U - U0, Fv = V - V0;
    auto Channel = [&](int Shift) {
        auto T = [&](int Uc, int Vc) {
            Uc = (Uc % Side + Side) % Side;
            Vc = (Vc % Side + Side) % Side;
            return double((Texture[std::size_t(Vc * Side + Uc)] >> Shift) & 0xFF);
        };
        return (T(U0, V0) * (1 - Fu) + T(U0 + 1, V0) * Fu) * (1 - Fv) +
               (T(U0, V0 + 1) * (1 - Fu) + T(U0 + 1, V0 + 1) * Fu) * Fv;
    };
    const double A = Channel(24) / 255.0;
    std::uint32_t Out = 0xFF000000u;
    for (int Shift : {16, 8, 0})
        Out |= std::uint32_t(std::lround(Channel(Shift) * A)) << Shift;
    return Out;
}

int WorstDifference(const std::vector<std::uint32_t>& Texture,
                    const std::vector<std::uint32_t>& Picture, int W, int H, int Stride) {
    int Worst = 0;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const std::uint32_t Got = Picture[std::size_t(Y * Stride + X)];
            const std::uint32_t Want = Expected(Texture, X, Y, W, H);
            if (Got >> 24 != 0xFF)
                return 255;
            for (int Shift : {16, 8, 0})
                Worst = std::max(
                    Worst, std::abs(int((Got >> Shift) & 0xFF) - int((Want >> Shift) & 0xFF)));
        }
    return Worst;
}

} // namespace

void* operator new(std::size_t Size) {
    ++Allocations;
    if (void* P = std::malloc(Size ? Size : 1))
        return P;
    throw std::bad_alloc();
}
void operator delete(void* P) noexcept {
    std::free(P);
}
void operator delete(void* P, std::size_t) noexcept {
    std::free(P);
}

class TestScaler : public QObject {
    Q_OBJECT

private slots:
    void matchesLinearFiltering_data();
    void matchesLinearFiltering();
    void readsOnlyTheRowsThatShow_data();
    void readsOnlyTheRowsThatShow();
    void framesAllocateNothing();
};

void TestScaler::matchesLinearFiltering_data() {
    QTest::addColumn<QSize>("Size");
    QTest::newRow("window") << QSize(798, 631);
    QTest::newRow("full screen") << QSize(1280, 1024);
    QTest::newRow("texel for texel") << QSize(256, 179);
    QTest::newRow("shrunk, odd") << QSize(37, 13);
    QTest::newRow("one pixel") << QSize(1, 1);
    QTest::newRow("wide strip") << QSize(2001, 2);
    QTest::newRow("tall strip") << QSize(3, 1500);
}

void TestScaler::matchesLinearFiltering() {
    QFETCH(QSize, Size);
    const auto Texture = RandomTexture(unsigned(Size.width() * 7919 + Size.height()));
    TFireScaler Scaler(Side, Side, TopT);
    Scaler.Resize(Size.width(), Size.height());
    // A stride wider than the row, as window systems pad theirs; the padding
    // must stay untouched.
    const int Stride = Size.width() + 5;
    std::vector<std::uint32_t> Picture(std::size_t(Stride * Size.height()), 0x12345678u);
    Scaler.Scale(Texture.data(), Picture.data(), Stride);
    const int Worst = WorstDifference(Texture, Picture, Size.width(), Size.height(), Stride);
    QVERIFY2(Worst <= Precision, qPrintable(QString("off by %1").arg(Worst)));
    for (int Y = 0; Y < Size.height(); ++Y)
        for (int X = Size.width(); X < Stride; ++X)
            QCOMPARE(Picture[std::size_t(Y * Stride + X)], 0x12345678u);

    // A second frame of another texture at the same size reuses nothing stale.
    const auto Other = RandomTexture(99);
    Scaler.Scale(Other.data(), Picture.data(), Stride);
    QVERIFY(WorstDifference(Other, Picture, Size.width(), Size.height(), Stride) <= Precision);
}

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
    QVERIFY(std::is_sorted(Rows.begin(), Rows.end()));
    // The texture's rows 180 to 254 hold the field's rows 1 to 75, which
    // never show; row 255 wraps into the bottom edge.
    for (std::int32_t Row : Rows)
        QVERIFY2(Row < 180 || Row == 255, qPrintable(QString::number(Row)));

    // Rows not listed may hold anything: the picture stays the same.
    auto Texture = RandomTexture(5);
    std::vector<std::uint32_t> Clean(std::size_t(Size.width() * Size.height()));
    Scaler.Scale(Texture.data(), Clean.data(), Size.width());
    for (int V = 0; V < Side; ++V)
        if (!std::binary_search(Rows.begin(), Rows.end(), V))
            std::fill_n(Texture.begin() + V * Side, Side, 0xFFFFFFFFu);
    std::vector<std::uint32_t> Poisoned(Clean.size());
    Scaler.Scale(Texture.data(), Poisoned.data(), Size.width());
    QVERIFY(Poisoned == Clean);
}

void TestScaler::framesAllocateNothing() {
    const auto Texture = RandomTexture(3);
    TFireScaler Scaler(Side, Side, TopT);
    std::vector<std::uint32_t> Picture(1280 * 1024);
    Scaler.Resize(800, 600);
    Scaler.Scale(Texture.data(), Picture.data(), 800);
    const long Before = Allocations;
    for (int Frame = 0; Frame < 3; ++Frame) {
        Scaler.Resize(800, 600);
        Scaler.Scale(Texture.data(), Picture.data(), 800);
    }
    QCOMPARE(Allocations - Before, 0L);
    // A new size is worked out once, then frames at it allocate nothing.
    Scaler.Resize(1280, 1024);
    Scaler.Scale(Texture.data(), Picture.data(), 1280);
    const long AfterResize = Allocations;
    Scaler.Resize(1280, 1024);
    Scaler.Scale(Texture.data(), Picture.data(), 1280);
    QCOMPARE(Allocations - AfterResize, 0L);
    QVERIFY(WorstDifference(Texture, Picture, 1280, 1024, 1280) <= Precision);
}

QTEST_APPLESS_MAIN(TestScaler)
#include "tst_scaler.moc"
