#pragma once

class QObject;
class QWidget;

// Catches SIGTERM, SIGINT and SIGHUP (unless ignored, as nohup does) from
// now on; a signal that comes before one of the two below chooses what it
// does waits for it.
void CatchTerminationSignals();

// SIGTERM, SIGHUP (a logout, a shutdown) and SIGINT close the window the way
// Quit does, so what closing saves is saved.
void CloseOnTerminationSignals(QWidget* Window);

// The same signals end the event loop with exit code 0 and close nothing:
// how a screensaver stops its program, which must save nothing.
void QuitOnTerminationSignals(QObject* Context);
