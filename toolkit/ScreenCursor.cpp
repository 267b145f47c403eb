/*
 * Hides and shows the cursor through Qt's application-wide stack of override cursors.
 */
#include "ScreenCursor.h"

#include <QCursor>
#include <QGuiApplication>

bool ScreenCursorHidden() {
    const QCursor* Cursor = QGuiApplication::overrideCursor();
    return Cursor && Cursor->shape() == Qt::BlankCursor;
}

void SetScreenCursorHidden(bool Hidden) {
    if (Hidden) {
        if (!ScreenCursorHidden())
            QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    } else {
        // Overrides nest, so blank ones are popped until another shape or none is on top.
        while (ScreenCursorHidden())
            QGuiApplication::restoreOverrideCursor();
    }
}
