#pragma once

// Lowers the calling thread below the windows, for threads that only compute
// in the background (the loudness scan, the view model's tasks). On Linux a
// thread pool's QThread::LowPriority does nothing under the ordinary
// scheduler, so a busy pool with as many threads as free cores competes with
// the main thread as an equal and the window waits for a core; a nice value
// of kBackgroundNice lets the main thread in first. Threads this thread
// starts later inherit the value. A failure is logged once per process and
// the thread runs on as it was.
//
// Thread: any; it acts on the calling thread only. Never call it on the
// audio render threads (audio/ThreadPriority.h raises those).

namespace quillmere {

inline constexpr int kBackgroundNice = 5;

// Lowers the calling thread the first time it is called on that thread;
// later calls on the same thread return at once. True when the thread runs
// at kBackgroundNice (or was already lower).
bool lowerThreadToBackground();

} // namespace quillmere
