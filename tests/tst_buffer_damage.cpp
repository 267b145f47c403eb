// What the background sends each frame as it cycles its buffers: the damage against the picture
// committed before, and the rows each reused buffer must have redrawn. Played against a model
// compositor that takes only the damaged pixels of each buffer it is given.
#include "BufferDamage.h"
#include "CountedAllocations.h"

#include <QTest>
#include <algorithm>
#include <cstdint>
#include <vector>

// Plays frames through the damage tracker and judges its two answers, the rows to redraw and the
// rectangles to report, by what they do to pixels. A model client redraws only the rows it is told
// to in the buffer it is given, and a model screen copies only the damaged rectangles out of that
// buffer, so whatever is left out shows up as a difference from the wanted picture. A frame goes
// through Compare, then Commit with the buffer's number, and only then are Redraw and Damage read.
// The data tables carry std::vector<int>, hence the metatype.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

constexpr std::int32_t Width = 16;
constexpr std::int32_t Rows = 20;
using TPicture = std::vector<std::uint32_t>;

// Left and Right are both included: {3, 0, 4} changes five pixels of row 3.
struct TChange {
    int Row, Left, Right;
};

// A client that draws as the background does, and a screen that keeps what was damaged.
struct TClient {
    // The buffers start out filled with a value the pictures here do not reach, so a row that
    // should have been drawn on first use and was not stays visible as a mismatch.
    explicit TClient(int Buffers, int Margin)
        : Damage(Width, Rows, Buffers, Margin), Shown(Width * Rows, 0), Screen(Shown),
          Held(std::size_t(Buffers), TPicture(Width * Rows, 0xDEADu)) {}

    // Sends Next in Buffer when it differs; the rows redrawn, or none when nothing was sent.
    int Send(const TPicture& Next, int Buffer) {
        // An unchanged picture ends here, before Commit, so the buffer does not count as shown and
        // keeps its old content.
        if (!Damage.Compare(Shown.data(), Next.data()))
            return 0;
        Damage.Commit(Buffer);
        int Redrawn = 0;
        // The runs belong to the buffer just committed: they make up for what changed while other
        // buffers were on show, so they can span more rows than this frame's damage.
        for (const auto Run : Damage.Redraw()) {
            std::copy_n(Next.begin() + Run.First * Width, Run.Count * Width,
                        Held[std::size_t(Buffer)].begin() + Run.First * Width);
            Redrawn += Run.Count;
        }
        // Copied from the buffer and not from Next, so that a stale pixel inside the damage
        // reaches the screen and is caught there.
        for (const auto Rect : Damage.Damage())
            for (int Y = Rect.Y; Y < Rect.Y + Rect.Height; ++Y)
                std::copy_n(Held[std::size_t(Buffer)].begin() + Y * Width + Rect.X, Rect.Width,
                            Screen.begin() + Y * Width + Rect.X);
        // Must come last: the next Compare measures against the picture that was really sent.
        Shown = Next;
        return Redrawn;
    }

    TBufferDamage Damage;
    // Declared before Screen, which is initialised as a copy of it.
    TPicture Shown;
    TPicture Screen;
    std::vector<TPicture> Held;
};

TPicture Changed(TPicture Picture, const std::vector<TChange>& Changes, std::uint32_t Colour) {
    // Adding instead of overwriting means that, with the small positive colours used here, a
    // touched pixel always differs from before, even where spans overlap or earlier frames changed
    // it too.
    for (const TChange C : Changes)
        for (int X = C.Left; X <= C.Right; ++X)
            Picture[std::size_t(C.Row * Width + X)] += Colour;
    return Picture;
}

} // namespace

class TestBufferDamage : public QObject {
    Q_OBJECT

private slots:
    void damageCoversTheChangesAndTheirMargin_data();
    void damageCoversTheChangesAndTheirMargin();
    void everyBufferShowsThePictureAndTheScreenKeepsUp_data();
    void everyBufferShowsThePictureAndTheScreenKeepsUp();
    void invalidatedFramesGoOutWhole();
    void framesAllocateNothing();
    void sizesOutOfRangeAreRefused();
};

void TestBufferDamage::damageCoversTheChangesAndTheirMargin_data() {
    QTest::addColumn<std::vector<int>>("Changes");
    QTest::addColumn<int>("Margin");
    // X, Y, width, height of each rectangle in turn.
    QTest::addColumn<std::vector<int>>("Rects");
    // Row 10, column 5 with a margin of 2 reaches columns 3 to 7 and rows 8 to 12: a 5 by 5
    // rectangle at (3, 8).
    QTest::newRow("one pixel") << std::vector{10, 5, 5} << 2 << std::vector{3, 8, 5, 5};
    QTest::newRow("clipped at the corner") << std::vector{0, 0, 0} << 2 << std::vector{0, 0, 3, 3};
    QTest::newRow("clipped at the far corner") << std::vector{Rows - 1, Width - 1, Width - 1} << 1
                                               << std::vector{Width - 2, Rows - 2, 2, 2};
    // Rows 9 and 11 share a band, so they merge into one rectangle over columns 2 to 7 and rows 9
    // to 11, the unchanged row 10 included.
    QTest::newRow("two rows of one band")
        << std::vector{9, 2, 3, 11, 6, 7} << 0 << std::vector{2, 9, 6, 3};
    // Rows 7 and 8 are neighbours but lie on either side of a band's edge, so each keeps a
    // rectangle of its own.
    QTest::newRow("rows of two bands")
        << std::vector{7, 1, 1, 8, 4, 4} << 0 << std::vector{1, 7, 1, 1, 4, 8, 1, 1};
    QTest::newRow("a whole row") << std::vector{19, 0, Width - 1} << 0
                                 << std::vector{0, 19, Width, 1};
}

void TestBufferDamage::damageCoversTheChangesAndTheirMargin() {
    QFETCH(std::vector<int>, Changes);
    QFETCH(int, Margin);
    QFETCH(std::vector<int>, Rects);
    TClient Client(3, Margin);
    const TPicture Dark(Width * Rows, 0);
    // The first frame is whole, whatever it holds.
    QCOMPARE(Client.Send(Dark, 0), Rows);
    QCOMPARE(Client.Damage.Damage().size(), 1u);
    std::vector<TChange> Spans;
    for (std::size_t I = 0; I + 2 < Changes.size(); I += 3)
        Spans.push_back({Changes[I], Changes[I + 1], Changes[I + 2]});
    // Buffer 1 is new and is redrawn whole, yet the rectangles checked below cover just the
    // changes: damage follows the picture, not the buffer's age.
    QVERIFY(Client.Send(Changed(Dark, Spans, 7), 1) > 0);
    std::vector<int> Got;
    for (const auto Rect : Client.Damage.Damage())
        Got.insert(Got.end(), {Rect.X, Rect.Y, Rect.Width, Rect.Height});
    QCOMPARE(Got, Rects);
    // The same picture again is not sent at all.
    QCOMPARE(Client.Send(Changed(Dark, Spans, 7), 2), 0);
}

void TestBufferDamage::everyBufferShowsThePictureAndTheScreenKeepsUp_data() {
    QTest::addColumn<int>("Buffers");
    // The buffer the compositor left free for each frame in turn.
    QTest::addColumn<std::vector<int>>("Order");
    QTest::newRow("three in turn") << 3 << std::vector{0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    // Buffer 1 is shown at frame 3 and again at frame 6, so it has to catch up on the changes of
    // frames 4, 5 and 6.
    QTest::newRow("one held long") << 3 << std::vector{0, 1, 0, 1, 0, 2, 1, 0, 2, 2, 1, 0};
    QTest::newRow("the same one") << 3 << std::vector{0, 0, 0, 0, 0, 0};
    QTest::newRow("two of four") << 4 << std::vector{1, 3, 1, 3, 0, 2, 3, 1};
}

void TestBufferDamage::everyBufferShowsThePictureAndTheScreenKeepsUp() {
    QFETCH(int, Buffers);
    QFETCH(std::vector<int>, Order);
    TClient Client(Buffers, 1);
    TPicture Picture(Width * Rows, 0);
    std::uint32_t Seed = 12345;
    const auto Next = [&](int Most) {
        // A fixed seed makes each run draw the same spans. The upper bits are used because the low
        // bits of such a generator repeat after short periods.
        Seed = Seed * 1103515245u + 12345u;
        return int((Seed >> 16) % std::uint32_t(Most));
    };
    std::vector<int> LastShown(std::size_t(Buffers), -1);
    std::vector<std::vector<TChange>> History;
    for (std::size_t Frame = 0; Frame < Order.size(); ++Frame) {
        // A few spans change each frame, in rows spread over the picture.
        std::vector<TChange> Changes;
        for (int I = Next(4) + 1; I > 0; --I) {
            const int Left = Next(Width);
            // Left is at most Width - 1, so Next is never asked for a number below zero choices,
            // and the span ends at Width - 1 at the latest.
            Changes.push_back({Next(Rows), Left, Left + Next(Width - Left)});
        }
        History.push_back(Changes);
        Picture = Changed(Picture, Changes, std::uint32_t(Frame) + 1);
        const int Buffer = Order[Frame];
        const int Redrawn = Client.Send(Picture, Buffer);
        QVERIFY2(Client.Held[std::size_t(Buffer)] == Picture,
                 qPrintable(QString("frame %1: buffer %2 left stale").arg(Frame).arg(Buffer)));
        QVERIFY2(Client.Screen == Picture,
                 qPrintable(QString("frame %1: the damage missed a change").arg(Frame)));
        // Frugal: only rows that changed since the buffer last showed are drawn again.
        int Since = LastShown[std::size_t(Buffer)];
        if (Since >= 0) {
            // One flag per row, so a row changed in several frames counts once. The client's
            // margin of 1 widens the damage but must add nothing to this count.
            std::vector<bool> Touched(Rows, false);
            for (std::size_t F = std::size_t(Since) + 1; F <= Frame; ++F)
                for (const TChange C : History[F])
                    Touched[std::size_t(C.Row)] = true;
            QCOMPARE(Redrawn, int(std::count(Touched.begin(), Touched.end(), true)));
        } else {
            QCOMPARE(Redrawn, Rows);
        }
        LastShown[std::size_t(Buffer)] = int(Frame);
    }
}

void TestBufferDamage::invalidatedFramesGoOutWhole() {
    TClient Client(3, 0);
    TPicture Picture(Width * Rows, 0);
    QCOMPARE(Client.Send(Picture, 0), Rows);
    Picture = Changed(Picture, {{4, 1, 2}}, 5);
    QCOMPARE(Client.Send(Picture, 1), Rows);
    // A new size of the output, say: the same picture goes out whole, into every buffer.
    Client.Damage.Invalidate();
    // The picture stays the same throughout, so without the Invalidate at the end of each round
    // the next Send would return 0.
    for (int Buffer : {2, 0, 1}) {
        QCOMPARE(Client.Send(Picture, Buffer), Rows);
        const auto Damage = Client.Damage.Damage();
        QCOMPARE(Damage.size(), 1u);
        QCOMPARE(Damage[0].Width * Damage[0].Height, Width * Rows);
        Client.Damage.Invalidate();
    }
}

void TestBufferDamage::framesAllocateNothing() {
    TBufferDamage Damage(Width, Rows, 3, 2);
    const TPicture Before(Width * Rows, 0);
    const TPicture After = Changed(Before, {{3, 0, 4}, {12, 7, 9}, {19, 0, Width - 1}}, 9);
    // Read after the tracker and both pictures are built, so only the work of the frames is
    // counted.
    const long Start = Allocations;
    std::size_t Seen = 0;
    for (int Frame = 0; Frame < 6; ++Frame) {
        if (Frame == 3)
            Damage.Invalidate();
        // The two pictures swap roles each frame, so the one compared against is always the one
        // sent the frame before.
        QVERIFY(Damage.Compare(Frame % 2 ? After.data() : Before.data(),
                               Frame % 2 ? Before.data() : After.data()));
        Damage.Commit(Frame % 3);
        Seen += Damage.Redraw().size() + Damage.Damage().size();
    }
    QCOMPARE(Allocations - Start, 0L);
    // Guards against passing with empty lists, which would prove nothing about allocation.
    QVERIFY(Seen > 0);
}

void TestBufferDamage::sizesOutOfRangeAreRefused() {
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             TBufferDamage(Width, TBufferDamage::MaxRows + 1, 3, 0));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             TBufferDamage(Width, Rows, TBufferDamage::MaxBuffers + 1, 0));
    TBufferDamage Damage(Width, Rows, 3, 0);
    // With three buffers the valid numbers are 0 to 2, so 3 is the first one refused.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, Damage.Commit(3));
}

QTEST_APPLESS_MAIN(TestBufferDamage)
#include "tst_buffer_damage.moc"
