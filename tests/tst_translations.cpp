// The captions follow the language the environment asks for, as the program
// loads its catalogues at start, and no language makes two items of one menu
// share a mnemonic. What each caption should read comes from the shipped
// catalogue itself, so a better wording never breaks the test. Qt reads the
// locale's variables once a process, so each language runs in a process of
// its own: this test again, asked for one function.
#include "GuiFixture.h"
#include "Translations.h"

#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTimer>
#include <QTranslator>

namespace {

// The menu bar and every menu under it, submenus too.
QList<QWidget*> Menus(TFormSettings& Form) {
    QList<QWidget*> Found{Form.MainMenu};
    for (int I = 0; I < Found.size(); ++I)
        for (const QAction* Item : Found[I]->actions())
            if (Item->menu())
                Found << Item->menu();
    return Found;
}

// What a menu's item is called in the form: its action's, or its submenu's.
QString Key(const QAction* Item) {
    return Item->menu() ? Item->menu()->objectName() : Item->objectName();
}

// The number put in for %n, as QCoreApplication::translate does.
QString Counted(QString Text, int Count) {
    return Text.replace(QLatin1String("%n"), QString::number(Count));
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void captionsFollowLanguage_data();
    void captionsFollowLanguage();
    // The checks in the language this process was started in.
    void captionsInThisLanguage();

private:
    // Each menu item's, menu's, panel's and About box text's source text,
    // keyed by its object's name.
    QHash<QString, QString> FSources;
};

void TestTranslations::initTestCase() {
    // No catalogue is installed yet: the form shows the texts as written.
    TShownForm Form(false);
    for (QWidget* Menu : Menus(*Form))
        for (const QAction* Item : Menu->actions())
            if (!Item->isSeparator())
                FSources.insert(Key(Item), Item->text());
    for (const QGroupBox* Panel : Form->findChildren<QGroupBox*>())
        FSources.insert(Panel->objectName(), Panel->title());
    FSources.insert("Label3", AboutBox->Label3->text());
    FSources.insert("ButtonOk", AboutBox->ButtonOk->text());
    // The walk reaches the submenus' items too.
    QVERIFY(FSources.contains("MenuSleep120"));
    QCOMPARE(FSources.value("MenuFiles"), "&Files");
}

void TestTranslations::captionsFollowLanguage_data() {
    QTest::addColumn<QStringList>("Environment"); // the locale's variables set
    QTest::addColumn<QString>("Shown");           // the catalogue that should show; "en" for none
    QTest::newRow("LANGUAGE") << QStringList{"LANGUAGE=de"} << "de";
    QTest::newRow("first shipped in LANGUAGE's list")
        << QStringList{"LANGUAGE=pt_BR:es:de", "LANG=fr_FR.UTF-8"} << "es";
    QTest::newRow("LC_ALL over LANG")
        << QStringList{"LC_ALL=fr_FR.UTF-8", "LANG=de_DE.UTF-8"} << "fr";
    QTest::newRow("LC_MESSAGES over LANG")
        << QStringList{"LC_MESSAGES=es_ES.UTF-8", "LANG=de_DE.UTF-8"} << "es";
    QTest::newRow("LANG") << QStringList{"LANG=fr_CA.UTF-8"} << "fr";
    QTest::newRow("unknown language") << QStringList{"LANGUAGE=xx", "LANG=xx_YY.UTF-8"} << "en";
    QTest::newRow("the C locale") << QStringList{"LANG=C.UTF-8"} << "en";
    QTest::newRow("nothing set") << QStringList{} << "en";
}

void TestTranslations::captionsFollowLanguage() {
    QFETCH(QStringList, Environment);
    QFETCH(QString, Shown);
    QProcessEnvironment Variables = QProcessEnvironment::systemEnvironment();
    for (const char* Name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        Variables.remove(Name);
    for (const QString& Variable : Environment)
        Variables.insert(Variable.section('=', 0, 0), Variable.section('=', 1));
    Variables.insert("EMBERLYN_TEST_SHOWN", Shown);
    QProcess Child;
    Child.setProcessEnvironment(Variables);
    Child.setProcessChannelMode(QProcess::MergedChannels);
    Child.start(QCoreApplication::applicationFilePath(), {"captionsInThisLanguage"});
    QVERIFY(Child.waitForFinished(60000));
    QVERIFY2(Child.exitStatus() == QProcess::NormalExit && Child.exitCode() == 0,
             Child.readAll().constData());
}

void TestTranslations::captionsInThisLanguage() {
    const QString Shown = qEnvironmentVariable("EMBERLYN_TEST_SHOWN");
    if (Shown.isEmpty())
        QSKIP("run by captionsFollowLanguage in a process of its own");
    // As the program does at start.
    const TTranslations Translations;
    QCOMPARE(Translations.Language(), Shown);
    const bool English = Shown == "en";
    QTranslator Catalogue;
    QVERIFY(Catalogue.load(QStringLiteral("emberlyn_") + Shown, TTranslations::Directory()));
    // The caption a source text should show in: English shows the source.
    const auto Wanted = [&](const char* Context, const QString& Source) {
        return English ? Source : Catalogue.translate(Context, Source.toUtf8().constData());
    };

    TShownForm Form(false);
    for (QWidget* Menu : Menus(*Form)) {
        QMap<QKeySequence, QString> Taken;
        for (const QAction* Item : Menu->actions()) {
            if (Item->isSeparator())
                continue;
            const QString Source = FSources.value(Key(Item));
            // The timer's minutes left, whose caption comes and goes.
            if (Source.isEmpty())
                continue;
            const QString Caption = Wanted("FormSettings", Source);
            QVERIFY2(!Caption.isEmpty(), qPrintable(Source + " is not translated"));
            QCOMPARE(Item->text(), Caption);
            const QKeySequence Mnemonic = QKeySequence::mnemonic(Item->text());
            QVERIFY2(!Mnemonic.isEmpty(), qPrintable(Item->text() + " has no mnemonic"));
            QVERIFY2(
                !Taken.contains(Mnemonic),
                qPrintable(Item->text() + " shares its mnemonic with " + Taken.value(Mnemonic)));
            Taken.insert(Mnemonic, Item->text());
        }
    }
    const QList<QGroupBox*> Panels = Form->findChildren<QGroupBox*>();
    QCOMPARE(Panels.size(), 4);
    for (const QGroupBox* Panel : Panels)
        QCOMPARE(Panel->title(), Wanted("FormSettings", FSources.value(Panel->objectName())));

    // Counts take the language's plural forms.
    for (const int Minutes : {1, 2}) {
        Form->SetSleepTimer(Minutes);
        const QString Left = English
                                 ? (Minutes == 1 ? "1 minute left" : "2 minutes left")
                                 : Counted(Catalogue.translate("TWindowSleepTimer",
                                                               "%n minutes left", nullptr, Minutes),
                                           Minutes);
        QVERIFY(!Left.isEmpty());
        QCOMPARE(Form->MenuSleepLeft->text(), Left);
    }
    Form->SetSleepTimer(0);

    // Qt's own texts speak the same language: the key names in the menus.
    QString Ctrl = QStringLiteral("Ctrl");
    if (!English) {
        QTranslator QtCatalogue;
        QVERIFY(QtCatalogue.load("qtbase_" + Shown,
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        Ctrl = QtCatalogue.translate("QShortcut", "Ctrl");
    }
    QVERIFY(!Ctrl.isEmpty());
    QCOMPARE(Form->MenuQuit->shortcut().toString(QKeySequence::NativeText), Ctrl + "+Q");

    // The About box: its caption put together with the product's name.
    // Its fixed size makes no room for longer words: every text fits its
    // label, the notice with the longest year range too.
    QString Title;
    QStringList Clipped;
    QTimer::singleShot(0, AboutBox, [&] {
        Title = AboutBox->windowTitle();
        AboutBox->LabelNotice->setText(TAboutBox::OwnershipNotice(2099));
        for (const QLabel* Label : AboutBox->findChildren<QLabel*>()) {
            if (Label->text().isEmpty())
                continue;
            if ((Label->wordWrap() && Label->heightForWidth(Label->width()) > Label->height()) ||
                (!Label->wordWrap() && Label->sizeHint().width() > Label->width()) ||
                !Label->parentWidget()->rect().contains(Label->geometry()))
                Clipped << Label->text();
        }
        AboutBox->reject();
    });
    AboutBox->ShowAbout("Emberlyn", "1.0", Form->GetGLInfo());
    QCOMPARE(Title, English ? QString("About Emberlyn")
                            : Catalogue.translate("TAboutBox", "About %1").arg("Emberlyn"));
    QVERIFY2(Clipped.isEmpty(), qPrintable(Clipped.join(" | ")));
    QCOMPARE(AboutBox->LabelVersion->text(), Wanted("TAboutBox", "Version %1").arg("1.0"));
    QCOMPARE(AboutBox->Label3->text(), Wanted("AboutBox", FSources.value("Label3")));
    QCOMPARE(AboutBox->ButtonOk->text(), Wanted("AboutBox", FSources.value("ButtonOk")));
    // The driver's lines, each with its label in the language.
    const QStringList Lines = AboutBox->LabelComments->text().split("\r\n");
    QCOMPARE(Lines.size(), 3);
    const char* Labels[] = {"Vendor: %1", "Video: %1", "OpenGL: %1"};
    for (int I = 0; I < 3; ++I) {
        const QString Label = Wanted("TFireView", Labels[I]).section("%1", 0, 0);
        QVERIFY(!Label.isEmpty());
        QVERIFY2(Lines[I].startsWith(Label), qPrintable(Lines[I]));
    }
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
