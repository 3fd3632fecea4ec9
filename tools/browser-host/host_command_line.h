// The host's command line, read the same way on either system.
#pragma once

#include <string>

// The DDE service name for the browser that started the host. --help prints
// the usage and exits 0; a command line of no browser the host knows says so
// on stderr and exits 2.
std::string ServiceForCommandLine(int argc, char** argv);
