/*
 * Checks movedWithTheDefault over a table of stream moves and default-sink changes, each given as
 * from, to and a time in microseconds. A move matching a change's from and to counts as going
 * along with it, whether told before or after, within 1.9 s but not 10 s. A quick run of moves may
 * be matched by one change from its start to its end. Any move in the set left unmatched makes the
 * answer false.
 */
#include "audio/StreamMoves.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

constexpr std::uint64_t kSecond = 1'000'000;

// One row: its name, the moves told, the default changes, and the expected answer.
struct Case {
    const char* what;
    std::vector<StreamMove> moves;
    std::vector<DefaultChange> changes;
    bool along;
};

TEST(StreamMovesTest, TellsTheServerTakingTheStreamAlongFromAChoice)
{
    const QString a = QStringLiteral("speakers_a");
    const QString b = QStringLiteral("headphones_b");
    const QString c = QStringLiteral("spare_c");
    // Every time in the table is an offset from 100 seconds.
    const std::uint64_t t = 100 * kSecond;
    const Case cases[] = {
        { "no move", {}, { { a, b, t } }, false },
        { "a move told before the change", { { a, b, t } }, { { a, b, t + kSecond / 20 } }, true },
        { "a move told after the change", { { a, b, t + kSecond / 20 } }, { { a, b, t } }, true },
        { "a move told just within the window", { { a, b, t + kSecond * 19 / 10 } }, { { a, b, t } }, true },
        { "a move onto a default of long ago: someone chose it", { { a, b, t + 10 * kSecond } }, { { a, b, t } },
            false },
        { "a move onto another sink as the default changed", { { a, c, t } }, { { a, b, t } }, false },
        { "a move onto the new default off a sink that was not the default", { { c, b, t } }, { { a, b, t } }, false },
        { "two changes in quick succession, each told", { { a, b, t }, { b, c, t + kSecond / 10 } },
            { { a, b, t + kSecond / 50 }, { b, c, t + kSecond / 8 } }, true },
        { "two changes in quick succession, only the second told", { { a, b, t }, { b, c, t + kSecond / 10 } },
            { { a, c, t + kSecond / 8 } }, true },
        { "a change followed, then a move in the sound settings", { { a, b, t }, { b, c, t + kSecond / 2 } },
            { { a, b, t } }, false },
        { "a choice in the sound settings, then a change followed", { { a, c, t }, { c, b, t + kSecond / 2 } },
            { { c, b, t + kSecond / 2 } }, false },
        { "two changes far apart, each followed", { { a, b, t }, { b, a, t + 5 * kSecond } },
            { { a, b, t }, { b, a, t + 5 * kSecond } }, true },
        { "moves far apart make no run", { { a, b, t }, { b, c, t + 5 * kSecond } }, { { a, c, t + 5 * kSecond } },
            false },
    };
    for (const Case& row : cases) {
        // Names the failing row in the test output.
        SCOPED_TRACE(row.what);
        EXPECT_EQ(movedWithTheDefault(row.moves, row.changes), row.along);
    }
}

} // namespace
} // namespace quillmere
