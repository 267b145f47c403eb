// Every menu title and item has a mnemonic of its own, so each command can
// be reached from the keyboard without a mouse.
#include "GuiFixture.h"

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

class TestMnemonics : public QObject {
    Q_OBJECT

private slots:
    void uniqueWithinEachMenu_data();
    void uniqueWithinEachMenu();
};

void TestMnemonics::uniqueWithinEachMenu_data() {
    QTest::addColumn<QString>("Menu"); // empty: the menu bar
    QTest::newRow("menu bar") << "";
    for (const char* Name : {"MenuFiles", "MenuView", "MenuFlame", "MenuSound", "MenuHelp"})
        QTest::newRow(Name) << Name;
}

void TestMnemonics::uniqueWithinEachMenu() {
    QFETCH(QString, Menu);
    TShownForm Form(false);
    QWidget* Owner =
        Menu.isEmpty() ? static_cast<QWidget*>(Form->MainMenu) : Form->findChild<QMenu*>(Menu);
    QVERIFY(Owner);
    QMap<QKeySequence, QString> Taken;
    for (const QAction* Item : Owner->actions()) {
        if (Item->isSeparator())
            continue;
        // The key Qt itself binds to the caption.
        const QKeySequence Key = QKeySequence::mnemonic(Item->text());
        QVERIFY2(!Key.isEmpty(), qPrintable(Item->text() + " has no mnemonic"));
        QVERIFY2(!Taken.contains(Key),
                 qPrintable(Item->text() + " shares its mnemonic with " + Taken.value(Key)));
        Taken.insert(Key, Item->text());
    }
    QVERIFY(Taken.size() >= 1);
}

QTEST_MAIN(TestMnemonics)
#include "tst_mnemonics.moc"
