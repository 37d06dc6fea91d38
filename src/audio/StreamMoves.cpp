/*
 * Decides whether every reported stream move belongs to a run of consecutive moves that some
 * default-sink change explains; near() compares two timestamps in either order against
 * kMoveWithDefaultUsec.
 */
#include "audio/StreamMoves.h"

#include <algorithm>

namespace quillmere {
namespace {

bool near(std::uint64_t a, std::uint64_t b)
{
    return (a > b ? a - b : b - a) < kMoveWithDefaultUsec;
}

} // namespace

bool movedWithTheDefault(const std::vector<StreamMove>& moves, const std::vector<DefaultChange>& changes)
{
    if (moves.empty())
        return false;
    std::vector<bool> along(moves.size(), false);
    for (std::size_t first = 0; first < moves.size(); ++first) {
        for (std::size_t last = first; last < moves.size(); ++last) {
            // A run ends at the first move that does not start where the previous one ended, or
            // that came too late. Example: A to B then B to C, within 2 s, with a change from A to
            // C, marks both moves.
            if (last > first && (moves[last].from != moves[last - 1].to || !near(moves[last].at, moves[last - 1].at)))
                break;
            const bool withAChange = std::any_of(changes.begin(), changes.end(), [&](const DefaultChange& change) {
                return change.before == moves[first].from && change.now == moves[last].to
                    && near(change.at, moves[last].at);
            });
            if (withAChange)
                std::fill(along.begin() + static_cast<std::ptrdiff_t>(first),
                    along.begin() + static_cast<std::ptrdiff_t>(last) + 1, true);
        }
    }
    return std::all_of(along.begin(), along.end(), [](bool moved) { return moved; });
}

} // namespace quillmere
