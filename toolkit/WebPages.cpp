/*
 * Supplies the two page addresses, compiled in as string literals, and opens addresses through
 * QDesktopServices.
 */
#include "WebPages.h"

#include <QDesktopServices>
#include <QUrl>

QString HomePageUrl() {
    return QStringLiteral(EMBERLYN_HOME_URL);
}

QString ContactPageUrl() {
    return QStringLiteral(EMBERLYN_CONTACT_URL);
}

void OpenWebPage(const QString& Url) {
    QDesktopServices::openUrl(QUrl(Url));
}
