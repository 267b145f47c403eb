#pragma once

class QString;
class QWidget;

// What a screen reader is told beyond Qt's own. Menu items say whether they can be checked,
// and choosing one through assistive technology answers before the command runs, so that a
// command opening a modal box never leaves the screen reader waiting for it; a link label is
// a link it can press. Once per process; later calls do nothing.
void InstallAccessibility();

// The widget is one picture to assistive technology, spoken as Name.
void ShowAsGraphic(QWidget* Widget, const QString& Name);
