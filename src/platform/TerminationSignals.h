#pragma once

// Ends the application's event loop in order when the process is asked to
// stop (SIGTERM from a session's logout or `kill`, SIGINT, SIGHUP), so that
// everything that runs at quit (the defaults' last write among it) runs. The
// signal handler only writes a byte to a pipe; the main thread reads it and
// quits the application.
//
// Thread: install() on the main thread, once, after the application object exists.

namespace quillmere::TerminationSignals {

// True when the handlers are in place.
bool install();

} // namespace quillmere::TerminationSignals
