// What the command line accepts is what the run gets: every option read
// back from the parsed result, as one line per option that is set. What it
// cannot honour it refuses, in one line that names what was typed.
#include "CommandLine.h"
#include "InLine.h"

#include <QTest>

namespace {

// Checks what ParseCommandLine makes of an argument list, and how ShownInLine writes names that
// come from outside. For accepted lists, Describe flattens the parsed options into one string, so
// a row also fails when an option nobody asked for is set. Its order is fixed and not the order
// typed; numbers are written whenever they are present, and a renderer that is neither GL nor
// software is left out. For refused lists, the error text itself is taken apart line by line.
QString Describe(const TCommandLine& O) {
    QStringList Set;
    if (O.FullScreen)
        Set << "full-screen";
    if (O.TimerMinutes)
        Set << QStringLiteral("timer=%1").arg(*O.TimerMinutes);
    if (O.TimerAction)
        Set << (*O.TimerAction == TCommandLine::TTimerAction::Suspend ? "timer-action=suspend"
                                                                      : "timer-action=quit");
    if (O.MaxFps)
        Set << QStringLiteral("max-fps=%1").arg(*O.MaxFps);
    if (O.Root)
        Set << "root";
    if (O.WindowId)
        Set << QStringLiteral("window-id=%1").arg(*O.WindowId);
    if (O.Sound)
        Set << "sound";
    if (O.Background)
        Set << "background";
    if (!O.Output.isEmpty())
        Set << "output=" + O.Output;
    if (O.Renderer == TCommandLine::TRenderer::GL)
        Set << "renderer=gl";
    else if (O.Renderer == TCommandLine::TRenderer::Software)
        Set << "renderer=software";
    return Set.join(' ');
}

} // namespace

// Qt Test runs each slot ending in _data first, then the slot of the same name once for every row
// it added.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void acceptedValuesReadBack_data();
    void acceptedValuesReadBack();
    void refusedInOneLine_data();
    void refusedInOneLine();
    void versionIsTheProjects();
    void namesFromTheSystemInOneLine_data();
    void namesFromTheSystemInOneLine();
};

// Expected strings follow the order of Describe, not that of the arguments: "--root --timer 5"
// reads back with the timer first and root after it.
void TestCommandLine::acceptedValuesReadBack_data() {
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("Options");
    QTest::newRow("nothing: a window, as saved") << QStringList{} << "";
    QTest::newRow("full screen") << QStringList{"--full-screen"} << "full-screen";
    QTest::newRow("value after =") << QStringList{"--timer=0.25"} << "timer=0.25";
    QTest::newRow("value in the next argument") << QStringList{"--timer", "90"} << "timer=90";
    // A long name after a single dash is read as that one option, not as a string of one-letter
    // ones. The rows with -root, -window-id and -sound rely on the same rule.
    QTest::newRow("one dash") << QStringList{"-timer", "5"} << "timer=5";
    // 1440 minutes are 24 hours, and the limit itself is still accepted.
    QTest::newRow("the longest timer") << QStringList{"--timer", "1440"} << "timer=1440";
    QTest::newRow("blanks around a number") << QStringList{"--timer", " 1.5 "} << "timer=1.5";
    QTest::newRow("the last timer wins") << QStringList{"--timer", "5", "--timer=10"} << "timer=10";
    QTest::newRow("the last timer action wins")
        << QStringList{"--timer-action", "suspend", "--timer-action", "quit"}
        << "timer-action=quit";
    QTest::newRow("suspend") << QStringList{"--timer-action=suspend"} << "timer-action=suspend";
    QTest::newRow("the slowest frames") << QStringList{"--max-fps", "1"} << "max-fps=1";
    QTest::newRow("the fastest frames") << QStringList{"--max-fps=1000"} << "max-fps=1000";
    QTest::newRow("the last frame cap wins")
        << QStringList{"--max-fps", "60", "--max-fps", "30"} << "max-fps=30";
    QTest::newRow("the last renderer wins")
        << QStringList{"--renderer", "software", "--renderer", "gl"} << "renderer=gl";
    // Reads back the same as giving no renderer at all, since Describe writes nothing for it.
    QTest::newRow("renderer auto") << QStringList{"--renderer=auto"} << "";
    QTest::newRow("the saver's root, one dash") << QStringList{"-root"} << "root";
    // Describe prints the number in decimal, so 0x10 comes back as 16 and 0X1f, below, as 31.
    QTest::newRow("the saver's window, hexadecimal")
        << QStringList{"-window-id", "0x10"} << "window-id=16";
    QTest::newRow("the saver's window, upper-case X")
        << QStringList{"--window-id=0X1f"} << "window-id=31";
    // 4294967295 is 2^32 - 1, which a signed 32-bit number could not hold.
    QTest::newRow("the largest window id")
        << QStringList{"--window-id", "4294967295"} << "window-id=4294967295";
    // Sound is accepted together with the root window or the background; on its own it is refused,
    // as the other table shows.
    QTest::newRow("the saver with its sound") << QStringList{"-root", "-sound"} << "root sound";
    QTest::newRow("a screensaver's timer that quits")
        << QStringList{"--root", "--timer", "5", "--timer-action", "quit"}
        << "timer=5 timer-action=quit root";
    QTest::newRow("a background that suspends")
        << QStringList{"--background", "--timer", "60", "--timer-action", "suspend"}
        << "timer=60 timer-action=suspend background";
    QTest::newRow("a background with its sound and renderer")
        << QStringList{"--background", "--sound", "--renderer", "software"}
        << "sound background renderer=software";
    QTest::newRow("a background on one output")
        << QStringList{"--background", "--output", "HDMI-A-1"} << "background output=HDMI-A-1";
    // Here --output stands before the --background that makes it valid, so combinations have to be
    // judged after all arguments are read, not one by one.
    QTest::newRow("the last output wins")
        << QStringList{"--output=DP-1", "--background", "--output=DP-2"}
        << "background output=DP-2";
    QTest::newRow("the root window's fire on one monitor")
        << QStringList{"--root", "--output", "DUMMY1"} << "root output=DUMMY1";
    QTest::newRow("full screen on one monitor")
        << QStringList{"--full-screen", "--output=HDMI-1"} << "full-screen output=HDMI-1";
    QTest::newRow("everything for a window")
        << QStringList{"--full-screen", "--timer", "30",         "--timer-action", "suspend",
                       "--max-fps",     "15",      "--renderer", "software"}
        << "full-screen timer=30 timer-action=suspend max-fps=15 renderer=software";
}

void TestCommandLine::acceptedValuesReadBack() {
    QFETCH(QStringList, Arguments);
    QFETCH(QString, Options);
    // The program's name goes first, as in the argument list a process receives, so the row's own
    // arguments start at the second place.
    const TParsedCommandLine Parsed = ParseCommandLine(QStringList{"emberlyn"} + Arguments);
    // On failure this prints the parser's message, which tells why a list that should run was
    // refused.
    QVERIFY2(Parsed.Action == TParsedCommandLine::TAction::Run, qPrintable(Parsed.Text));
    QCOMPARE(Describe(Parsed.Options), Options);
}

// Named is a piece of text that the first line of the error must contain, so the message points at
// the option or value at fault.
void TestCommandLine::refusedInOneLine_data() {
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("Named");
    // Combinations whose option would otherwise be left undone without a word.
    QTest::newRow("full screen as a screensaver")
        << QStringList{"--root", "--full-screen"} << "--full-screen";
    QTest::newRow("full screen in a saver's window")
        << QStringList{"--window-id", "0x10", "--full-screen"} << "--full-screen";
    QTest::newRow("full screen as the background")
        << QStringList{"--background", "--full-screen"} << "--full-screen";
    QTest::newRow("sound in the window") << QStringList{"--sound"} << "--sound";
    QTest::newRow("an output for a saver's window")
        << QStringList{"--window-id", "0x10", "--output", "DP-1"} << "--output";
    // The timer is fine by itself; the refusal has to name the output all the same.
    QTest::newRow("an output for the window without full screen")
        << QStringList{"--output", "DP-1", "--timer", "5"} << "--output";
    QTest::newRow("a screensaver that would suspend")
        << QStringList{"-root", "--timer", "5", "--timer-action", "suspend"}
        << "--timer-action suspend";
    // Typed with an equals sign, but named with a blank like the row above: the message uses one
    // spelling for both forms.
    QTest::newRow("a saver's window that would suspend")
        << QStringList{"--window-id=7", "--timer-action=suspend"} << "--timer-action suspend";
    // What was typed is echoed with its control characters escaped.
    QTest::newRow("an output that is only a line break")
        << QStringList{"--background", "--output", "\n"} << "'\\n'";
    // The argument holds a real line break, while the expected text holds a backslash and the
    // letter n.
    QTest::newRow("a timer with a line break") << QStringList{"--timer", "a\nb"} << "'a\\nb'";
    QTest::newRow("an unknown option with a carriage return")
        << QStringList{"--x\rfoo"} << "'--x\\rfoo'";
    QTest::newRow("a stray argument with an escape")
        << QStringList{"a\x1b[2Jb"} << "'a\\u001b[2Jb'";
    QTest::newRow("a window id with a line separator")
        << QStringList{"--window-id", QStringLiteral("1\u20282")} << "'1\\u20282'";
}

void TestCommandLine::refusedInOneLine() {
    QFETCH(QStringList, Arguments);
    QFETCH(QString, Named);
    const TParsedCommandLine Parsed = ParseCommandLine(QStringList{"emberlyn"} + Arguments);
    // Compared as integers so that a failure prints both values.
    QCOMPARE(int(Parsed.Action), int(TParsedCommandLine::TAction::Error));
    // Two lines that each end in a line break split into three parts, the last one empty. A raw
    // line break echoed from the arguments would make a fourth.
    const QStringList Lines = Parsed.Text.split('\n');
    // The problem, the hint, and the end of the hint's line.
    QCOMPARE(Lines.size(), 3);
    QVERIFY2(Lines[0].startsWith("emberlyn: ") && Lines[0].contains(Named), qPrintable(Lines[0]));
    // These characters do not affect the split above, so an unescaped one has to be looked for
    // separately.
    QVERIFY(!Lines[0].contains('\r') && !Lines[0].contains(QChar(0x1b)) &&
            !Lines[0].contains(QChar(0x2028)));
    QCOMPARE(Lines[1], "Try 'emberlyn --help' for more information.");
    QCOMPARE(Lines[2], "");
}

// One version, the project's, wherever the program names it.
void TestCommandLine::versionIsTheProjects() {
    const TParsedCommandLine Parsed = ParseCommandLine({"emberlyn", "--version"});
    QCOMPARE(int(Parsed.Action), int(TParsedCommandLine::TAction::Version));
    // PROJECT_VERSION must be a string literal, as it is joined to the text before it at compile
    // time. Only the first line is compared, so more may follow it.
    QCOMPARE(Parsed.Text.section('\n', 0, 0), QStringLiteral("Emberlyn " PROJECT_VERSION));
    QCOMPARE(ProgramVersion(), QStringLiteral(PROJECT_VERSION));
}

// Both columns are raw bytes, because some names are not valid UTF-8 and would be altered on the
// way through a QString.
void TestCommandLine::namesFromTheSystemInOneLine_data() {
    QTest::addColumn<QByteArray>("Name");
    QTest::addColumn<QByteArray>("Shown");
    QTest::newRow("plain") << QByteArray("HDMI-A-1") << QByteArray("HDMI-A-1");
    // The literal is split because a \x escape takes in every hexadecimal digit after it, and the
    // c of "cran" is one. The b after \xff below is kept apart for the same reason.
    QTest::newRow("other scripts kept") << QByteArray("\xc3\x89"
                                                      "cran \xe7\x81\xab")
                                        << QByteArray("\xc3\x89"
                                                      "cran \xe7\x81\xab");
    QTest::newRow("a line break and a tab") << QByteArray("a\nb\tc") << QByteArray("a\\nb\\tc");
    QTest::newRow("the terminal's escape") << QByteArray("\x1b[2J") << QByteArray("\\u001b[2J");
    QTest::newRow("a control of the upper half")
        << QByteArray("a\xc2\x85") << QByteArray("a\\u0085");
    QTest::newRow("a line separator") << QByteArray("1\xe2\x80\xa8") << QByteArray("1\\u2028");
    QTest::newRow("a byte that is no UTF-8") << QByteArray("a\xff"
                                                           "b")
                                             << QByteArray("a\\xffb");
    // The first byte announces three and only two are there, so both are escaped singly.
    QTest::newRow("a sequence cut short") << QByteArray("a\xe2\x80") << QByteArray("a\\xe2\\x80");
    // Decoded loosely, c0 af would give 2f, the slash, but UTF-8 allows only the shortest form, so
    // both bytes count as invalid.
    QTest::newRow("an overlong slash") << QByteArray("\xc0\xaf") << QByteArray("\\xc0\\xaf");
    // These bytes would stand for U+D800, a surrogate, which UTF-8 does not allow.
    QTest::newRow("a surrogate") << QByteArray("\xed\xa0\x80") << QByteArray("\\xed\\xa0\\x80");
}

// A monitor's name comes as the compositor gives it, bytes that may not be UTF-8.
void TestCommandLine::namesFromTheSystemInOneLine() {
    QFETCH(QByteArray, Name);
    QFETCH(QByteArray, Shown);
    // The view is built from pointer and length, so the name's end does not depend on a closing
    // zero byte.
    QCOMPARE(QByteArray::fromStdString(ShownInLine(std::string_view(Name.data(), Name.size()))),
             Shown);
}

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
