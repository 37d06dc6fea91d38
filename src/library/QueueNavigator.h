#pragma once

// Which queue entry plays next or previous, under the shuffle switch and the
// repeat mode: plain functions of what they are shown of the queue, with the
// random source handed in. They only choose; the view model plays the choice.
//
// Next (manual: a user's request; otherwise the automatic advance):
//   repeat one, automatic, current entry playable   the current entry again
//   shuffle                                         a random pick (below); none: finish
//   no current entry                                the first playable entry; none: nothing
//   in order                                        the next playable entry after the current one;
//                                                   at the end, with repeat all or manual, the first
//                                                   playable entry of the queue (none: finish); else finish
// Previous (always a user's request; repeat one plays no part):
//   shuffle                                         a random pick as for a manual next; none: nothing
//   no current entry                                the first playable entry; none: nothing
//   in order                                        the nearest playable entry before the current one;
//                                                   none, with repeat all, the last playable entry; else nothing
// Random pick: a uniform choice among the playable entries that are neither
// current nor in the shuffle history. When none is left, an automatic step
// without repeat all gets nothing; otherwise a new cycle starts (the history
// is emptied) and the choice is among the playable entries but the current
// one, or among all of them when only one is playable or none is current.
//
// Thread: any; the functions keep no state.

#include "model/SettingEnums.h"

#include <QRandomGenerator>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

namespace quillmere {

// What the navigator is shown of the queue.
struct NavigationQueue {
    qsizetype size = 0;
    std::optional<qsizetype> current;
    std::function<bool(qsizetype)> isPlayable;
    std::function<bool(qsizetype)> wasPlayed; // in the shuffle history
};

// The fresh entries of a shuffle cycle, kept from one pick to the next while
// only picks change what is fresh (a run of failing entries): then each pick
// costs a few draws instead of a pass over the queue. It may hold entries that
// are no longer fresh (they are dropped when drawn), never miss a fresh one.
struct ShuffleDeck {
    std::vector<qsizetype> entries;
    bool valid = false;
};

struct NavigationRules {
    bool shuffle = false;
    PlaybackRepeatMode repeat = PlaybackRepeatMode::off;
};

struct NavigationStep {
    enum class Action {
        play, // the entry at index
        finish, // playback ends as at the end of the queue
        none, // nothing happens
    };
    Action action = Action::none;
    qsizetype index = -1;
    bool newShuffleCycle = false; // empty the shuffle history before playing
    // For a next in order: how many places of its search it went through,
    // the chosen one included. A later search from the same current entry
    // may skip them while they stay unplayable (see QueueNavigator::next).
    qsizetype searched = 0;

    static NavigationStep play(qsizetype index) { return { Action::play, index }; }
    static NavigationStep finish() { return { Action::finish }; }
    static NavigationStep nothing() { return { Action::none }; }
    bool operator==(const NavigationStep&) const = default;
};

namespace QueueNavigator {

// The next entry. knownUnplayable: places of the in-order search already
// found unplayable by an earlier search from the same current entry (a run of
// failing entries then costs one pass over the queue, not one per entry).
NavigationStep next(const NavigationQueue& queue, const NavigationRules& rules, bool manual, QRandomGenerator& random,
    qsizetype knownUnplayable = 0, ShuffleDeck* deck = nullptr);
NavigationStep previous(const NavigationQueue& queue, const NavigationRules& rules, QRandomGenerator& random);
// The random pick; newCycle tells whether the history must be emptied.
// With a deck, picks from it while it is valid, and fills it when the fresh entries are listed.
std::optional<qsizetype> randomPick(const NavigationQueue& queue, PlaybackRepeatMode repeat, bool manual,
    QRandomGenerator& random, bool& newCycle, ShuffleDeck* deck = nullptr);

} // namespace QueueNavigator

} // namespace quillmere
