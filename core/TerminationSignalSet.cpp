/*
 * Collects SIGTERM, SIGINT and, unless its disposition is to ignore, SIGHUP; it blocks none of
 * them.
 */
#include "TerminationSignalSet.h"

sigset_t TerminationSignalSet() {
    sigset_t Set;
    sigemptyset(&Set);
    sigaddset(&Set, SIGTERM);
    sigaddset(&Set, SIGINT);
    struct sigaction Hangup = {};
    if (sigaction(SIGHUP, nullptr, &Hangup) == 0 && Hangup.sa_handler != SIG_IGN)
        sigaddset(&Set, SIGHUP);
    return Set;
}
