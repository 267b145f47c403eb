#pragma once

#include <QLabel>

// A label that is a link: reached with Tab, marked while it has the focus, followed with
// Return, Enter or Space, and known to assistive technology as a link it can press. What a
// mouse click does is its owner's affair.
class TLinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLinkLabel(QWidget* Parent = nullptr);

signals:
    // The keyboard or assistive technology followed the link.
    void Followed();

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
};
