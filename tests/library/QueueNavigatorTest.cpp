#include "library/QueueNavigator.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace quillmere {
namespace {

using Action = NavigationStep::Action;
constexpr auto off = PlaybackRepeatMode::off;
constexpr auto all = PlaybackRepeatMode::all;
constexpr auto one = PlaybackRepeatMode::one;

// A queue written as one letter per entry: 'p' playable, '-' unplayable
// (missing, waiting for a download, or without a file); the current entry in
// upper case: 'P' playable, 'X' unplayable.
struct Queue {
    explicit Queue(std::string letters)
        : entries(std::move(letters))
    {
    }

    std::string entries;
    std::set<qsizetype> played;

    NavigationQueue view() const
    {
        NavigationQueue queue;
        queue.size = static_cast<qsizetype>(entries.size());
        for (qsizetype i = 0; i < queue.size; ++i) {
            if (std::isupper(static_cast<unsigned char>(entries[i])))
                queue.current = i;
        }
        queue.isPlayable = [this](qsizetype i) { return std::tolower(entries[i]) == 'p'; };
        queue.wasPlayed = [this](qsizetype i) { return played.contains(i); };
        return queue;
    }
};

std::string describe(const NavigationStep& step)
{
    switch (step.action) {
    case Action::play:
        return "play " + std::to_string(step.index);
    case Action::finish:
        return "finish";
    case Action::none:
        return "nothing";
    }
    return {};
}

TEST(QueueNavigatorTest, NextInOrderFollowsTheRepeatRules)
{
    const struct {
        const char* queue;
        PlaybackRepeatMode repeat;
        bool manual;
        const char* expected;
    } cases[] = {
        // A later entry is playable.
        { "pPpp", off, false, "play 2" },
        { "pPpp", off, true, "play 2" },
        { "pPpp", all, false, "play 2" },
        { "pPpp", all, true, "play 2" },
        { "pPpp", one, false, "play 1" }, // the current entry again
        { "pPpp", one, true, "play 2" },
        // No later entry is playable.
        { "ppP-", off, false, "finish" },
        { "ppP-", off, true, "play 0" }, // wraps to the first playable entry
        { "-pP-", all, false, "play 1" },
        { "ppP-", one, false, "play 2" },
        { "-pP-", one, true, "play 1" },
        // Unplayable entries are passed over.
        { "pP--p", off, false, "play 4" },
        { "P---", all, false, "play 0" }, // wrapping may reach the current entry itself
        { "-X--", all, true, "finish" }, // the current entry is unplayable too: none at all
        // Repeat one replays only a playable current entry; otherwise it is as if repeat were off.
        { "p-p-P", one, false, "play 4" },
        { "pX-p", one, false, "play 3" },
        { "pX--", one, false, "finish" },
        { "pX--", one, true, "play 0" },
        // No current entry: the first playable one, else nothing at all.
        { "-p-p", one, false, "play 1" },
        { "-p-p", off, true, "play 1" },
        { "--", off, false, "nothing" },
        { "", off, false, "nothing" },
        { "", all, true, "nothing" },
    };
    for (const auto& c : cases) {
        Queue queue(c.queue);
        QRandomGenerator random(1);
        const NavigationStep step = QueueNavigator::next(queue.view(), { false, c.repeat }, c.manual, random);
        EXPECT_EQ(describe(step), c.expected)
            << c.queue << " repeat " << rawValue(c.repeat).toStdString() << (c.manual ? " manual" : " automatic");
    }
}

TEST(QueueNavigatorTest, PreviousInOrderWrapsOnlyUnderRepeatAll)
{
    const struct {
        const char* queue;
        PlaybackRepeatMode repeat;
        const char* expected;
    } cases[] = {
        { "pp-P", off, "play 1" },
        { "pp-P", one, "play 1" },
        { "Pp-p", off, "nothing" },
        { "Pp-p", one, "nothing" },
        { "Pp-p", all, "play 3" }, // the last playable entry
        { "-Pp-", all, "play 2" }, // after the current entry
        { "-X--", all, "nothing" }, // the current entry is unplayable too
        { "P--", all, "play 0" }, // the current entry itself
        { "-p-p", off, "play 1" }, // no current entry: the first playable one
        { "", all, "nothing" },
    };
    for (const auto& c : cases) {
        Queue queue(c.queue);
        QRandomGenerator random(1);
        const NavigationStep step = QueueNavigator::previous(queue.view(), { false, c.repeat }, random);
        EXPECT_EQ(describe(step), c.expected) << c.queue << " repeat " << rawValue(c.repeat).toStdString();
    }
}

TEST(QueueNavigatorTest, AKnownUnplayableStretchIsSkippedWithTheSameResult)
{
    QRandomGenerator random(1);
    for (const char* entries : { "P----p--", "--P---p-", "p--P----", "-P------" }) {
        for (const bool manual : { false, true }) {
            Queue queue(entries);
            const NavigationStep full = QueueNavigator::next(queue.view(), { false, off }, manual, random);
            for (qsizetype skip = 0; full.action == Action::play && skip < full.searched; ++skip) {
                const NavigationStep skipped = QueueNavigator::next(queue.view(), { false, off }, manual, random, skip);
                EXPECT_EQ(skipped, full) << entries << " skipping " << skip;
            }
            if (full.action == Action::play) {
                // After the chosen entry fails too, a search that skips it ends as a full search would.
                queue.entries[full.index] = '-';
                EXPECT_EQ(QueueNavigator::next(queue.view(), { false, off }, manual, random, full.searched),
                    QueueNavigator::next(queue.view(), { false, off }, manual, random))
                    << entries;
            }
        }
    }
}

TEST(QueueNavigatorTest, ShuffleWithNoPlayableEntryPicksNothing)
{
    for (const PlaybackRepeatMode repeat : { off, all, one }) {
        for (const bool manual : { false, true }) {
            Queue queue("-X--");
            queue.played = { 0 };
            QRandomGenerator random(7);
            bool newCycle = true;
            EXPECT_EQ(QueueNavigator::randomPick(queue.view(), repeat, manual, random, newCycle), std::nullopt);
            EXPECT_FALSE(newCycle);
        }
    }
    QRandomGenerator random(7);
    EXPECT_EQ(describe(QueueNavigator::next(Queue("").view(), { true, off }, false, random)), "finish");
    EXPECT_EQ(describe(QueueNavigator::next(Queue("").view(), { true, all }, true, random)), "finish");
    EXPECT_EQ(describe(QueueNavigator::previous(Queue("").view(), { true, all }, random)), "nothing");
}

// Plays a shuffle cycle as the view model does: every start joins the history.
TEST(QueueNavigatorTest, ShufflePlaysEachEntryOncePerCycleAndThenFollowsTheRepeatMode)
{
    for (const quint32 seed : { 1u, 2u, 3u, 4u, 5u }) {
        QRandomGenerator random(seed);
        Queue queue("Pp-ppp"); // five playable, the first current and started
        queue.played = { 0 };
        std::set<qsizetype> heard { 0 };
        for (int step = 0; step < 4; ++step) {
            const NavigationStep next = QueueNavigator::next(queue.view(), { true, off }, false, random);
            ASSERT_EQ(next.action, Action::play);
            EXPECT_FALSE(next.newShuffleCycle);
            EXPECT_TRUE(heard.insert(next.index).second) << "played twice in one cycle";
            EXPECT_NE(next.index, 2) << "an unplayable entry";
            for (char& c : queue.entries)
                c = static_cast<char>(std::tolower(c));
            queue.entries[next.index] = 'P';
            queue.played.insert(next.index);
        }
        const qsizetype last = *queue.view().current;
        EXPECT_EQ(describe(QueueNavigator::next(queue.view(), { true, off }, false, random)), "finish");
        for (const auto& [repeat, manual] : { std::pair { off, true }, std::pair { all, false } }) {
            const NavigationStep again = QueueNavigator::next(queue.view(), { true, repeat }, manual, random);
            EXPECT_EQ(again.action, Action::play);
            EXPECT_TRUE(again.newShuffleCycle);
            EXPECT_NE(again.index, last) << "a new cycle never starts with the entry just played";
            EXPECT_NE(again.index, 2);
        }
        // Previous under shuffle is a manual pick.
        const NavigationStep previous = QueueNavigator::previous(queue.view(), { true, off }, random);
        EXPECT_TRUE(previous.newShuffleCycle);
        EXPECT_NE(previous.index, last);
        // Repeat one still replays the current entry when the advance is automatic.
        EXPECT_EQ(
            describe(QueueNavigator::next(queue.view(), { true, one }, false, random)), "play " + std::to_string(last));
    }
}

TEST(QueueNavigatorTest, AOneEntryShuffleRepeatsOnlyWhenAllowed)
{
    QRandomGenerator random(3);
    Queue queue("-P-");
    queue.played = { 1 };
    EXPECT_EQ(describe(QueueNavigator::next(queue.view(), { true, off }, false, random)), "finish");
    for (const auto& [repeat, manual] : { std::pair { all, false }, std::pair { off, true } }) {
        const NavigationStep step = QueueNavigator::next(queue.view(), { true, repeat }, manual, random);
        EXPECT_EQ(describe(step), "play 1");
        EXPECT_TRUE(step.newShuffleCycle);
    }
    // With no current entry a new cycle may start anywhere.
    Queue idle("-p-p");
    idle.played = { 1, 3 };
    bool newCycle = false;
    const std::optional<qsizetype> pick = QueueNavigator::randomPick(idle.view(), off, true, random, newCycle);
    EXPECT_TRUE(pick == 1 || pick == 3);
    EXPECT_TRUE(newCycle);
}

TEST(QueueNavigatorTest, TheRandomPickIsUniformAmongFreshEntries)
{
    // Three fresh entries among many that are not: most quick draws miss, and
    // the listed fall-back must stay as fair as the quick path.
    for (const qsizetype size : { qsizetype(4), qsizetype(600) }) {
        Queue queue(std::string(static_cast<size_t>(size), '-'));
        for (const qsizetype fresh : { size - 1, size / 2, qsizetype(1) })
            queue.entries[fresh] = 'p';
        queue.entries[0] = 'P'; // current
        QRandomGenerator random(11);
        std::map<qsizetype, int> counts;
        constexpr int kDraws = 3000;
        for (int draw = 0; draw < kDraws; ++draw) {
            bool newCycle = false;
            ++counts[*QueueNavigator::randomPick(queue.view(), off, false, random, newCycle)];
        }
        ASSERT_EQ(counts.size(), 3u) << "queue of " << size;
        for (const auto& [index, count] : counts)
            EXPECT_NEAR(count, kDraws / 3, 150) << "entry " << index << " of " << size;
    }
}

// A run of failing picks, as the automatic advance makes them: each pick is
// fresh, every entry is tried once, and the end of the cycle is found.
TEST(QueueNavigatorTest, ADeckKeptAcrossFailingPicksTriesEachEntryOnce)
{
    Queue queue("P" + std::string(599, 'p'));
    QRandomGenerator random(5);
    ShuffleDeck deck;
    std::set<qsizetype> tried;
    for (;;) {
        const NavigationStep step = QueueNavigator::next(queue.view(), { true, off }, false, random, 0, &deck);
        if (step.action != Action::play)
            break;
        EXPECT_EQ(queue.entries[step.index], 'p') << "not fresh: " << step.index;
        tried.insert(step.index);
        queue.entries[step.index] = '-'; // the file fails and is marked
    }
    EXPECT_EQ(tried.size(), 599u);
    EXPECT_TRUE(deck.valid);
}

} // namespace
} // namespace quillmere
