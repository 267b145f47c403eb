// The INI text model: reading back what it wrote gives the same answers, and
// what it does not understand survives untouched.
#include "IniOnQt.h"

#include <QTest>

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void roundTripIsStable_data();
    void roundTripIsStable();
    void foreignLinesKeptByteForByte_data();
    void foreignLinesKeptByteForByte();
    void malformedNameFoundAgain();
};

void TestIniFile::roundTripIsStable_data() {
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<QString>("Red"); // MenuRed_Checked as read, after each save
    QTest::addColumn<QByteArray>("Saved");
    QTest::newRow("plain") << QByteArray("[S]\nMenuRed_Checked=1\n") << "1"
                           << QByteArray("[S]\nMenuRed_Checked=1\nX=y\n");
    // Found by fuzzing: each save used to eat one carriage return.
    QTest::newRow("CR CR LF") << QByteArray("[S]\nMenuRed_Checked=1\r\r\n") << "1"
                              << QByteArray("[S]\nMenuRed_Checked=1\nX=y\n");
    QTest::newRow("CRLF, no final break") << QByteArray("[S]\r\nMenuRed_Checked=0") << "0"
                                          << QByteArray("[S]\r\nMenuRed_Checked=0\r\nX=y\r\n");
    // Found by fuzzing: a second byte order mark hid the section.
    QTest::newRow("two BOMs") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[S]\nMenuRed_Checked=0\n")
                              << "0"
                              << QByteArray(
                                     "\xEF\xBB\xBF\xEF\xBB\xBF[S]\nMenuRed_Checked=0\nX=y\n");
    QTest::newRow("comments and other sections")
        << QByteArray(
               "; c\n[T]\nMenuRed_Checked=5\n\n[s]\n# MenuRed_Checked=7\nmenured_checked=1\n")
        << "1"
        << QByteArray("; c\n[T]\nMenuRed_Checked=5\n\n[s]\n# MenuRed_Checked=7\n"
                      "MenuRed_Checked=1\nX=y\n");
}

void TestIniFile::roundTripIsStable() {
    QFETCH(QByteArray, Text);
    QFETCH(QString, Red);
    QFETCH(QByteArray, Saved);
    TIniFile Ini(Text);
    QCOMPARE(Ini.Value("S", "MenuRed_Checked").value_or("<none>").trimmed(), Red);
    Ini.SetValue("S", "MenuRed_Checked", Red);
    Ini.SetValue("S", "X", "y");
    QCOMPARE(Ini.Text(), Saved);
    // Read again and saved again: nothing moves any more.
    TIniFile Again(Ini.Text());
    QCOMPARE(Again.Value("S", "MenuRed_Checked").value_or("<none>"), Red);
    QCOMPARE(Again.Text(), Saved);
}

// The file is the user's: what the program does not write comes back exactly
// as it was, and what it writes ends its lines as the file does.
void TestIniFile::foreignLinesKeptByteForByte_data() {
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<QByteArray>("Saved"); // after setting MenuRed_Checked=1 and X=y in [S]
    QTest::newRow("CRLF, Latin-1 in other sections and in ours")
        << QByteArray("; caf\xE9\r\n[Other]\r\nName=Jos\xE9\r\n\r\n[S]\r\nMenuRed_Checked=0\r\n"
                      "Keep=\xFF\xFE\r\n")
        << QByteArray("; caf\xE9\r\n[Other]\r\nName=Jos\xE9\r\n\r\n[S]\r\nMenuRed_Checked=1\r\n"
                      "Keep=\xFF\xFE\r\nX=y\r\n");
    QTest::newRow("CRLF, section added after a last line without a break")
        << QByteArray("[Other]\r\nA=\xE9")
        << QByteArray("[Other]\r\nA=\xE9\r\n[S]\r\nMenuRed_Checked=1\r\nX=y\r\n");
    QTest::newRow("LF file with stray CRs and blanks")
        << QByteArray("[T]\nK=v \r\r\n\t\n[S]\nA=1\r\n\n")
        << QByteArray("[T]\nK=v \r\r\n\t\n[S]\nA=1\r\nMenuRed_Checked=1\nX=y\n\n");
    QTest::newRow("BOM, CRLF, UTF-8 comment in our section")
        << QByteArray("\xEF\xBB\xBF[S]\r\nMenuRed_Checked=0\r\n# Gr\xC3\xBC\xC3\x9F \xE9\r\n")
        << QByteArray(
               "\xEF\xBB\xBF[S]\r\nMenuRed_Checked=1\r\n# Gr\xC3\xBC\xC3\x9F \xE9\r\nX=y\r\n");
    QTest::newRow("a later duplicate is not ours")
        << QByteArray("[S]\r\nMenuRed_Checked=0\r\nmenured_checked=\xE9\r\n")
        << QByteArray("[S]\r\nMenuRed_Checked=1\r\nmenured_checked=\xE9\r\nX=y\r\n");
}

void TestIniFile::foreignLinesKeptByteForByte() {
    QFETCH(QByteArray, Text);
    QFETCH(QByteArray, Saved);
    // Read and written without a change, the text is the same text.
    QCOMPARE(TIniFile(Text).Text(), Text);
    TIniFile Ini(Text);
    Ini.SetValue("S", "MenuRed_Checked", "1");
    Ini.SetValue("S", "X", "y");
    QCOMPARE(Ini.Text(), Saved);
    QCOMPARE(TIniFile(Saved).Value("S", "MenuRed_Checked"), QString("1"));
}

// Found by fuzzing: a section named as the window read it, malformed UTF-8
// and all, is that section, not a new one.
void TestIniFile::malformedNameFoundAgain() {
    const QByteArray Text("[\xC2\xFFOther\xE3\x80]\r\nA=1\r\n[Next]\r\n");
    const QString Name = QString::fromUtf8(Text.mid(1, Text.indexOf(']') - 1));
    TIniFile Ini(Text);
    QCOMPARE(Ini.Value(Name, "A"), QString("1"));
    Ini.SetValue(Name, "B", "2");
    QCOMPARE(Ini.Text(), QByteArray("[\xC2\xFFOther\xE3\x80]\r\nA=1\r\nB=2\r\n[Next]\r\n"));
}

QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
