#include "LinkLabel.h"

#include "Accessibility.h"

#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

TLinkLabel::TLinkLabel(QWidget* Parent) : QLabel(Parent) {
    // Known to assistive technology as a link, whichever window it is in.
    InstallAccessibility();
    // A click follows the link without taking the focus from the button.
    setFocusPolicy(Qt::TabFocus);
}

void TLinkLabel::keyPressEvent(QKeyEvent* Event) {
    switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!Event->isAutoRepeat())
            emit Followed();
        Event->accept();
        return;
    default:
        QLabel::keyPressEvent(Event);
    }
}

void TLinkLabel::paintEvent(QPaintEvent* Event) {
    QLabel::paintEvent(Event);
    if (!hasFocus())
        return;
    QStylePainter Painter(this);
    QStyleOptionFocusRect Option;
    Option.initFrom(this);
    Option.backgroundColor = palette().color(QPalette::Window);
    Painter.drawPrimitive(QStyle::PE_FrameFocusRect, Option);
}
