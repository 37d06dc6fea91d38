#pragma once

// Telling the sound server's own moves of the playback stream apart from a
// choice: PulseAudio and PipeWire take a stream that nobody routed elsewhere
// along from the old default sink to the new one whenever the default
// changes; someone moving the stream in the desktop's sound settings chooses
// where it plays. Judged from what the server told, each piece of news timed
// as it arrived (on the PulseAudio thread), so that however late the main
// thread takes the judgement up, it is the same.
//
// Thread: any; plain values, no state.

#include <QString>

#include <cstdint>
#include <vector>

namespace quillmere {

// The stream went from one sink to another (by name), told at `at` (usec of the PulseAudio clock).
struct StreamMove {
    QString from;
    QString to;
    std::uint64_t at = 0;
};

// The server's default sink became `now` (it was `before`), told at `at` (usec).
struct DefaultChange {
    QString before;
    QString now;
    std::uint64_t at = 0;
};

// A move and the change of the default it went with are told no further apart than this.
inline constexpr std::uint64_t kMoveWithDefaultUsec = 2'000'000;

// Whether the moves (in the order told) all went along with changes of the default: each within a run of
// moves, one straight on from the other (from where the one before went, within kMoveWithDefaultUsec), that
// went from the sink that was the default before a change to the one that became the default at it, told
// within kMoveWithDefaultUsec of the run's last move. A run covers changes of the default that came so fast
// that the server told only the last of them. False for no moves.
bool movedWithTheDefault(const std::vector<StreamMove>& moves, const std::vector<DefaultChange>& changes);

} // namespace quillmere
