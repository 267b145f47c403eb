// Saves the settings over and over until it is killed: the kill may land at
// any moment of a save.
#include "FSettings.h"
#include "IniPropStorage.h"

#include <QApplication>

int main(int Argc, char** Argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ALSOFT_DRIVERS", "null");
    QApplication Application(Argc, Argv);
    TFormSettings Form;
    if (!Form.IniPropStorage->Restored())
        return 1;
    for (long I = 0;; ++I) {
        Form.TrackBarFlameDecay->setValue(I % 2 ? 4 : 1);
        Form.IniPropStorage->Save();
    }
}
