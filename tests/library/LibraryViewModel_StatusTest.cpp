#include "ViewModelFixture.h"

#include "library/LibraryPersistence.h"
#include "model/MetadataCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

    // A file where the cache's folder belongs: nothing of the cache can be written.
    ASSERT_TRUE(LibraryPersistence::waitForCacheSaves(30000));
    const QString folder = MetadataCache::cacheDirectory();
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QFile(folder).open(QIODevice::WriteOnly));
    vm.importDroppedURLs({ QUrl::fromLocalFile(fixturePath(QStringLiteral("tagged/sine.flac"))) });
    ASSERT_TRUE(waitForImports());
    const QString cacheMessage = QStringLiteral("The library cache could not be saved to ") + folder;
    EXPECT_TRUE(waitUntil([&] { return vm.lastImportMessage() == cacheMessage; }, 30000))
        << vm.lastImportMessage().toStdString();
    EXPECT_TRUE(vm.statusIsError());
    ASSERT_TRUE(QFile::remove(folder));
}

// Space comes back while nothing changes: the failed save is tried again on
// its own, later each time, and the status line keeps saying it failed until
// it is written. Then nothing waits any more.
TEST_F(LibraryViewModelStatusTest, AFailedSaveIsTriedAgainOnItsOwnAndShownUntilItIsWritten)
{
    defaults().setSaveDelay(std::chrono::hours(1)); // only the retries and the flush write
    LibraryViewModel& vm = launch();
    defaults().flush();
    QCoreApplication::processEvents(); // the report of that save
    QSignalSpy saves(&defaults(), &Defaults::saveFinished);
    const QString notSaved = QStringLiteral("Settings could not be saved to ") + defaultsPath();
    // A folder in the file's place: no save can put the file there.
    ASSERT_TRUE(QFile::remove(defaultsPath()));
    ASSERT_TRUE(QDir().mkdir(defaultsPath()));
    vm.setVolume(0.3);
    defaults().saveNow();
    ASSERT_TRUE(waitUntil([&] { return saves.count() == 1; }));
    EXPECT_EQ(vm.lastImportMessage(), notSaved);

    // Tried again 1, 2 and 4 seconds after each failure.
    for (const int delay : { 1000, 2000, 4000 }) {
        SCOPED_TRACE(delay);
        const qsizetype before = saves.count();
        scheduler().advance(milliseconds(delay - 1));
        EXPECT_EQ(scheduler().untilNextTimeout(), milliseconds(1));
        EXPECT_EQ(saves.count(), before) << "tried again too early";
        scheduler().advance(milliseconds(1));
        ASSERT_TRUE(waitUntil([&] { return saves.count() == before + 1; })) << "not tried again";
        EXPECT_FALSE(saves.last().at(0).toBool());
    }
    // Past the clearing delay and after another message, the line comes back to the failure, in either language.
    EXPECT_EQ(vm.lastImportMessage(), notSaved);
    EXPECT_TRUE(vm.statusIsError());
    vm.showStatus(QStringLiteral("Added 1 song"), false);
    scheduler().advance(LibraryViewModel::kStatusClearDelay);
    EXPECT_EQ(vm.lastImportMessage(), notSaved);
    EXPECT_TRUE(vm.statusIsError());
    vm.setLanguageSetting(AppLanguage::simplifiedChinese);
    EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("无法保存设置到 ") + defaultsPath());

    ASSERT_TRUE(QDir().rmdir(defaultsPath()));
    const qsizetype before = saves.count();
    scheduler().advance(milliseconds(8000));
    ASSERT_TRUE(waitUntil([&] { return saves.count() == before + 1; })) << "not tried again";
    EXPECT_TRUE(saves.last().at(0).toBool());
    EXPECT_EQ(Defaults(defaultsPath()).value(DefaultsKeys::volume).toNumber(), 0.3) << "the change was not written";
    EXPECT_TRUE(vm.lastImportMessage().isEmpty()) << "the line still says the settings were not saved";
    EXPECT_EQ(scheduler().activeTimerCount(), 0) << "something still waits once everything is written";
    scheduler().advance(std::chrono::minutes(10));
    QCoreApplication::processEvents();
    EXPECT_EQ(saves.count(), before + 1);
}

// The cache is only a copy of what the files hold: that it could not be saved
// is said once a run, not again after other messages nor at a later failure,
// while it is still tried again on its own until it is written.
TEST_F(LibraryViewModelStatusTest, ACacheThatCannotBeSavedIsSaidOnceARunAndTriedAgainQuietly)
{
    LibraryViewModel& vm = launch();
    ASSERT_TRUE(LibraryPersistence::waitForCacheSaves(30000));
    const QString folder = MetadataCache::cacheDirectory();
    const QString index = MetadataCache::indexFilePath();
    const auto blockCache = [&] {
        // A file where the cache's folder belongs: nothing of the cache can be written.
        QDir(folder).removeRecursively();
        return QFile(folder).open(QIODevice::WriteOnly);
    };
    ASSERT_TRUE(blockCache());
    vm.importDroppedURLs({ QUrl::fromLocalFile(fixturePath(QStringLiteral("tagged/sine.flac"))) });
    ASSERT_TRUE(waitForImports());
    const QString cacheNotSaved = QStringLiteral("The library cache could not be saved to ") + folder;
    ASSERT_TRUE(waitUntil([&] { return vm.lastImportMessage() == cacheNotSaved; }, 30000))
        << vm.lastImportMessage().toStdString();
    EXPECT_TRUE(vm.statusIsError());

    // Another message, then the clearing: the line does not come back to the cache.
    vm.showStatus(QStringLiteral("Added 1 song"), false);
    scheduler().advance(LibraryViewModel::kStatusClearDelay);
    EXPECT_TRUE(vm.lastImportMessage().isEmpty()) << vm.lastImportMessage().toStdString();

    // Tried again on its own: written once the folder can be made. The import may have had a save of its
    // own under way, which failed too and put the next try further off: wait for it, then let the longest
    // wait between tries pass.
    ASSERT_TRUE(LibraryPersistence::waitForCacheSaves(30000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(QFile::remove(folder));
    scheduler().advance(std::chrono::minutes(1));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(index).isFile(); }, 30000)) << "the cache was not saved again";

    // Failing again later in the run says nothing more; the retry goes on.
    ASSERT_TRUE(LibraryPersistence::waitForCacheSaves(30000));
    ASSERT_TRUE(blockCache());
    QStringList said;
    QObject::connect(&vm, &LibraryViewModel::lastImportMessageChanged, &vm, [&] { said << vm.lastImportMessage(); });
    vm.importDroppedURLs({ QUrl::fromLocalFile(fixturePath(QStringLiteral("tagged/sine.mp3"))) });
    ASSERT_TRUE(waitForImports());
    ASSERT_TRUE(LibraryPersistence::waitForCacheSaves(30000));
    QCoreApplication::processEvents(); // the report of that save, which arms the retry
    ASSERT_TRUE(QFile::remove(folder));
    scheduler().advance(milliseconds(1000));
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(index).isFile(); }, 30000)) << "the cache was not saved again";
    EXPECT_FALSE(said.contains(cacheNotSaved)) << said.join(u'|').toStdString();
}

TEST_F(LibraryViewModelStatusTest, LogsUnderTheLibraryCategory)
{
    EXPECT_STREQ(LibraryViewModel::logger().categoryName(), "org.quillmere.Quillmere.library");
}

} // namespace
} // namespace quillmere::test
