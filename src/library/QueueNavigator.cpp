#include "library/QueueNavigator.h"

#include <vector>

namespace quillmere::QueueNavigator {
namespace {

// Draws tried at random before the candidates are listed: with most entries
// fresh a pick costs a few look-ups, not a pass over a long queue.
constexpr int kQuickDraws = 16;

qsizetype uniformIndex(QRandomGenerator& random, qsizetype count)
{
    return static_cast<qsizetype>(random.bounded(static_cast<quint64>(count)));
}

std::optional<qsizetype> firstPlayable(const NavigationQueue& queue, qsizetype skip, qsizetype& searched)
{
    for (qsizetype index = skip; index < queue.size; ++index) {
        if (queue.isPlayable(index)) {
            searched = index + 1;
            return index;
        }
    }
    return std::nullopt;
}

} // namespace

namespace {

// A random pick made a step; none: `otherwise`.
NavigationStep shuffleStep(const NavigationQueue& queue, PlaybackRepeatMode repeat, bool manual,
    QRandomGenerator& random, ShuffleDeck* deck, NavigationStep otherwise)
{
    bool newCycle = false;
    const std::optional<qsizetype> pick = randomPick(queue, repeat, manual, random, newCycle, deck);
    if (!pick)
        return otherwise;
    NavigationStep step = NavigationStep::play(*pick);
    step.newShuffleCycle = newCycle;
    return step;
}

} // namespace

std::optional<qsizetype> randomPick(const NavigationQueue& queue, PlaybackRepeatMode repeat, bool manual,
    QRandomGenerator& random, bool& newCycle, ShuffleDeck* deck)
{
    newCycle = false;
    if (queue.size == 0)
        return std::nullopt;
    const auto isFresh
        = [&](qsizetype index) { return index != queue.current && queue.isPlayable(index) && !queue.wasPlayed(index); };
    // A draw kept only when it is fresh, from the whole queue or from a deck
    // that holds every fresh entry, is a uniform draw among the fresh entries.
    if (deck && deck->valid) {
        std::vector<qsizetype>& entries = deck->entries;
        while (!entries.empty()) {
            const auto drawn = static_cast<std::size_t>(uniformIndex(random, static_cast<qsizetype>(entries.size())));
            if (isFresh(entries[drawn]))
                return entries[drawn];
            entries[drawn] = entries.back();
            entries.pop_back();
        }
    } else {
        for (int draw = 0; draw < kQuickDraws; ++draw) {
            const qsizetype index = uniformIndex(random, queue.size);
            if (isFresh(index))
                return index;
        }
    }

    std::vector<qsizetype> playable;
    std::vector<qsizetype> fresh;
    for (qsizetype index = 0; index < queue.size; ++index) {
        if (!queue.isPlayable(index))
            continue;
        playable.push_back(index);
        if (index != queue.current && !queue.wasPlayed(index))
            fresh.push_back(index);
    }
    if (deck)
        *deck = { fresh, true };
    if (!fresh.empty())
        return fresh[uniformIndex(random, static_cast<qsizetype>(fresh.size()))];
    if (playable.empty())
        return std::nullopt;
    if (repeat != PlaybackRepeatMode::all && !manual)
        return std::nullopt;

    newCycle = true;
    if (playable.size() >= 2 && queue.current)
        std::erase(playable, *queue.current);
    return playable[uniformIndex(random, static_cast<qsizetype>(playable.size()))];
}

NavigationStep next(const NavigationQueue& queue, const NavigationRules& rules, bool manual, QRandomGenerator& random,
    qsizetype knownUnplayable, ShuffleDeck* deck)
{
    const std::optional<qsizetype> current = queue.current;
    if (rules.repeat == PlaybackRepeatMode::one && !manual && current && queue.isPlayable(*current))
        return NavigationStep::play(*current);

    if (rules.shuffle)
        return shuffleStep(queue, rules.repeat, manual, random, deck, NavigationStep::finish());

    qsizetype searched = 0;
    if (!current) {
        const std::optional<qsizetype> first = firstPlayable(queue, knownUnplayable, searched);
        if (!first)
            return NavigationStep::nothing();
        NavigationStep step = NavigationStep::play(*first);
        step.searched = searched;
        return step;
    }

    // The places after the current entry, then, when the queue may wrap, the
    // whole queue from the top: its entries after the current one are
    // unplayable by then, so searching up to the current entry is enough.
    const bool wrap = rules.repeat == PlaybackRepeatMode::all || manual;
    const qsizetype places = wrap ? queue.size : queue.size - *current - 1;
    for (qsizetype place = knownUnplayable; place < places; ++place) {
        const qsizetype index = (*current + 1 + place) % queue.size;
        if (queue.isPlayable(index)) {
            NavigationStep step = NavigationStep::play(index);
            step.searched = place + 1;
            return step;
        }
    }
    return NavigationStep::finish();
}

NavigationStep previous(const NavigationQueue& queue, const NavigationRules& rules, QRandomGenerator& random)
{
    if (rules.shuffle) // a new random pick, as for a manual next
        return shuffleStep(queue, rules.repeat, true, random, nullptr, NavigationStep::nothing());

    qsizetype searched = 0;
    if (!queue.current) {
        const std::optional<qsizetype> first = firstPlayable(queue, 0, searched);
        return first ? NavigationStep::play(*first) : NavigationStep::nothing();
    }
    for (qsizetype index = *queue.current - 1; index >= 0; --index) {
        if (queue.isPlayable(index))
            return NavigationStep::play(index);
    }
    if (rules.repeat == PlaybackRepeatMode::all) {
        for (qsizetype index = queue.size - 1; index >= 0; --index) {
            if (queue.isPlayable(index))
                return NavigationStep::play(index);
        }
    }
    return NavigationStep::nothing();
}

} // namespace quillmere::QueueNavigator
