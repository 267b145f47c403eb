#pragma once

#include <QString>
#include <functional>

class QObject;

// Asks logind on the system bus to suspend the computer, without asking the
// user for authority. Done runs once, on Context's thread, when logind has
// answered or cannot be reached: with an empty text on success, else what
// went wrong. It never runs after Context is gone.
void SuspendSystem(QObject* Context, std::function<void(const QString& Error)> Done);
