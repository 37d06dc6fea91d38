#include "ViewModelFixture.h"

#include "model/MetadataCache.h"

#include <QDir>
#include <QFile>

namespace quillmere::test {
namespace {

using std::chrono::milliseconds;

class LibraryViewModelStatusTest : public ViewModelFixture { };

TEST_F(LibraryViewModelStatusTest, MessageClearsFourSecondsAfterTheLastMessage)
{
    LibraryViewModel& vm = launch();
    QSignalSpy cleared(&vm, &LibraryViewModel::lastImportMessageChanged);

    vm.showStatus(QStringLiteral("first"), true);
    scheduler().advance(milliseconds(2500));
    ASSERT_EQ(vm.lastImportMessage(), QStringLiteral("first"));
    vm.showStatus(QStringLiteral("second"), false);

    scheduler().advance(milliseconds(3999));
    EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("second")) << "the second message restarted the delay";
    scheduler().advance(milliseconds(1));
    EXPECT_TRUE(vm.lastImportMessage().isEmpty());
    EXPECT_EQ(cleared.count(), 3) << "first, second, then one clearing: the first clearing was cancelled";
    EXPECT_FALSE(vm.statusIsError()) << "the last message's styling stays after the text is cleared";
    EXPECT_EQ(scheduler().activeTimerCount(), 0) << "nothing waits once the line is clear";
}

TEST_F(LibraryViewModelStatusTest, ErrorFlagFollowsTheLatestMessage)
{
    LibraryViewModel& vm = launch();
    vm.showStatus(QStringLiteral("Can't play this file"), true);
    EXPECT_TRUE(vm.statusIsError());
    vm.showStatus(QStringLiteral("Added 3"), false);
    EXPECT_FALSE(vm.statusIsError());
    vm.showStatus(QStringLiteral("No supported audio files found"), true);
    scheduler().advance(LibraryViewModel::kStatusClearDelay);
    EXPECT_TRUE(vm.lastImportMessage().isEmpty());
    EXPECT_TRUE(vm.statusIsError());
}

TEST_F(LibraryViewModelStatusTest, TheClearingDoesNotOutliveTheViewModel)
{
    LibraryViewModel& vm = launch();
    vm.showStatus(QStringLiteral("bye"), false);
    relaunch(); // the old view model is gone before its clearing is due
    EXPECT_EQ(scheduler().activeTimerCount(), 0);
    scheduler().advance(LibraryViewModel::kStatusClearDelay);
    EXPECT_TRUE(viewModel().lastImportMessage().isEmpty());
}

// The library and the settings start empty after a damaged settings file: the
// user is told once, with where the old file was kept.
TEST_F(LibraryViewModelStatusTest, ADamagedSettingsFileIsReportedOnceWithWhereItWasKept)
{
    {
        QFile file(defaultsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"Quillmere.ImportedAudioPaths\": [\"/music/a.flac\", ");
    }
    LibraryViewModel& vm = launch();
    ASSERT_TRUE(defaults().unreadableFile());
    const QString kept = defaults().unreadableFile()->keptAs;
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_EQ(
        vm.lastImportMessage(), QStringLiteral("Settings could not be read and were reset; old file kept as ") + kept);
    EXPECT_TRUE(vm.statusIsError());

    scheduler().advance(LibraryViewModel::kStatusClearDelay);
    relaunch(); // the file written since is read: nothing more to say
    EXPECT_TRUE(viewModel().lastImportMessage().isEmpty());
}

// A full disk or a folder that cannot be written: each failed save of the
// settings or of the metadata cache says so; nothing is lost silently.
TEST_F(LibraryViewModelStatusTest, ASettingsOrCacheSaveThatFailsIsShown)
{
    LibraryViewModel& vm = launch();
    // A folder in the file's place: the new file cannot be put there.
    ASSERT_TRUE(QDir().mkdir(defaultsPath()));
    vm.setVolume(0.3);
    defaults().flush();
    EXPECT_TRUE(waitUntil([&] {
        return vm.lastImportMessage() == QStringLiteral("Settings could not be saved to ") + defaultsPath();
    })) << vm.lastImportMessage().toStdString();
    EXPECT_TRUE(vm.statusIsError());
    ASSERT_TRUE(QDir().rmdir(defaultsPath()));
    vm.setVolume(0.4);
    defaults().flush();
    EXPECT_TRUE(QFile(defaultsPath()).size() > 0) << "the next change wrote the file";

    const QString index = MetadataCache::indexFilePath();
    QFile::remove(index);
    ASSERT_TRUE(QDir().mkpath(index));
    vm.importDroppedURLs({ QUrl::fromLocalFile(fixturePath(QStringLiteral("tagged/sine.flac"))) });
    ASSERT_TRUE(waitForImports());
    const QString cacheMessage
        = QStringLiteral("The library cache could not be saved to ") + MetadataCache::cacheDirectory();
    EXPECT_TRUE(waitUntil([&] { return vm.lastImportMessage() == cacheMessage; }, 30000))
        << vm.lastImportMessage().toStdString();
    EXPECT_TRUE(vm.statusIsError());
    ASSERT_TRUE(QDir().rmdir(index));
}

TEST_F(LibraryViewModelStatusTest, LogsUnderTheLibraryCategory)
{
    EXPECT_STREQ(LibraryViewModel::logger().categoryName(), "org.quillmere.Quillmere.library");
}

} // namespace
} // namespace quillmere::test
