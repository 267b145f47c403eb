// Emberlyn: a fire burning in a window.
#include "FAbout.h"
#include "FSettings.h"
#include "TerminationSignals.h"

#include <QApplication>

int main(int Argc, char** Argv) {
    QApplication Application(Argc, Argv);

    FormSettings = new TFormSettings;
    // Parented to the main window so it opens centred over it.
    AboutBox = new TAboutBox(FormSettings);
    CloseOnTerminationSignals(FormSettings);
    FormSettings->show();
    const int Result = Application.exec();

    delete FormSettings;
    FormSettings = nullptr;
    AboutBox = nullptr;
    return Result;
}
