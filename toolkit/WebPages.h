#pragma once

#include <QString>

// The maker's pages; their addresses are build settings.
QString HomePageUrl();
QString ContactPageUrl();

// Hands the address to the desktop's browser; whether one starts is not our
// concern, and no browser must never block the program.
void OpenWebPage(const QString& Url);
