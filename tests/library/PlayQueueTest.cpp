/*
 * Checks PlayQueue's bookkeeping across replace, append, move, removeIf, setCurrent and two
 * hand-offs to a worker. That bookkeeping is the entry list, the one current entry flagged
 * isPlaying with its index, and a cache of local paths by index. In a hand-off the queue gives out
 * a snapshot or a grown copy, the worker builds a result away from the queue, and the queue takes
 * it back with adoptRemaining() or adopt(). adopt() takes a grown copy only when nothing but the
 * current entry changed in the meantime. expectConsistent() is the shared check that flags, index
 * and paths agree after each step.
 */
#include "library/PlayQueue.h"

#include "ViewModelRecords.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>

namespace quillmere::test {
namespace {

// Five entries /q/0.flac ... /q/4.flac titled "0" ... "4".
QList<QueueItem> fiveEntries()
{
    QList<QueueItem> entries;
    for (int i = 0; i < 5; ++i)
        entries << queueEntry(QStringLiteral("/q/%1.flac").arg(i), QString::number(i));
    return entries;
}

QString titles(const PlayQueue& queue)
{
    QStringList list;
    for (const QueueItem& entry : queue.entries())
        list << entry.title;
    return list.join(',');
}

// Every flag, the index and the cached paths tell the same story.
void expectConsistent(const PlayQueue& queue)
{
    // Paths are checked against titles because each fixture entry's file is /q/<title>.flac, so a
    // cache slot left stale by a move or removal shows up here.
    qsizetype flagged = 0;
    for (qsizetype i = 0; i < queue.size(); ++i) {
        flagged += queue.at(i).isPlaying ? 1 : 0;
        EXPECT_EQ(queue.pathAt(i), QStringLiteral("/q/%1.flac").arg(queue.at(i).title)) << "index " << i;
        if (queue.at(i).isPlaying) {
            EXPECT_EQ(queue.currentIndex(), i);
        }
    }
    // An optional holding index 0 still converts to true, so this demands exactly one flag
    // whenever there is a current entry and none otherwise.
    EXPECT_EQ(flagged, queue.currentIndex() ? 1 : 0);
}

TEST(PlayQueueTest, OnlyTheFirstFlaggedEntryStaysCurrent)
{
    QList<QueueItem> entries = fiveEntries();
    // Two flags come in. replace() keeps index 1, and expectConsistent passing shows that the flag
    // at 3 was cleared.
    entries[1].isPlaying = true;
    entries[3].isPlaying = true;
    PlayQueue queue;
    queue.replace(entries);
    EXPECT_EQ(queue.currentIndex(), 1);
    expectConsistent(queue);

    // A flagged append while index 1 is current, so the new flag must be dropped.
    QList<QueueItem> more { queueEntry(QStringLiteral("/q/5.flac"), QStringLiteral("5"), {}, {}, true) };
    queue.append(more);
    EXPECT_EQ(queue.currentIndex(), 1) << "an appended flag never takes over";
    expectConsistent(queue);

    queue.setCurrent(std::nullopt);
    // With no current entry, the appended entry's flag makes it current at index 6, after the
    // first six entries.
    queue.append({ queueEntry(QStringLiteral("/q/6.flac"), QStringLiteral("6"), {}, {}, true) });
    EXPECT_EQ(queue.currentIndex(), 6) << "with none current, it does";
    expectConsistent(queue);
}

TEST(PlayQueueTest, MovesKeepTheCurrentEntryAndThePaths)
{
    const struct {
        qsizetype from, to;
        // In each row the moved entry ends up at index to, so {1, 4} puts entry 1 last.
        const char* order;
    } cases[] = {
        { 0, 3, "1,2,3,0,4" }, // moving down: just after the target
        { 3, 0, "3,0,1,2,4" }, // moving up: just before it
        { 4, 0, "4,0,1,2,3" }, { 1, 4, "0,2,3,4,1" }, { 2, 2, "0,1,2,3,4" },
        { 2, 7, "0,1,2,3,4" }, // out of range: nothing
    };
    for (const auto& c : cases) {
        // Every current index is tried with every move, so the current entry is followed whether
        // it is the moved one, lies between the two ends, or lies outside them.
        for (qsizetype current = 0; current < 5; ++current) {
            PlayQueue queue;
            queue.replace(fiveEntries());
            for (qsizetype i = 0; i < 5; ++i)
                (void)queue.pathAt(i); // fill the cache before the move
            queue.setCurrent(current);
            // The id, not the index, is what must follow the entry through the move.
            const QUuid currentID = queue.at(current).id();
            queue.move(c.from, c.to);
            SCOPED_TRACE(testing::Message() << c.from << "->" << c.to << ", current " << current);
            EXPECT_EQ(titles(queue), QString::fromLatin1(c.order));
            ASSERT_TRUE(queue.currentIndex());
            EXPECT_EQ(queue.at(*queue.currentIndex()).id(), currentID);
            expectConsistent(queue);
        }
    }
}

TEST(PlayQueueTest, RemovalRepairsTheIndexOrLeavesNoCurrentEntry)
{
    PlayQueue queue;
    queue.replace(fiveEntries());
    (void)queue.pathAt(4);
    queue.setCurrent(3);
    auto byTitle = [](std::initializer_list<const char*> titles) {
        return [titles](const QueueItem& entry) {
            return std::any_of(titles.begin(), titles.end(), [&](const char* t) { return entry.title == t; });
        };
    };
    EXPECT_EQ(queue.removeIf(byTitle({ "0", "2" })), 2);
    EXPECT_EQ(titles(queue), QStringLiteral("1,3,4"));
    // Two entries before index 3 go, so the current entry, titled 3, moves to index 1.
    EXPECT_EQ(queue.currentIndex(), 1);
    expectConsistent(queue);

    EXPECT_EQ(queue.removeIf(byTitle({ "9" })), 0);
    EXPECT_EQ(queue.removeIf(byTitle({ "3" })), 1);
    // Removing the current entry leaves no current entry rather than picking a neighbour.
    EXPECT_EQ(queue.currentIndex(), std::nullopt);
    expectConsistent(queue);
}

// What a removal leaves, worked out in pieces over the library's work pool and taken over whole, is what
// removeIf() leaves: the entries in order, the current entry and the paths, across the pieces' borders.
TEST(PlayQueueTest, WhatARemovalLeavesIsWhatRemoveIfLeaves)
{
    constexpr int kEntries = 10000; // several pieces
    QList<QueueItem> entries;
    for (int i = 0; i < kEntries; ++i) {
        // Every 97th entry has no file; the files repeat, so that one file goes in several places.
        entries << queueEntry(i % 97 == 5 ? QString() : QStringLiteral("/q/%1.flac").arg(i % 5000), QString::number(i));
    }
    const auto goesByNumber = [](const QString& path) {
        const int file = QFileInfo(path).completeBaseName().toInt();
        // Files whose number is 3 mod 7 go, plus 4095 and 4096. Each file sits at two indexes, i
        // and i + 5000.
        return file % 7 == 3 || file == 4095 || file == 4096;
    };
    struct Case {
        const char* name;
        std::optional<qsizetype> current;
        std::function<bool(const QString&)> goes;
    };
    // Index 9001 holds file 4001, and 4001 mod 7 = 4, so it stays. Index 8195 holds file 3195, and
    // 3195 mod 7 = 3, so it goes.
    const Case cases[] = {
        { "the current entry stays, in a later piece", 9001, goesByNumber },
        { "the current entry goes", 8195, goesByNumber },
        { "no current entry", std::nullopt, goesByNumber },
        { "nothing goes", 4100, [](const QString&) { return false; } },
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        PlayQueue queue;
        queue.replace(entries);
        for (qsizetype i = 0; i < 3000; ++i)
            (void)queue.pathAt(i); // some paths known, the rest worked out
        queue.setCurrent(step.current);
        // The twin gets the same list and current entry but no cached paths, and removeIf() cuts
        // it as the reference.
        PlayQueue twin;
        twin.replace(entries);
        twin.setCurrent(step.current);

        // remaining() works on a snapshot with a predicate over local paths. The twin's predicate
        // applies the same rule to each entry's URL and skips entries that have none.
        PlayQueue::Remaining left = PlayQueue::remaining(queue.snapshot(), step.goes);
        const qsizetype removed = twin.removeIf(
            [&](const QueueItem& entry) { return entry.sourceURL() && step.goes(entry.sourceURL()->toLocalFile()); });
        EXPECT_EQ(left.removed, removed);
        for (qsizetype i = 0; i < kEntries; ++i) {
            // positions maps each original index to its index among the remaining entries,
            // negative for an entry that was removed.
            const qsizetype position = left.positions[static_cast<std::size_t>(i)];
            ASSERT_TRUE(position < 0 || left.entries[position].title == QString::number(i)) << "entry " << i;
        }
        // Nothing touched the queue since the snapshot, so taking the result must succeed.
        ASSERT_TRUE(queue.adoptRemaining(std::move(left)));
        ASSERT_EQ(queue.size(), twin.size());
        EXPECT_EQ(titles(queue), titles(twin));
        EXPECT_EQ(queue.currentIndex(), twin.currentIndex());
        for (qsizetype i = 0; i < queue.size(); ++i) {
            ASSERT_EQ(queue.at(i).isPlaying, twin.at(i).isPlaying) << "index " << i;
            ASSERT_EQ(queue.pathAt(i), twin.pathAt(i)) << "index " << i;
        }
    }
}

TEST(PlayQueueTest, SettingTheCurrentEntryTouchesOnlyTwoEntries)
{
    PlayQueue queue;
    queue.replace(fiveEntries());
    queue.setCurrent(1);
    const QList<QueueItem> before = queue.entries(); // shares the list until the next change
    queue.setCurrent(4);
    for (qsizetype i = 0; i < 5; ++i) {
        if (i == 1 || i == 4) {
            // Only the old and new current entries differ from the shared list: entry 1 lost its
            // flag and entry 4 gained it.
            EXPECT_NE(queue.at(i), before[i]);
        } else {
            EXPECT_EQ(queue.at(i), before[i]);
        }
    }
    EXPECT_TRUE(queue.at(4).isPlaying);
    EXPECT_EQ(queue.indexOf(before[2].id()), 2);
    EXPECT_EQ(queue.indexOfPath(QStringLiteral("/q/3.flac")), 3);
    // A path with no entry gives no index.
    EXPECT_EQ(queue.indexOfPath(QStringLiteral("/q/9.flac")), std::nullopt);
}

// What a worker does with a copy: makes it its own, works out the paths and appends the new entries.
PlayQueue::Grown grow(PlayQueue::Grown grown, const QStringList& newTitles)
{
    // Makes the copy's list its own before it is walked and grown.
    grown.entries.detach();
    // One path for each existing entry, then one for each new entry, in list order.
    for (const QueueItem& entry : grown.entries)
        grown.paths.emplace_back(entry.sourceURL()->toLocalFile());
    for (const QString& title : newTitles) {
        const QString path = QStringLiteral("/q/%1.flac").arg(title);
        // New entries arrive flagged as playing. adopt() lets the first of them become current
        // only when the queue has no current entry.
        grown.entries << queueEntry(path, title, {}, {}, true);
        grown.paths.emplace_back(path);
    }
    return grown;
}

TEST(PlayQueueTest, AGrownCopyIsTakenWhileOnlyTheCurrentEntryChanged)
{
    struct Case {
        const char* meanwhile;
        std::function<void(PlayQueue&)> change;
        bool taken;
        const char* titles; // after adopt()
        std::optional<qsizetype> current;
    };
    // Each row gives what happens to the queue between grownCopy() and adopt(), whether the copy
    // is taken, and the titles and current index afterwards.
    const QList<Case> cases {
        { "nothing", [](PlayQueue&) {}, true, "0,1,2,3,4,5,6", 1 },
        { "another current entry", [](PlayQueue& q) { q.setCurrent(3); }, true, "0,1,2,3,4,5,6", 3 },
        { "no current entry", [](PlayQueue& q) { q.setCurrent(std::nullopt); }, true, "0,1,2,3,4,5,6", 5 },
        { "an append", [](PlayQueue& q) { q.append({ queueEntry("/q/9.flac", "9") }); }, false, "0,1,2,3,4,9", 1 },
        { "a move", [](PlayQueue& q) { q.move(0, 4); }, false, "1,2,3,4,0", 0 },
        { "a removal", [](PlayQueue& q) { q.removeIf([](const QueueItem& e) { return e.title == "4"; }); }, false,
            "0,1,2,3", 1 },
        { "a new list", [](PlayQueue& q) { q.replace(fiveEntries()); }, false, "0,1,2,3,4", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        PlayQueue queue;
        queue.replace(fiveEntries());
        queue.setCurrent(1);
        PlayQueue::Grown grown = grow(queue.grownCopy(), { "5", "6" });
        c.change(queue);
        // Read after the change, so only adopt() can move the revision, and it does so only when
        // it takes the copy.
        const quint64 revision = queue.revision();
        const std::optional<QList<QueueItem>> replaced = queue.adopt(std::move(grown));
        // A value comes back exactly when the copy is taken.
        EXPECT_EQ(replaced.has_value(), c.taken);
        EXPECT_EQ(queue.revision() != revision, c.taken);
        EXPECT_EQ(titles(queue), QString::fromLatin1(c.titles));
        EXPECT_EQ(queue.currentIndex(), c.current) << "a new entry's flag counts only while none is current";
        expectConsistent(queue);
    }
}

} // namespace
} // namespace quillmere::test
