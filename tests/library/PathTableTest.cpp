/*
 * Checks PathTable and PathSet, which are keyed by path strings. A copy and its original must
 * change independently, and keys must match by their exact characters rather than by Unicode
 * normalisation. Equality must depend on contents alone. A copy read on another thread must keep
 * its values while the original is edited.
 */
#include "library/PathTable.h"

#include <gtest/gtest.h>

#include <thread>

namespace quillmere {
namespace {

TEST(PathTableTest, CopiesAreIndependent)
{
    PathTable<qint64> original;
    for (int i = 0; i < 1000; ++i)
        original.insert(QStringLiteral("/m/%1.flac").arg(i), i);
    // The copy starts with the same 1000 entries. The edits below change one existing key, remove
    // one and add one.
    PathTable<qint64> copy = original;

    copy.insert(QStringLiteral("/m/7.flac"), 70);
    copy.remove(QStringLiteral("/m/8.flac"));
    copy.insert(QStringLiteral("/m/new.flac"), 1);

    EXPECT_EQ(original.size(), 1000);
    EXPECT_EQ(original.value(QStringLiteral("/m/7.flac")), 7);
    EXPECT_TRUE(original.contains(QStringLiteral("/m/8.flac")));
    EXPECT_FALSE(original.contains(QStringLiteral("/m/new.flac")));
    // 1000 − 1 + 1 = 1000, since the copy lost /m/8 and gained /m/new.
    EXPECT_EQ(copy.size(), 1000);
    EXPECT_EQ(copy.value(QStringLiteral("/m/7.flac")), 70);
    EXPECT_FALSE(copy == original);
}

// Names that differ only by Unicode normalisation are two files on the disk, so two entries.
TEST(PathTableTest, KeysMatchByTheirBytes)
{
    const QString composed = QStringLiteral("/\u00c5ngstr\u00f6m.mp3");
    const QString decomposed = QStringLiteral("/A\u030angstro\u0308m.mp3");
    PathTable<qint64> table;
    table.insert(decomposed, 3);
    // The composed spelling finds nothing stored under the decomposed one.
    EXPECT_EQ(table.value(composed), std::nullopt);
    table.insert(composed, 4);
    EXPECT_EQ(table.value(decomposed), 3);
    EXPECT_EQ(table.size(), 2);
    // remove() reports true only while the key is there, so the second call returns false.
    EXPECT_TRUE(table.remove(composed));
    EXPECT_FALSE(table.remove(composed));
    EXPECT_EQ(table.toHash().keys(), QStringList { decomposed }) << "kept as it was named";

    // Four names with the composed one given twice: the duplicate collapses, but the two spellings
    // stay apart, so the set holds 3.
    PathSet set = PathSet::fromList({ composed, decomposed, QStringLiteral("/other.mp3"), composed });
    EXPECT_EQ(set.size(), 3);
    EXPECT_TRUE(set.contains(decomposed));
}

TEST(PathTableTest, EqualTablesCompareEqualWhateverTheirHistory)
{
    PathTable<QList<double>> a;
    PathTable<QList<double>> b;
    a.insert(QStringLiteral("/x"), { 1, 2 });
    a.insert(QStringLiteral("/y"), { 3, 4 });
    b.insert(QStringLiteral("/y"), { 3, 4 });
    b.insert(QStringLiteral("/z"), { 0 });
    // b also adds and removes /z and inserts in another order, and equality must ignore both.
    b.remove(QStringLiteral("/z"));
    b.insert(QStringLiteral("/x"), { 1, 2 });
    EXPECT_TRUE(a == b);
    // A round trip through a hash gives back an equal table.
    EXPECT_EQ(PathTable<QList<double>>::fromHash(a.toHash()), a);
}

// The view model hands a snapshot to the defaults writer and keeps changing its
// own copy while the writer reads the snapshot on its thread.
TEST(PathTableTest, SnapshotReadOnAnotherThreadKeepsItsValuesWhileTheOriginalChanges)
{
    constexpr int kEntries = 4000;
    PathTable<qint64> table;
    for (int i = 0; i < kEntries; ++i)
        table.insert(QStringLiteral("/m/%1.flac").arg(i), i);

    auto sumOf = [](const PathTable<qint64>& t) {
        qint64 sum = 0;
        t.forEach([&](const QString&, qint64 value) { sum += value; });
        return sum;
    };
    for (qint64 round = 0; round < 8; ++round) {
        // The copy is taken at the start of each round, so expected is the table's sum at that
        // moment.
        const PathTable<qint64> snapshot = table;
        const qint64 expected = sumOf(snapshot);
        qint64 seen = 0;
        // The writer thread reads the snapshot while this thread edits the table below, and none
        // of those edits may reach it.
        std::thread writer([&] { seen = sumOf(snapshot); });
        // Every third entry, 1334 of them, is rewritten to a value one above the last round's.
        // That moves the table's sum by far more than the single small removal after it takes
        // away, so the sum always ends up different.
        for (int i = 0; i < kEntries; i += 3)
            table.insert(QStringLiteral("/m/%1.flac").arg(i), i + round + 1);
        table.remove(QStringLiteral("/m/%1.flac").arg(round));
        writer.join();

        EXPECT_EQ(seen, expected) << "round " << round;
        EXPECT_EQ(sumOf(snapshot), expected) << "round " << round;
        EXPECT_NE(sumOf(table), expected) << "round " << round;
    }
}

} // namespace
} // namespace quillmere
