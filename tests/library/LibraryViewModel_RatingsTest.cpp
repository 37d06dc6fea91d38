/*
 * Tests how LibraryViewModel keeps loved paths, ratings and play counts, and how it stores them in
 * the defaults. A write spy counts the writes to each key, and relaunch reloads the stored tables
 * to confirm they survive a restart. Paths are treated as exact strings, so two Unicode forms of
 * one name are kept apart.
 */
#include "ViewModelFixture.h"

namespace quillmere::test {
namespace {

namespace Keys = DefaultsKeys;

const QString kPath = QStringLiteral("/music/Album/01 Song.flac");

class LibraryViewModelRatingsTest : public ViewModelFixture { };

TEST_F(LibraryViewModelRatingsTest, TogglingTwiceGivesTheSetBackAndWritesTwice)
{
    LibraryViewModel& vm = launch();
    const auto writes = spyWrites();
    // Toggling adds the path when it is absent and removes it when present, writing lovedPaths
    // each time.
    vm.toggleLoved(kPath);
    EXPECT_TRUE(vm.lovedPaths().contains(kPath));
    vm.toggleLoved(kPath);
    EXPECT_TRUE(vm.lovedPaths().isEmpty());
    EXPECT_EQ(writesOf(*writes, Keys::lovedPaths), 2);

    // With no path, neither call writes, so the total stays at the 2 writes from the toggles.
    vm.toggleLoved(std::nullopt);
    vm.setRating(3, std::nullopt);
    EXPECT_EQ(writes->count(), 2) << "a missing path does nothing";
}

TEST_F(LibraryViewModelRatingsTest, RatingsAreClampedOrCleared)
{
    LibraryViewModel& vm = launch();
    const auto writes = spyWrites();
    const struct {
        qint64 rating;
        std::optional<qint64> stored;
    } cases[]
        = { { 9, 5 }, { 3, 3 }, { 1, 1 }, { 0, std::nullopt }, { 4, 4 }, { -3, std::nullopt }, { -3, std::nullopt } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rating);
        vm.setRating(c.rating, kPath);
        EXPECT_EQ(vm.trackRatings().value(kPath), c.stored);
        const DefaultsValue::Dictionary stored = defaults().value(Keys::trackRatings).toDictionary();
        // The in-memory table and the stored dictionary must agree on whether the path has a
        // rating.
        EXPECT_EQ(stored.contains(kPath), c.stored.has_value());
    }
    // 7 is one write per setRating call, including the second -3.
    EXPECT_EQ(writesOf(*writes, Keys::trackRatings), 7) << "clearing a rating that is not there still writes";
}

TEST_F(LibraryViewModelRatingsTest, TablesSurviveARestart)
{
    LibraryViewModel& vm = launch();
    const QStringList loved { QStringLiteral("/a.mp3"), QStringLiteral("/b.mp3"), QStringLiteral("/c.mp3") };
    for (const QString& path : loved)
        vm.toggleLoved(path);
    vm.setRating(4, QStringLiteral("/a.mp3"));
    // Play counts are changed by editing a copy and handing the whole table back through
    // setPlayCounts.
    PathTable<qint64> counts = vm.playCounts();
    counts.insert(QStringLiteral("/b.mp3"), 4);
    vm.setPlayCounts(counts);

    const DefaultsValue stored = defaults().value(Keys::lovedPaths);
    // Loved paths are stored as a list, unlike ratings and play counts, which are read back as
    // dictionaries.
    ASSERT_EQ(stored.type(), DefaultsValue::Type::List) << "stored as a list of texts";

    LibraryViewModel& next = relaunch();
    EXPECT_EQ(next.lovedPaths(), PathSet::fromList(loved));
    EXPECT_EQ(next.trackRatings().value(QStringLiteral("/a.mp3")), 4);
    EXPECT_EQ(next.playCounts().value(QStringLiteral("/b.mp3")), 4);
    // "/c.mp3" was loved but never counted, so it has no play-count entry and the supplied default
    // 0 is returned.
    EXPECT_EQ(next.playCounts().value(QStringLiteral("/c.mp3"), 0), 0);
}

TEST_F(LibraryViewModelRatingsTest, PathsThatDifferOnlyByNormalisationAreTwoTracks)
{
    LibraryViewModel& vm = launch();
    // The composed form uses a single "é" character, while the decomposed form is "e" followed by
    // a combining acute accent.
    const QString composed = QStringLiteral("/music/Caf\u00e9.flac");
    const QString decomposed = QStringLiteral("/music/Cafe\u0301.flac");
    vm.toggleLoved(composed);
    EXPECT_TRUE(vm.lovedPaths().contains(composed));
    EXPECT_FALSE(vm.lovedPaths().contains(decomposed));
    vm.toggleLoved(decomposed);
    EXPECT_EQ(vm.lovedPaths().size(), 2);
    // Rating the decomposed form leaves the composed path unrated.
    vm.setRating(2, decomposed);
    EXPECT_EQ(vm.trackRatings().value(composed), std::nullopt);
    EXPECT_EQ(vm.trackRatings().value(decomposed), 2);
}

TEST_F(LibraryViewModelRatingsTest, LargeTableRoundTripsThroughTheFile)
{
    LibraryViewModel& vm = launch();
    PathTable<qint64> counts;
    // 5000 distinct paths with counts 0 to 4999 check that no entry is lost or altered on its way
    // through storage.
    for (int i = 0; i < 5000; ++i)
        counts.insert(QStringLiteral("/music/%1.flac").arg(i), i);
    vm.setPlayCounts(counts);
    EXPECT_EQ(defaults().value(Keys::playCounts).toDictionary().size(), 5000);
    EXPECT_EQ(relaunch().playCounts(), counts);
}

} // namespace
} // namespace quillmere::test
