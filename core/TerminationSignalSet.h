#pragma once

#include <csignal>

// The signals that end the program as Quit does, in every mode: SIGTERM,
// SIGINT, and a logout's SIGHUP, unless nohup started the program to outlive
// it by ignoring it.
sigset_t TerminationSignalSet();
