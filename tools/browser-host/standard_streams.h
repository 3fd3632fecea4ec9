// The standard streams of a host the browser started, made safe before the
// host opens anything (POSIX).
//
// Standard input is the browser's channel: without it there is nothing to
// serve, and the first socket the host opened would take descriptor 0 and
// be read as the browser's messages ("Invalid argument"). A closed stdout
// or stderr is opened on /dev/null, so that no socket takes its number and
// a message never lands in one. And SIGPIPE is ignored: a message on an
// error stream whose reader has gone is lost, not the host's end, which
// would leave its socket and its focus entry behind.
#pragma once

#include <optional>
#include <string>

// Why the host cannot run, as a message's end; nothing when it can.
std::optional<std::string> TakeStandardStreams();
