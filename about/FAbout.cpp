#include "FAbout.h"

#include "WebPages.h"

#include <QDate>
#include <QMouseEvent>
#include <utility>

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setupUi(this);
    // Sizes the form description cannot hold: fonts in pixels, a blue link.
    QFont Font = ProductName->font();
    Font.setPixelSize(21);
    ProductName->setFont(Font);
    Font = Label1->font();
    Font.setPixelSize(13);
    Label1->setFont(Font);
    QPalette Blue = Label1->palette();
    Blue.setColor(QPalette::WindowText, Qt::blue);
    Label1->setPalette(Blue);
    Label1->setText(HomePageUrl());
    Label1->adjustSize();
    Label1->installEventFilter(this);
    connect(Label1, &TLinkLabel::Followed, this, [this] { Label1Click(Label1); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(ButtonOk); });
}

QString TAboutBox::OwnershipNotice(int Year) {
    // One year until there is a second; a clock behind the first year
    // shows the first.
    const QString Years = Year > FirstYear ? QStringLiteral("%1\u2013%2").arg(FirstYear).arg(Year)
                                           : QString::number(FirstYear);
    return tr("\u00A9 %1 the Emberlyn developers \u00B7 MIT licence").arg(Years);
}

void TAboutBox::ShowAbout(const QString& Product, const QString& Version, const QString& GLInfo) {
    setWindowTitle(tr("About %1").arg(Product));
    ProductName->setText(Product);
    LabelVersion->setText(tr("Version %1").arg(Version));
    LabelVersion->adjustSize();
    LabelNotice->setText(OwnershipNotice(QDate::currentDate().year()));
    LabelComments->setText(GLInfo);
    // A press whose release went astray when the box last closed is over.
    FLinkPressed = false;
    // Return closes the box at once, whatever had the focus the last time.
    ButtonOk->setFocus();
    exec();
}

void TAboutBox::Label1Click(QObject*) {
    OpenWebPage(HomePageUrl());
}

void TAboutBox::ButtonOkClick(QObject*) {
    accept();
}

bool TAboutBox::eventFilter(QObject* Watched, QEvent* Event) {
    const QEvent::Type Type = Event->type();
    if (Watched == Label1 &&
        (Type == QEvent::MouseButtonPress || Type == QEvent::MouseButtonRelease)) {
        const auto* Mouse = static_cast<QMouseEvent*>(Event);
        if (Mouse->button() == Qt::LeftButton) {
            // A click, as a button takes one: pressed and released over the
            // link. The release after a press comes here wherever it is.
            const bool Over = Label1->rect().contains(Mouse->position().toPoint());
            if (Type == QEvent::MouseButtonPress) {
                FLinkPressed = Over;
            } else if (std::exchange(FLinkPressed, false) && Over) {
                Label1Click(Label1);
            }
        }
    }
    return QDialog::eventFilter(Watched, Event);
}
