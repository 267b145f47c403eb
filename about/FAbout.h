#pragma once

#include <QDialog>

#include "ui_AboutBox.h"

// The About box: product, version, notices, a picture and the OpenGL driver
// that draws the fire.
class TAboutBox : public QDialog, public Ui::AboutBox {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* Parent = nullptr);

    void ShowAbout(const QString& Product, const QString& Version, const QString& GLInfo);
    void Label1Click(QObject* Sender);
    void ButtonOkClick(QObject* Sender);

    // The ownership notice, its year range ending with the given year.
    static QString OwnershipNotice(int Year);
    // The year the notice's range starts with.
    static constexpr int FirstYear = 2026;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool FLinkPressed = false;
};

// The one About box, created hidden by the main block.
extern TAboutBox* AboutBox;
