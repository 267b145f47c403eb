#include "LinkLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

class TAccessibleLink : public QAccessibleWidget {
public:
    explicit TAccessibleLink(TLinkLabel* Label) : QAccessibleWidget(Label, QAccessible::Link) {}

    QString text(QAccessible::Text Kind) const override {
        const QString Own = QAccessibleWidget::text(Kind);
        if (Kind == QAccessible::Name && Own.isEmpty())
            return static_cast<const TLinkLabel*>(widget())->text();
        return Own;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} << QAccessibleWidget::actionNames();
    }
    void doAction(const QString& Name) override {
        if (Name == pressAction())
            emit static_cast<TLinkLabel*>(widget())->Followed();
        else
            QAccessibleWidget::doAction(Name);
    }
};

QAccessibleInterface* Factory(const QString& ClassName, QObject* Object) {
    if (ClassName == QLatin1String("TLinkLabel") && Object && Object->isWidgetType())
        return new TAccessibleLink(static_cast<TLinkLabel*>(Object));
    return nullptr;
}

} // namespace

TLinkLabel::TLinkLabel(QWidget* Parent) : QLabel(Parent) {
    static const bool Installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(Installed);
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
