#pragma once

// Runs one function over many inputs on a thread pool and returns the results
// in input order. The pool's thread limit is the bound on how many run at
// once; inputs are started in index order and each finished run lets the next
// one start, so the window slides rather than waiting for whole groups.
//
// Thread: the calling thread blocks until every run has finished; it must not
// be one of the pool's own threads (it would wait for work queued behind it).
// Results are written to distinct slots, so the runs share no mutable state.

#include <QList>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <optional>
#include <vector>

namespace quillmere {

// The first index of each chunk of `size` items, for a mapInOrder() over chunks of `count` items.
inline QList<qsizetype> chunkStarts(qsizetype count, qsizetype size)
{
    QList<qsizetype> starts;
    starts.reserve((count + size - 1) / size);
    for (qsizetype start = 0; start < count; start += size)
        starts.append(start);
    return starts;
}

template <typename Input, typename Function>
auto mapInOrder(QThreadPool& pool, const QList<Input>& inputs, Function function)
    -> QList<decltype(function(inputs.front()))>
{
    using Output = decltype(function(inputs.front()));
    QList<Output> results;
    if (inputs.isEmpty())
        return results;

    std::vector<std::optional<Output>> slots(static_cast<std::size_t>(inputs.size()));
    QSemaphore finished;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        pool.start([&, i] {
            slots[static_cast<std::size_t>(i)].emplace(function(inputs[i]));
            finished.release();
        });
    }
    finished.acquire(static_cast<int>(inputs.size()));

    results.reserve(inputs.size());
    for (std::optional<Output>& slot : slots) {
        if (slot)
            results.append(std::move(*slot));
    }
    return results;
}

// The items not flagged in `gone` (one flag per item), in order: each chunk of `chunk` items copies its items
// that stay to their places in the list left, on the pool.
template <typename Item>
QList<Item> keptInOrder(QThreadPool& pool, const QList<Item>& items, const std::vector<bool>& gone, qsizetype chunk)
{
    const QList<qsizetype> starts = chunkStarts(items.size(), chunk);
    const auto endOf = [&](qsizetype start) { return std::min(start + chunk, items.size()); };
    // Each chunk's first place in the list left, by chunk number.
    QList<qsizetype> chunks;
    QList<qsizetype> firstPlaces;
    qsizetype kept = 0;
    for (qsizetype number = 0; number < starts.size(); ++number) {
        chunks.append(number);
        firstPlaces.append(kept);
        for (qsizetype index = starts[number]; index < endOf(starts[number]); ++index)
            kept += gone[static_cast<std::size_t>(index)] ? 0 : 1;
    }
    QList<Item> left(kept);
    Item* places = left.data();
    mapInOrder(pool, chunks, [&](qsizetype number) {
        qsizetype place = firstPlaces[number];
        for (qsizetype index = starts[number]; index < endOf(starts[number]); ++index) {
            if (!gone[static_cast<std::size_t>(index)])
                places[place++] = items[index];
        }
        return place;
    });
    return left;
}

} // namespace quillmere
