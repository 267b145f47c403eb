#pragma once

class QWidget;

// SIGTERM (a logout, a shutdown) and SIGINT close the window the way Quit
// does, so what closing saves is saved.
void CloseOnTerminationSignals(QWidget* Window);
