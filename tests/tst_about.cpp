// The About box.
#include "FullScreen.h"
#include "GuiFixture.h"
#include "UrlCatcher.h"
#include "WebPages.h"

#include <QDate>
#include <QScopeGuard>
#include <QTimer>

namespace {

// Runs Check while the box is up, then lets Close end the modal showing.
// Whatever fails on the way, the modal showing ends, so a failure is
// reported at once instead of hanging until the test run's timeout.
void WhileShown(std::function<void()> Check, std::function<void()> Close) {
    // The showing of the box blocks its caller, so the check has to be queued beforehand: the zero
    // timer fires inside the modal event loop. Check and Close are copied, because WhileShown
    // returns before the timer fires. What they capture by reference belongs to the test, which
    // must still be inside the showing when they run.
    QTimer::singleShot(0, [=] {
        // The result is kept rather than verified here: a failure at this point would leave the
        // lambda and skip the closing below.
        const bool Up = QTest::qWaitFor([] { return AboutBox->isVisible(); }, 5000) &&
                        QTest::qWaitForWindowExposed(AboutBox);
        if (Up) {
            // A failed check returns from Check alone; the box still closes.
            Check();
            Close();
        }
        // If the box never became visible, this holds at once and the verdict below reports it. If
        // it was visible but not exposed, Close was skipped, so the full five seconds pass before
        // the box is closed by force.
        if (!QTest::qWaitFor([] { return !AboutBox->isVisible(); }, 5000)) {
            // Ends the modal loop, so that the blocked test can go on. It has to come before
            // QFAIL, which returns from the lambda.
            AboutBox->done(QDialog::Rejected);
            QFAIL("the About box did not close");
        }
        QVERIFY2(Up, "the About box did not come up");
    });
}

} // namespace

// The tests share the global AboutBox, and all but the test of the notice's text build a
// TShownForm before touching it. To look at the open box, a test first schedules its steps with
// WhileShown and then makes the blocking call, ShowAbout or the menu action. Statements after that
// call see the box already closed, so what was true while it was open is carried out in local
// variables.
class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void showsTextsAndClosesWithEnter();
    void okButtonCloses();
    void linkOpensHomePageAndBoxStays();
    void noticeEndsWithTheYear_data();
    void noticeEndsWithTheYear();
    void noLabelIsClipped_data();
    void noLabelIsClipped();
    void pictureIsOurFlame();
    void menuShowsDriverText();
    void linkOpensOnlyOnClickOverIt_data();
    void linkOpensOnlyOnClickOverIt();
    void closingKeyLeavesFullScreenAlone_data();
    void closingKeyLeavesFullScreenAlone();
    void keysReachTheLink_data();
    void keysReachTheLink();
};

void TestAbout::showsTextsAndClosesWithEnter() {
    TShownForm Form;
    bool Checked = false;
    // The lambda captures by reference, which holds because ShowAbout below keeps this function's
    // locals alive while it runs.
    WhileShown(
        [&] {
            QCOMPARE(AboutBox->windowTitle(), QString("About Emberlyn"));
            QCOMPARE(AboutBox->ProductName->text(), QString("Emberlyn"));
            QVERIFY(AboutBox->ProductName->alignment() & Qt::AlignHCenter);
            QCOMPARE(AboutBox->ProductName->font().pixelSize(), 21);
            QVERIFY(AboutBox->ProductName->font().bold());
            QVERIFY(AboutBox->LabelVersion->text().contains("1.0"));
            QVERIFY(AboutBox->LabelNotice->text().contains(
                QString::number(QDate::currentDate().year())));
            QCOMPARE(AboutBox->LabelComments->text(),
                     QString("Vendor: V\r\nVideo: R\r\nOpenGL: 9"));
            QCOMPARE(AboutBox->Label1->text(), HomePageUrl());
            QVERIFY(AboutBox->Label1->font().underline());
            QVERIFY(AboutBox->ButtonOk->isDefault());
            QCOMPARE(AboutBox->size(), QSize(414, 383));
            // The box is modal: once the window manager has handed it the
            // focus, the form must not hold it as well.
            QVERIFY(QTest::qWaitForWindowActive(AboutBox));
            // Asked only after the wait above, since activation arrives as an event and not as the
            // box becomes visible.
            QVERIFY(!Form->isActiveWindow());
            // Reached only if no check above returned early, so the flag also tells a box that
            // never came up from one that passed.
            Checked = true;
        },
        [] { QTest::keyClick(AboutBox->windowHandle(), Qt::Key_Return); });
    AboutBox->ShowAbout("Emberlyn", "1.0", "Vendor: V\r\nVideo: R\r\nOpenGL: 9");
    QVERIFY(Checked);
    QVERIFY(!AboutBox->isVisible());
    // Return presses the default button and accepts. The forced close in WhileShown would leave
    // Rejected here.
    QCOMPARE(AboutBox->result(), int(QDialog::Accepted));
}

void TestAbout::okButtonCloses() {
    TShownForm Form;
    // A real mouse click on the button, unlike the click() calls that merely close the box in
    // other tests.
    WhileShown([] {}, [] { QTest::mouseClick(AboutBox->ButtonOk, Qt::LeftButton); });
    AboutBox->ShowAbout("Emberlyn", "1.0", "");
    QVERIFY(!AboutBox->isVisible());
}

void TestAbout::linkOpensHomePageAndBoxStays() {
    TShownForm Form;
    TUrlCatcher Browser;
    bool StayedOpen = false;
    WhileShown(
        [&] {
            QTest::mouseClick(AboutBox->Label1, Qt::LeftButton);
            // Events are processed for 50 ms, so that a close queued by the click would take
            // effect before visibility is read.
            QTest::qWait(50);
            // Has to be read here: by the time ShowAbout returns, the box is closed in any case.
            StayedOpen = AboutBox->isVisible();
        },
        [] { AboutBox->ButtonOk->click(); });
    AboutBox->ShowAbout("Emberlyn", "1.0", "");
    QVERIFY(StayedOpen);
    // The whole list is compared, so a page opened twice by one click fails too.
    QCOMPARE(Browser.Opened, QStringList{HomePageUrl()});
}

void TestAbout::noticeEndsWithTheYear_data() {
    QTest::addColumn<int>("Year");
    QTest::addColumn<QString>("Years");
    QTest::newRow("the first year") << 2026 << QString("2026");
    QTest::newRow("a later year") << 2031 << QString("2026\u20132031");
    // A year before 2026 must not give a backward range such as 2026 to 2019; the first year
    // stands alone.
    QTest::newRow("a clock behind") << 2019 << QString("2026");
}

void TestAbout::noticeEndsWithTheYear() {
    QFETCH(int, Year);
    QFETCH(QString, Years);
    // The year is passed in, so these rows do not depend on the machine's clock.
    const QString Notice = TAboutBox::OwnershipNotice(Year);
    QCOMPARE(Notice, QString("\u00A9 %1 the Emberlyn developers \u00B7 MIT licence").arg(Years));
}

void TestAbout::noLabelIsClipped_data() {
    QTest::addColumn<qreal>("Scale");
    QTest::newRow("default font") << 1.0;
    QTest::newRow("larger font") << 1.25;
}

// Every label's text, wrapped where the label wraps, fits the label's
// geometry; the box keeps its fixed size, so nothing else can make room.
// The longest notice, a year range, and the real driver's text.
void TestAbout::noLabelIsClipped() {
    QFETCH(qreal, Scale);
    const QFont Default = QApplication::font();
    QFont Larger = Default;
    Larger.setPointSizeF(Default.pointSizeF() * Scale);
    // Set before the form is built, so its widgets start out with the scaled font. A default of 10
    // points becomes 12.5 in the second row.
    QApplication::setFont(Larger);
    // Runs on every way out, a failed comparison included, so that later tests get the default
    // font back. Being declared before the form, it acts after the form is destroyed.
    const auto Restore = qScopeGuard([&] { QApplication::setFont(Default); });
    TShownForm Form(false);
    QStringList Clipped;
    int Checked = 0;
    WhileShown(
        [&] {
            AboutBox->LabelNotice->setText(TAboutBox::OwnershipNotice(2099));
            const QList<QLabel*> Labels = AboutBox->findChildren<QLabel*>();
            for (const QLabel* Label : Labels) {
                // A label without text has nothing to clip and is left out of the count checked at
                // the end.
                if (Label->text().isEmpty())
                    continue;
                ++Checked;
                // A wrapped label's size hint may assume another width than the label has. So the
                // width needed is the minimum hint's, and the height is the one the text takes
                // when wrapped at the actual width.
                const QSize Needed = Label->wordWrap()
                                         ? QSize(Label->minimumSizeHint().width(),
                                                 Label->heightForWidth(Label->width()))
                                         : Label->sizeHint();
                // An exact fit passes; one pixel more in either direction is reported.
                if (Needed.width() > Label->width() || Needed.height() > Label->height())
                    Clipped << QString("%1 needs %2x%3 in %4x%5")
                                   .arg(Label->objectName())
                                   .arg(Needed.width())
                                   .arg(Needed.height())
                                   .arg(Label->width())
                                   .arg(Label->height());
                // Nor does another label lie over it.
                for (const QLabel* Other : Labels)
                    if (Other != Label && !Other->text().isEmpty() &&
                        Other->parentWidget() == Label->parentWidget() &&
                        Other->geometry().intersects(Label->geometry()))
                        Clipped << Label->objectName() + " under " + Other->objectName();
                // Both rectangles are in the parent's own coordinates, so they compare directly.
                if (!Label->parentWidget()->rect().contains(Label->geometry()))
                    Clipped << Label->objectName() + " outside the box";
            }
        },
        [] { AboutBox->ButtonOk->click(); });
    AboutBox->ShowAbout("Emberlyn", "1.0", Form->GetGLInfo());
    // Proves that the scaled font reached the labels; otherwise the larger row would merely repeat
    // the default one.
    QCOMPARE(AboutBox->LabelNotice->font().pointSizeF(), Larger.pointSizeF());
    // Keeps the test from passing with nothing measured. Adding a label with text, or emptying
    // one, changes this number.
    QCOMPARE(Checked, 6);
    // Misfits are gathered rather than verified one by one, so a single run names all of them.
    QVERIFY2(Clipped.isEmpty(), qPrintable(Clipped.join("; ")));
}

void TestAbout::pictureIsOurFlame() {
    TShownForm Form(false);
    const QPixmap Picture = AboutBox->ImageBackground->pixmap();
    QCOMPARE(Picture.size(), QSize(133, 106));
    QVERIFY(AboutBox->ImageBackground->hasScaledContents());
    // Fire: red glowing along the bottom, dark on top.
    const QImage Image = Picture.toImage();
    int Red = 0, Dark = 0;
    for (int X = 0; X < 133; ++X) {
        // Row 100 lies near the bottom of the 106 rows and row 2 near the top. Each column adds at
        // most one to each count, so both run from 0 to 133.
        Red += qRed(Image.pixel(X, 100)) > 150 ? 1 : 0;
        Dark += qGray(Image.pixel(X, 2)) < 40 ? 1 : 0;
    }
    // The limits leave room for uneven flames: 61 glowing columns are enough, while at most 12
    // columns of the top row may be lighter.
    QVERIFY(Red > 60);
    QVERIFY(Dark > 120);
}

void TestAbout::menuShowsDriverText() {
    TShownForm Form;
    QString Shown;
    WhileShown([&] { Shown = AboutBox->LabelComments->text(); },
               [] { AboutBox->ButtonOk->click(); });
    // Blocks like ShowAbout, so the text copied by the lambda is there on the next line.
    Form->MenuAbout->trigger();
    QVERIFY(Shown.startsWith("Vendor: "));
    QVERIFY(Shown.contains("\r\nVideo: ") && Shown.contains("\r\nOpenGL: "));
    QCOMPARE(Shown, Form->GetGLInfo());
}

void TestAbout::linkOpensOnlyOnClickOverIt_data() {
    QTest::addColumn<bool>("PressOnLink");
    QTest::addColumn<bool>("ReleaseOnLink");
    QTest::addColumn<Qt::MouseButton>("Button");
    QTest::addColumn<bool>("Opens");
    // Only a left press and release that both land on the link open the page; each other row
    // breaks one of these conditions.
    QTest::newRow("click on the link") << true << true << Qt::LeftButton << true;
    QTest::newRow("pressed on it, released beside it") << true << false << Qt::LeftButton << false;
    QTest::newRow("pressed beside it, released on it") << false << true << Qt::LeftButton << false;
    QTest::newRow("right button") << true << true << Qt::RightButton << false;
}

void TestAbout::linkOpensOnlyOnClickOverIt() {
    QFETCH(bool, PressOnLink);
    QFETCH(bool, ReleaseOnLink);
    QFETCH(Qt::MouseButton, Button);
    QFETCH(bool, Opens);
    TShownForm Form;
    TUrlCatcher Browser;
    WhileShown(
        [&] {
            // Through the dialog's window, which hands the release to the
            // control the press went to, as the window system does.
            const QPoint Link =
                AboutBox->Label1->mapTo(AboutBox, AboutBox->Label1->rect().center());
            const QPoint Beside = AboutBox->ImageBackground->mapTo(
                AboutBox, AboutBox->ImageBackground->rect().center());
            // Guards the test's own layout: with the picture's centre over the link, the rows for
            // a miss would really be hits. A failure skips the presses, and the box still closes.
            QVERIFY(!AboutBox->Label1->geometry().contains(Beside));
            QWindow* Window = AboutBox->windowHandle();
            QTest::mousePress(Window, Button, {}, PressOnLink ? Link : Beside);
            QTest::mouseRelease(Window, Button, {}, ReleaseOnLink ? Link : Beside);
        },
        [] { AboutBox->ButtonOk->click(); });
    AboutBox->ShowAbout("Emberlyn", "1.0", "");
    // The rows that must not open anything expect an empty list, so any page opened fails them.
    QCOMPARE(Browser.Opened, Opens ? QStringList{HomePageUrl()} : QStringList{});
}

void TestAbout::closingKeyLeavesFullScreenAlone_data() {
    QTest::addColumn<int>("Key");
    QTest::addColumn<bool>("Full");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    // The telling row: if the stray release counted as an Escape of the window's own, full screen
    // would end.
    QTest::newRow("Escape in full screen") << int(Qt::Key_Escape) << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << false;
}

// The box closes on the key's press; its release then goes to the main
// window, which never saw the press.
void TestAbout::closingKeyLeavesFullScreenAlone() {
    QFETCH(int, Key);
    QFETCH(bool, Full);
    TShownForm Form;
    Form->SetFullScreen(Full);
    // Only the press is sent. A keyClick would add the release itself, while here it must reach
    // the main window, by hand, after the box has closed.
    WhileShown([] {}, [Key] { QTest::keyPress(AboutBox->windowHandle(), Qt::Key(Key)); });
    Form->MenuAbout->trigger();
    QVERIFY(!AboutBox->isVisible());
    QTest::keyRelease(Form->windowHandle(), Qt::Key(Key));
    QCOMPARE(Form->FullScreenMode->Active(), Full);
    // The next key pressed and released in the window acts again.
    QTest::keyClick(Form->windowHandle(), Qt::Key_F11);
    // F11 flips the mode, so a row that began in full screen must now be out of it, and the others
    // in it.
    QCOMPARE(Form->FullScreenMode->Active(), !Full);
}

void TestAbout::keysReachTheLink_data() {
    QTest::addColumn<int>("Key");
    QTest::addColumn<bool>("Opens");
    // The key is the one pressed once the link has the focus, after a first Tab that every row
    // shares.
    QTest::newRow("Return on the link") << int(Qt::Key_Return) << true;
    QTest::newRow("Space on the link") << int(Qt::Key_Space) << true;
    QTest::newRow("Tab on to OK, Return") << int(Qt::Key_Tab) << false;
}

// OK has the focus as the box opens; Tab reaches the link, which shows it has the focus and
// opens the home page by key, the box staying; Tab again is back on OK, and Return closes.
void TestAbout::keysReachTheLink() {
    QFETCH(int, Key);
    QFETCH(bool, Opens);
    TShownForm Form;
    TUrlCatcher Browser;
    bool StayedOpen = false;
    WhileShown(
        [&] {
            // Focus shows only in an active window, so without this wait the two pictures of the
            // link could be alike.
            QVERIFY(QTest::qWaitForWindowActive(AboutBox));
            QCOMPARE(AboutBox->focusWidget(), AboutBox->ButtonOk);
            // Taken while OK has the focus, as the picture to compare against after the Tab.
            const QImage Plain = AboutBox->Label1->grab().toImage();
            QTest::keyClick(AboutBox->windowHandle(), Qt::Key_Tab);
            QCOMPARE(AboutBox->focusWidget(), AboutBox->Label1);
            QVERIFY2(AboutBox->Label1->grab().toImage() != Plain,
                     "the link shows no sign of the focus");
            QTest::keyClick(AboutBox->windowHandle(), Qt::Key(Key));
            QTest::qWait(50);
            // Read before the Tab row sends its Return, which closes the box.
            StayedOpen = AboutBox->isVisible();
            if (Key == Qt::Key_Tab) {
                QCOMPARE(AboutBox->focusWidget(), AboutBox->ButtonOk);
                QTest::keyClick(AboutBox->windowHandle(), Qt::Key_Return);
            }
        },
        [] {
            // In the Tab row Return has already closed the box; the other rows are closed here.
            if (AboutBox->isVisible())
                AboutBox->ButtonOk->click();
        });
    AboutBox->ShowAbout("Emberlyn", "1.0", "");
    QVERIFY(StayedOpen);
    QVERIFY(!AboutBox->isVisible());
    QCOMPARE(AboutBox->result(), int(QDialog::Accepted));
    QCOMPARE(Browser.Opened, Opens ? QStringList{HomePageUrl()} : QStringList{});
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
