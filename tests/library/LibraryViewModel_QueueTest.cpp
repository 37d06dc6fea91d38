// The current entry of the queue and the queue's texts.

#include "ViewModelFixture.h"
#include "ViewModelRecords.h"

namespace quillmere::test {
namespace {

class LibraryViewModelQueueTest : public ViewModelFixture { };

TEST_F(LibraryViewModelQueueTest, TheCurrentEntryIsTheFlaggedOneElseTheFirst)
{
    LibraryViewModel& vm = launch();
    // With an empty queue there is neither a current track nor a position text.
    EXPECT_EQ(vm.currentTrack(), std::nullopt);
    EXPECT_EQ(vm.queuePositionText(), std::nullopt);

    QList<QueueItem> queue;
    // Twelve entries make the total in the position text two digits long.
    for (int i = 1; i <= 12; ++i)
        queue << queueEntry(QStringLiteral("/music/%1.flac").arg(i), QStringLiteral("Song %1").arg(i));
    vm.setPlaylist(queue);
    EXPECT_EQ(vm.currentTrack(), queue[0]) << "nothing flagged: the first entry";
    // With nothing flagged, the first entry is the current track. The position text and
    // isTrackPlaying follow the flag, so they report nothing for this fallback entry.
    EXPECT_EQ(vm.queuePositionText(), std::nullopt);
    EXPECT_FALSE(vm.isTrackPlaying(QStringLiteral("/music/1.flac")));

    queue[2].isPlaying = true;
    queue[7].isPlaying = true; // never more than one in practice; the first one counts
    vm.setPlaylist(queue);
    EXPECT_EQ(vm.currentTrack(), queue[2]);
    // The position is one-based over the whole queue: index 2 of 12 shows as "3 / 12".
    EXPECT_EQ(vm.queuePositionText(), QStringLiteral("3 / 12"));
    EXPECT_TRUE(vm.isTrackPlaying(QStringLiteral("/music/3.flac")));
    EXPECT_FALSE(vm.isTrackPlaying(QStringLiteral("/music/8.flac")));
    // A missing path never matches an entry.
    EXPECT_FALSE(vm.isTrackPlaying(std::nullopt));
}

TEST_F(LibraryViewModelQueueTest, AnEntryWithoutAFileIsNeverTheOnePlaying)
{
    LibraryViewModel& vm = launch();
    // This single entry is flagged as playing but has an empty path.
    vm.setPlaylist({ queueEntry({}, QStringLiteral("Lost"), {}, {}, true) });
    EXPECT_EQ(vm.currentTrack()->title, QStringLiteral("Lost"));
    // An empty path does not count as the playing track, even though the flagged entry is still
    // the current track and yields "1 / 1".
    EXPECT_FALSE(vm.isTrackPlaying(QString()));
    EXPECT_EQ(vm.queuePositionText(), QStringLiteral("1 / 1"));
}

TEST_F(LibraryViewModelQueueTest, SourceAndCountTextsFollowTheLanguage)
{
    LibraryViewModel& vm = launch();
    EXPECT_EQ(vm.queueSourceText(), std::nullopt) << "empty queue";
    EXPECT_EQ(vm.playlistCount(), QStringLiteral("0 items"));

    vm.setPlaylist({ queueEntry(QStringLiteral("/a.flac"), QStringLiteral("A")) });
    // Each case pairs a language with a source label. A missing label falls back to the library's
    // name in that language, and the English count stays "1 items" with no singular form.
    const struct {
        AppLanguage language;
        std::optional<QString> label;
        QString source;
        QString count;
    } cases[] = {
        { AppLanguage::english, std::nullopt, QStringLiteral("Playing from: Library"), QStringLiteral("1 items") },
        { AppLanguage::english, QStringLiteral("Blue Train"), QStringLiteral("Playing from: Blue Train"),
            QStringLiteral("1 items") },
        { AppLanguage::simplifiedChinese, std::nullopt, QStringLiteral("播放来源: 资料库"), QStringLiteral("1 项") },
        { AppLanguage::simplifiedChinese, QStringLiteral("Blue Train"), QStringLiteral("播放来源: Blue Train"),
            QStringLiteral("1 项") },
    };
    // All cases run on one view model, so each case sets both the language and the label rather
    // than relying on the previous state.
    for (const auto& c : cases) {
        vm.setLanguageSetting(c.language);
        vm.setQueueSourceLabel(c.label);
        EXPECT_EQ(vm.queueSourceText(), c.source);
        EXPECT_EQ(vm.playlistCount(), c.count);
    }
}

} // namespace
} // namespace quillmere::test
