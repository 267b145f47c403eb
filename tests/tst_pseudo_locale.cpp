// No text a user meets escapes translation: in a catalogue where every text is marked, every
// name a screen reader finds in the window, its menus, panels and About box bears the marks,
// but for what is never translated. The names are read on the accessibility bus, as a screen
// reader reads them, by a reader started beside this very process.
#include "GuiFixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTranslator>

namespace {

constexpr char16_t Mark = u'\u27e6';

// The product's name, web addresses, the year and other bare numbers are the same in every
// language; the OpenGL driver's own strings come after their translated captions.
bool NeverTranslated(const QString& Name) {
    static const QRegularExpression Same(
        QStringLiteral("^(Emberlyn|https?://\\S+|[\\d\\s.,:\u2013-]+)$"));
    return Same.match(Name).hasMatch();
}

} // namespace

class TestPseudoLocale : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyNameIsTranslated();

private:
    QTranslator FMarked;
};

void TestPseudoLocale::initTestCase() {
    QVERIFY(FMarked.load(qEnvironmentVariable("EMBERLYN_PSEUDO_CATALOGUE")));
    QCoreApplication::installTranslator(&FMarked);
}

void TestPseudoLocale::everyNameIsTranslated() {
    TShownForm Form;
    QProcess Reader;
    Reader.start(QStringLiteral("/usr/bin/python3"),
                 {qEnvironmentVariable("EMBERLYN_ACCESSIBLE"), QStringLiteral("names"),
                  QString::number(QCoreApplication::applicationPid())});
    // The reader asks, and this process answers from its event loop while it waits.
    QVERIFY(QTest::qWaitFor([&] { return Reader.state() == QProcess::NotRunning; }, 180000));
    const QString Errors = QString::fromUtf8(Reader.readAllStandardError());
    QVERIFY2(Reader.exitStatus() == QProcess::NormalExit && Reader.exitCode() == 0,
             qPrintable(Errors));

    QStringList Escaped, Marked;
    for (const QString& Line : QString::fromUtf8(Reader.readAllStandardOutput()).split(u'\n')) {
        const QString Name = Line.section(u'\t', 1);
        if (Name.isEmpty() || NeverTranslated(Name))
            continue;
        (Name.contains(Mark) ? Marked : Escaped) << Line;
    }
    QVERIFY2(Escaped.isEmpty(), qPrintable("not translated:\n" + Escaped.join(u'\n')));
    // The reader saw the menus, a panel's slider, the fire and the About box, all translated.
    for (const QString& Seen :
         {QStringLiteral("menu item\t\u27e6Files\u27e7"), QStringLiteral("slider\t\u27e6"),
          QStringLiteral("image\t\u27e6Fire\u27e7"), QStringLiteral("dialog\t\u27e6About")})
        QVERIFY2(std::any_of(Marked.cbegin(), Marked.cend(),
                             [&](const QString& Line) { return Line.startsWith(Seen); }),
                 qPrintable("nothing like " + Seen + " among:\n" + Marked.join(u'\n')));
}

QTEST_MAIN(TestPseudoLocale)
#include "tst_pseudo_locale.moc"
