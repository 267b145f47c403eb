// The INI text model: reading back what it wrote gives the same answers, and
// what it does not understand survives untouched.
#include "IniFile.h"

#include <QTest>

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void roundTripIsStable_data();
    void roundTripIsStable();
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
                                          << QByteArray("[S]\nMenuRed_Checked=0\nX=y\n");
    // Found by fuzzing: a second byte order mark hid the section.
    QTest::newRow("two BOMs") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[S]\nMenuRed_Checked=0\n")
                              << "0" << QByteArray("\xEF\xBB\xBF[S]\nMenuRed_Checked=0\nX=y\n");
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

QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
