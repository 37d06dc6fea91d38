#pragma once

// Lifts the calling thread above the programs that merely compute, for the
// threads that feed the sound server: real-time round-robin scheduling where
// the system permits it (CAP_SYS_NICE, or an RLIMIT_RTPRIO of at least the
// priority asked for), else the lowest nice value RLIMIT_NICE permits down to
// kRaisedNice, else nothing. Children forked later start at normal priority.
// What the first thread obtained is logged, once per process.
//
// A thread raised so must only do bounded work and then wait: it outranks
// every ordinary thread on its core.
//
// With QUILLMERE_AUDIO_PRIORITY=normal in the environment the thread is put
// at normal priority instead, as for a user without any rights to more (to
// hear the player as such a user would, and in tests).
//
// Thread: any; it acts on the calling thread only.

namespace quillmere {

enum class ThreadPriority {
    Normal, // nothing was permitted
    Raised, // a negative nice value
    Realtime, // SCHED_RR
};

// Below PulseAudio's own threads (5), above everything that is not real-time.
inline constexpr int kAudioRealtimePriority = 4;
inline constexpr int kRaisedNice = -11;

ThreadPriority raiseThreadPriority(int realtimePriority = kAudioRealtimePriority);

} // namespace quillmere
