#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands in for the desktop's browser: records every address the program
// asks to open.
class TUrlCatcher : public QObject {
    Q_OBJECT

public:
    TUrlCatcher() {
        QDesktopServices::setUrlHandler("https", this, "Open");
        QDesktopServices::setUrlHandler("http", this, "Open");
    }
    ~TUrlCatcher() override {
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
    }
    QStringList Opened;

public slots:
    void Open(const QUrl& Url) { Opened << Url.toString(); }
};
