// SIGTERM and SIGINT for a DDE server's loop: they set a flag, and are
// blocked except while the server waits, so a stop is never missed.
#pragma once

#include <signal.h>

// Set once SIGTERM or SIGINT has arrived.
extern volatile sig_atomic_t stop_requested;

// Installs the handlers, blocks both signals outside the wait and gives the
// mask to wait with, so a stop signal always ends the wait it arrives in or
// before.
sigset_t InstallStopSignals();
