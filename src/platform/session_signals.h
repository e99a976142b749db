#pragma once

/// The signals that end the user's session or ask the program to quit (SIGTERM, SIGHUP,
/// SIGINT), turned into bytes on a pipe ("self-pipe") that the GUI thread watches in its event
/// loop. The signal handler only writes the signal number (one byte, async-signal-safe); all
/// real work happens later on the GUI thread.
namespace platform {

/// Installs the handlers and creates the pipe (both ends non-blocking and closed on exec).
/// Returns the read end, or -1 when the pipe or a handler cannot be set up (the signals then
/// keep their default action). Installing again returns the same read end.
int installSessionEndSignals();

/// Reads every signal that arrived since the last call from the pipe; returns the number of
/// the last one, or 0 when none is waiting. Never blocks.
int takeSessionEndSignal();

/// Restores the default actions and closes the pipe.
void removeSessionEndSignals();

} // namespace platform
