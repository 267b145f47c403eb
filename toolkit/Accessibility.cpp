/*
 * Gives screen readers a description of menu items, link labels and widgets marked as graphics.
 * Once installed, Factory is asked by Qt for an interface to an object and picks one by the
 * object's type or by a marking property; a null answer leaves the object to Qt's other factories.
 * Menu items get an interface written out in full, while links and graphics build on Qt's widget
 * interface. Installation has to come before Qt first creates an interface for such an object,
 * because Qt keeps the interfaces it has created.
 */
#include "Accessibility.h"

#include "LinkLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

// The dynamic property that ties ShowAsGraphic, which sets it, to Factory, which reads it.
constexpr char GraphicProperty[] = "EmberlynGraphic";

// A caption as it is spoken: without its mnemonic's marks.
QString Spoken(const QString& Caption) {
    QString Out;
    Out.reserve(Caption.size());
    for (qsizetype I = 0; I < Caption.size(); ++I) {
        // Skips the mark and takes the next character as it is, so "&Save && Exit" becomes "Save &
        // Exit". A lone & at the very end has nothing to mark and is kept.
        if (Caption[I] == u'&' && I + 1 < Caption.size())
            ++I;
        Out += Caption[I];
    }
    return Out;
}

// The key that takes the item: its shortcut, or Alt and its mnemonic.
QString HotKey(const QAction& Item) {
    // An explicit shortcut wins. Without one, "&Quit" gives Alt+Q, and a text without a mnemonic
    // gives an empty string.
    return (Item.shortcut().isEmpty() ? QKeySequence::mnemonic(Item.text()) : Item.shortcut())
        .toString();
}

// A menu's or the menu bar's item, as Qt 6.4 shows it, with two things more: a checkable
// item says so, checked or not, and Press answers before the command runs.
class TMenuItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TMenuItem(QWidget* Owner, QAction* Item) : FOwner(Owner), FItem(Item) {}

    // A screen reader may hold the interface longer than the menu or the item lives. Both pointers
    // turn null by themselves then, and the interface reports itself invalid.
    bool isValid() const override { return FItem && FOwner; }
    QObject* object() const override { return FItem; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(FOwner.data());
    }
    // An item that opens a submenu has that menu as its single child, at index 0; other items have
    // none.
    QAccessibleInterface* child(int Index) const override {
        return Index == 0 && FItem->menu() ? QAccessible::queryAccessibleInterface(FItem->menu())
                                           : nullptr;
    }
    int childCount() const override { return FItem->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* Child) const override {
        return Child && FItem->menu() && Child->object() == FItem->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text Kind) const override {
        if (Kind == QAccessible::Name)
            return Spoken(FItem->text());
        if (Kind == QAccessible::Accelerator)
            return HotKey(*FItem);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        QRect Area;
        if (auto* Bar = qobject_cast<QMenuBar*>(FOwner.data()))
            Area = Bar->actionGeometry(FItem);
        else if (auto* Menu = qobject_cast<QMenu*>(FOwner.data()))
            Area = Menu->actionGeometry(FItem);
        // actionGeometry is relative to the menu or bar, but accessibility works in screen
        // coordinates.
        return Area.translated(FOwner->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override {
        return FItem->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State S;
        S.invisible = !FOwner->isVisible() || !FItem->isVisible();
        if (auto* Menu = qobject_cast<QMenu*>(FOwner.data()))
            S.focused = Menu->activeAction() == FItem;
        else if (auto* Bar = qobject_cast<QMenuBar*>(FOwner.data()))
            S.focused = Bar->activeAction() == FItem;
        S.disabled = FItem->isSeparator() || !FItem->isEnabled();
        S.checkable = FItem->isCheckable();
        S.checked = FItem->isChecked();
        return S;
    }
    // The cast matters: the action interface is a second base class at another address, and a void
    // pointer can no longer be adjusted by the receiver.
    void* interface_cast(QAccessible::InterfaceType Type) override {
        return Type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        if (FItem->isSeparator())
            return {};
        // An item with a submenu offers to show it and cannot be pressed.
        return {FItem->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& Name) override {
        if (!FItem->isEnabled())
            return;
        if (Name == pressAction()) {
            // Queued: the About box runs its own loop until it closes, and the screen
            // reader's call would wait that long for its answer. The open menus close first,
            // as a click closes them.
            QMetaObject::invokeMethod(
                FItem,
                [Item = FItem] {
                    // Closes nested menus one after another, from the innermost outwards, before
                    // the command runs.
                    while (QWidget* Popup = QApplication::activePopupWidget())
                        Popup->close();
                    // Closing the menus may have destroyed the item; the captured guarded pointer
                    // is null then. If the item goes before the queued call is due, Qt drops the
                    // call, since the item is its context object.
                    if (Item)
                        Item->trigger();
                },
                Qt::QueuedConnection);
        } else if (Name == showMenuAction() && FItem->menu()) {
            // The action works as a toggle: a visible submenu is hidden, otherwise the item is
            // made active in its bar or menu, which opens the submenu.
            if (FItem->menu()->isVisible())
                FItem->menu()->hide();
            else if (auto* Bar = qobject_cast<QMenuBar*>(FOwner.data()))
                Bar->setActiveAction(FItem);
            else if (auto* Menu = qobject_cast<QMenu*>(FOwner.data()))
                Menu->setActiveAction(FItem);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QWidget> FOwner;
    QPointer<QAction> FItem;
};

// The link is pressed as it is followed with a key.
class TAccessibleLink : public QAccessibleWidget {
public:
    explicit TAccessibleLink(TLinkLabel* Label) : QAccessibleWidget(Label, QAccessible::Link) {}

    QString text(QAccessible::Text Kind) const override {
        // A name set on the label for accessibility comes first; the visible text only fills in
        // when there is none.
        const QString Own = QAccessibleWidget::text(Kind);
        if (Kind == QAccessible::Name && Own.isEmpty())
            return Label()->text();
        return Own;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} << QAccessibleWidget::actionNames();
    }
    void doAction(const QString& Name) override {
        // Sends the signal directly, so whatever is connected to it runs before this call returns.
        if (Name == pressAction())
            emit Label()->Followed();
        else
            QAccessibleWidget::doAction(Name);
    }

private:
    TLinkLabel* Label() const { return static_cast<TLinkLabel*>(widget()); }
};

QAccessibleInterface* Factory(const QString&, QObject* Object) {
    if (auto* Item = qobject_cast<QAction*>(Object)) {
        // An item placed in several menus is described by the first menu or menu bar found. One
        // that sits in none, such as an item only in a tool bar, is left to Qt.
        for (QObject* Holder : Item->associatedObjects())
            if (qobject_cast<QMenu*>(Holder) || qobject_cast<QMenuBar*>(Holder))
                return new TMenuItem(static_cast<QWidget*>(Holder), Item);
        return nullptr;
    }
    if (auto* Label = qobject_cast<TLinkLabel*>(Object))
        return new TAccessibleLink(Label);
    // The widget test comes before the cast and makes it valid, as the factory is asked about
    // objects of other kinds too.
    if (Object && Object->isWidgetType() && Object->property(GraphicProperty).toBool())
        return new QAccessibleWidget(static_cast<QWidget*>(Object), QAccessible::Graphic);
    return nullptr;
}

} // namespace

void InstallAccessibility() {
    // A local static is initialised once, so repeated calls install the factory a single time.
    static const bool Installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(Installed);
}

void ShowAsGraphic(QWidget* Widget, const QString& Name) {
    // The property is set before the name, because a change of name raises an accessibility event.
    // That can make Qt create and keep the widget's interface, which without the property would
    // not be a graphic.
    Widget->setProperty(GraphicProperty, true);
    Widget->setAccessibleName(Name);
}
