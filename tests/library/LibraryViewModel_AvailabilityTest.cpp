// Whether a track or a queue entry can play, and what the maintenance sheet counts.

#include "ViewModelFixture.h"
#include "ViewModelRecords.h"

#include "model/Localization.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThreadPool>

namespace quillmere::test {
namespace {

// Adds nothing to ViewModelFixture: the first two tests set the path sets directly, so no file is
// created and no scan runs.
class LibraryViewModelAvailabilityTest : public ViewModelFixture { };

// Each path is checked both as a queue entry and as a library track, so both overloads of
// availabilityState must give the same state for the same path.
TEST_F(LibraryViewModelAvailabilityTest, StateOfTracksAndQueueEntries)
{
    using State = LibraryViewModel::TrackAvailabilityState;
    LibraryViewModel& vm = launch();
    // Seeding the sets directly skips the scan; /both.flac is put in both sets so the order of the
    // two lookups decides its state.
    vm.setUnavailablePaths({ QStringLiteral("/gone.flac"), QStringLiteral("/both.flac") });
    vm.setCloudPendingPaths({ QStringLiteral("/cloud.flac"), QStringLiteral("/both.flac") });

    const struct {
        QString path;
        State expected;
    } cases[] = {
        { QStringLiteral("/here.flac"), State::available }, { QStringLiteral("/gone.flac"), State::missing },
        { QStringLiteral("/cloud.flac"), State::cloudPending },
        { QStringLiteral("/both.flac"), State::cloudPending }, // the cloud test comes first
        { QString(), State::missing }, // no file at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The title argument plays no part here; only the path decides the state.
        EXPECT_EQ(vm.availabilityState(queueEntry(c.path, QStringLiteral("T"))), c.expected);
        EXPECT_EQ(vm.availabilityState(libraryTrack(c.path)), c.expected);
    }
    // These pin the enum's integer values at 0, 1 and 2, so anything that stores or passes the
    // state as an int depends on this order.
    EXPECT_EQ(static_cast<int>(State::available), 0);
    EXPECT_EQ(static_cast<int>(State::cloudPending), 1);
    EXPECT_EQ(static_cast<int>(State::missing), 2);
}

// A fresh launch counts nothing; afterwards the count is the sum 2 unavailable + 1 cloud pending +
// 4 duplicate groups = 7.
TEST_F(LibraryViewModelAvailabilityTest, MaintenanceCountsMissingCloudAndDuplicateGroups)
{
    LibraryViewModel& vm = launch();
    EXPECT_EQ(vm.maintenanceActionCount(), 0);
    vm.setUnavailablePaths({ QStringLiteral("/a"), QStringLiteral("/b") });
    vm.setCloudPendingPaths({ QStringLiteral("/c") });
    vm.setDuplicateGroupCount(4);
    EXPECT_EQ(vm.maintenanceActionCount(), 7);
}

// Real files in a folder: they vanish, come back and get cloud placeholders beside them.
class LibraryViewModelScanTest : public ViewModelFixture {
protected:
    // Every path the scan tests build lies inside the temporary folder, so files can be created
    // and removed without touching anything else.
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // An ASSERT inside a void helper only leaves the helper, so a failed open is reported but the
    // calling test carries on.
    void put(const QString& name) const
    {
        QFile made(file(name));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("audio");
    }
    void remove(const QString& name) const { ASSERT_TRUE(QFile::remove(file(name))); }
    // For "cloud.flac" this creates ".cloud.flac.icloud" beside the real file, which stays in
    // place; the tests show the placeholder alone is enough to make the path cloud pending.
    void placeholder(const QString& name) const { put(QLatin1Char('.') + name + QStringLiteral(".icloud")); }
    void noPlaceholder(const QString& name) const { remove(QLatin1Char('.') + name + QStringLiteral(".icloud")); }

    // A queue of the named files.
    LibraryViewModel& launchWithQueue(const QStringList& names)
    {
        // Each entry's path is the full path in the folder and its title is the bare name; a name
        // may be listed twice.
        LibraryViewModel& vm = launch();
        QList<QueueItem> queue;
        for (const QString& name : names)
            queue.append(queueEntry(file(name), name));
        vm.setPlaylist(queue);
        return vm;
    }

    // Every scan asked for so far has run and its result reached the main thread.
    void settle() { tasks().runAll(); }

    // Expected sets are built from full paths, matching how the view model keys them.
    QSet<QString> paths(const QStringList& names) const
    {
        QSet<QString> all;
        for (const QString& name : names)
            all.insert(file(name));
        return all;
    }

    // QTemporaryDir removes the folder and its files when the fixture is destroyed.
    QTemporaryDir m_dir;
};

TEST_F(LibraryViewModelScanTest, FilesThatVanishComeBackTurnUnreadableOrWaitInTheCloud)
{
    for (const char* name : { "here.flac", "gone.flac", "locked.flac", "cloud.flac" })
        put(QString::fromLatin1(name));
    LibraryViewModel& vm = launchWithQueue({ "here.flac", "gone.flac", "locked.flac", "cloud.flac", "gone.flac" });
    // An entry with an empty path is added; it must not appear in either set.
    vm.setPlaylist(vm.playlist() + QList<QueueItem> { queueEntry(QString(), QStringLiteral("no file")) });
    // This track is never queued and its file never created, yet it stays available: only queued
    // paths are examined by the scan.
    vm.setTracks({ libraryTrack(file("library-only.flac")) }); // not queued: never examined
    remove("gone.flac");
    // The probe makes an existing file look unreadable without changing its permissions on disk.
    fileProbes().setUnreadable(file("locked.flac"), true);
    placeholder("cloud.flac");
    // The flag is set by hand before the scan; it stays true here because cloud.flac is still
    // pending after the scan applies.
    vm.setCloudDownloadInFlight(true);

    vm.refreshAvailability();
    settle();
    // gone.flac sits twice in the queue but the result is a set, so it counts once.
    EXPECT_EQ(vm.unavailablePaths(), paths({ "gone.flac", "locked.flac" })) << "a queued file twice is one path";
    EXPECT_EQ(vm.cloudPendingPaths(), paths({ "cloud.flac" })) << "in the cloud, not missing";
    EXPECT_TRUE(vm.cloudDownloadInFlight()) << "something is still pending";
    EXPECT_EQ(vm.availabilityState(vm.tracks().first()), LibraryViewModel::TrackAvailabilityState::available);

    // Undoing each condition lets the second scan show that paths leave the sets as well as enter
    // them.
    put("gone.flac");
    fileProbes().setUnreadable(file("locked.flac"), false);
    noPlaceholder("cloud.flac");
    vm.refreshAvailability();
    settle();
    EXPECT_TRUE(vm.unavailablePaths().isEmpty());
    EXPECT_TRUE(vm.cloudPendingPaths().isEmpty());
    EXPECT_FALSE(vm.cloudDownloadInFlight()) << "the last pending file arrived";

    // Nothing changed: the sets are not assigned again.
    QSignalSpy unavailableChanges(&vm, &LibraryViewModel::unavailablePathsChanged);
    QSignalSpy cloudChanges(&vm, &LibraryViewModel::cloudPendingPathsChanged);
    vm.refreshAvailability();
    settle();
    EXPECT_EQ(unavailableChanges.size(), 0);
    EXPECT_EQ(cloudChanges.size(), 0);
}

// The scan works out the queued files' paths on its own thread, as the queue
// keys them: by their bytes, so of two names that differ only by Unicode
// normalisation the one that is missing is the one marked.
TEST_F(LibraryViewModelScanTest, TheScanMarksFilesByThePathsTheQueueKeys)
{
    // Only the precomposed spelling is created on disk; the decomposed one names the same text in
    // a different byte form.
    const QString composed = QStringLiteral("Caf\u00e9 #1 100%.flac");
    const QString decomposed = QStringLiteral("Cafe\u0301 #1 100%.flac");
    put(composed);
    LibraryViewModel& vm = launchWithQueue({ composed, decomposed });
    vm.refreshAvailability();
    settle();
    // The composed file on disk is not counted for the decomposed entry, so only the decomposed
    // path is marked unavailable.
    EXPECT_EQ(vm.unavailablePaths(), paths({ decomposed }));
}

TEST_F(LibraryViewModelScanTest, AQueueWithoutFilesEmptiesTheSetsAtOnce)
{
    // The queue starts empty and is then replaced by a single entry with no path, leaving nothing
    // to scan.
    LibraryViewModel& vm = launchWithQueue({});
    vm.setPlaylist({ queueEntry(QString(), QStringLiteral("no file")) });
    vm.setUnavailablePaths({ file("a.flac") });
    vm.setCloudPendingPaths({ file("b.flac") });
    vm.setCloudDownloadInFlight(true);
    vm.refreshAvailability();
    // With no path to check the sets are emptied at once, inside refreshAvailability, without
    // queuing a task.
    EXPECT_EQ(tasks().pendingCount(), 0) << "no scan started";
    EXPECT_TRUE(vm.unavailablePaths().isEmpty());
    EXPECT_TRUE(vm.cloudPendingPaths().isEmpty());
    // Emptying the sets this way leaves the download flag as it was.
    EXPECT_TRUE(vm.cloudDownloadInFlight()) << "only an applied scan clears the flag";
}

TEST_F(LibraryViewModelScanTest, ARemovalDropsTheScanUnderWay)
{
    put("kept.flac");
    LibraryViewModel& vm = launchWithQueue({ "kept.flac", "gone.flac", "removed.flac" });
    vm.refreshAvailability();
    // Exactly one scan is queued before the removal.
    ASSERT_EQ(tasks().pendingCount(), 1);
    // gone.flac is missing, so a scan that applied would mark it; the empty set after settle shows
    // the whole result was discarded.
    vm.removeTracks({ file("removed.flac") }); // while the scan is under way
    settle();
    EXPECT_TRUE(vm.unavailablePaths().isEmpty()) << "the scan started before the removal is dropped whole";

    vm.refreshAvailability();
    settle();
    // removed.flac is not reported although it never existed, so removeTracks also took its entry
    // out of the queue.
    EXPECT_EQ(vm.unavailablePaths(), paths({ "gone.flac" }));
}

TEST_F(LibraryViewModelScanTest, AScanStartedJustBeforeATrackIsPlayedIsDropped)
{
    put("a.flac");
    LibraryViewModel& vm = launchWithQueue({ "a.flac", "b.flac" });
    vm.refreshAvailability();
    ASSERT_EQ(tasks().pendingCount(), 1);
    // The second argument of true starts playback of the first entry while the scan is still
    // queued.
    vm.playItem(vm.playlist()[0].id(), true);
    ASSERT_TRUE(vm.isPlaying());
    // Set after playback starts, so the late scan would report a.flac unreadable if its result
    // were applied.
    fileProbes().setUnreadable(file("a.flac"), true); // what the scan, late, will see
    settle();
    EXPECT_TRUE(vm.unavailablePaths().isEmpty()) << "the scan from before the start is dropped whole";
    EXPECT_TRUE(vm.isPlaying());
}

TEST_F(LibraryViewModelScanTest, RefreshesDuringAScanMakeOneRescanAndTheScanStillApplies)
{
    put("a.flac");
    LibraryViewModel& vm = launchWithQueue({ "a.flac", "b.flac" });
    vm.refreshAvailability();
    ASSERT_EQ(tasks().pendingCount(), 1);
    // Each value the set takes.
    QList<QSet<QString>> taken;
    QObject::connect(
        &vm, &LibraryViewModel::unavailablePathsChanged, &vm, [&] { taken.append(vm.unavailablePaths()); });
    // Three refreshes while one scan is queued add no second task.
    for (int i = 0; i < 3; ++i)
        vm.refreshAvailability(); // as the poll does while a long scan runs
    // c.flac is queued during the scan and never created; only a scan started after this can see
    // it.
    vm.setPlaylist(vm.playlist() + QList<QueueItem> { queueEntry(file("c.flac"), QStringLiteral("c")) });

    EXPECT_EQ(tasks().pendingCount(), 1) << "one scan at a time";
    settle();
    // A single runAll applies the first scan and then the one rescan it queued on finishing.
    ASSERT_EQ(taken.size(), 2) << "exactly one rescan";
    // The first scan predates c.flac, so it reports only b.flac.
    EXPECT_EQ(taken[0], paths({ "b.flac" })) << "the first scan applies";
    EXPECT_EQ(taken[1], paths({ "b.flac", "c.flac" })) << "one rescan, of the queue as it is now";
}

// Here every download request is refused: that is an error, and nothing is watched.
TEST_F(LibraryViewModelScanTest, RefusedDownloadsAreReportedAsAnErrorAndNotPolled)
{
    // Every file has a placeholder beside it, so the scan will put all three in the cloud pending
    // set.
    for (const char* name : { "a.flac", "b.flac", "c.flac" }) {
        put(QString::fromLatin1(name));
        placeholder(QString::fromLatin1(name));
    }
    LibraryViewModel& vm = launchWithQueue({ "a.flac", "b.flac", "c.flac" });
    // Before any scan the cloud pending set is empty, so no request is made and no message is set.
    vm.downloadAllCloudTracks();
    EXPECT_TRUE(vm.lastImportMessage().isEmpty()) << "nothing pending: nothing happens";

    vm.refreshAvailability();
    settle();
    ASSERT_EQ(vm.cloudPendingPaths().size(), 3);
    // The same refusal is repeated per language; the message is built through L10n for the
    // resolved language.
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        vm.setLanguageSetting(language);
        vm.downloadAllCloudTracks();
        // All 3 requests are refused in each round, so the count in the message is 3.
        EXPECT_EQ(vm.lastImportMessage(), L10n::cloudDownloadsRefused(3, resolve(language)));
        EXPECT_TRUE(vm.statusIsError());
        EXPECT_FALSE(vm.cloudDownloadInFlight());
    }
    // 2 rounds of 3 requests = 6; the first call, made with nothing pending, asked for none.
    EXPECT_EQ(fileProbes().downloadRequests(), 6) << "each asked for";

    const int probed = fileProbes().existsCalls();
    // Forty minutes pass without a single exists check, so no poll was scheduled.
    scheduler().advance(std::chrono::minutes(40));
    settle();
    EXPECT_EQ(fileProbes().existsCalls(), probed) << "no poll runs for downloads that never started";
}

// The poll watches what started: it ends once those files arrived, while refused ones stay pending.
TEST_F(LibraryViewModelScanTest, DownloadAllPollsUntilTheStartedDownloadsArrived)
{
    for (const char* name : { "a.flac", "b.flac", "c.flac" }) {
        put(QString::fromLatin1(name));
        placeholder(QString::fromLatin1(name));
    }
    LibraryViewModel& vm = launchWithQueue({ "a.flac", "b.flac", "c.flac" });
    // Only a and b accept a download; c is refused.
    fileProbes().acceptDownload(file("a.flac"));
    fileProbes().acceptDownload(file("b.flac"));
    vm.refreshAvailability();
    settle();
    ASSERT_EQ(vm.cloudPendingPaths().size(), 3);
    vm.downloadAllCloudTracks();
    // One of three refused is enough to report an error, even though two downloads started and the
    // flag is set.
    EXPECT_EQ(vm.lastImportMessage(), L10n::cloudDownloadsRefused(1, ResolvedLanguage::english));
    EXPECT_TRUE(vm.statusIsError());
    EXPECT_TRUE(vm.cloudDownloadInFlight());
    EXPECT_EQ(vm.cloudPendingPaths().size(), 3) << "unchanged until a check sees them arrive";

    noPlaceholder("a.flac");
    // Two seconds bring one poll; its scan finds a's placeholder gone.
    scheduler().advance(std::chrono::seconds(2));
    settle();
    EXPECT_EQ(vm.cloudPendingPaths(), paths({ "b.flac", "c.flac" }));
    EXPECT_TRUE(vm.cloudDownloadInFlight()) << "b is still on its way";

    noPlaceholder("b.flac");
    scheduler().advance(std::chrono::seconds(2)); // its scan sees b arrive
    settle();
    EXPECT_EQ(vm.cloudPendingPaths(), paths({ "c.flac" }));
    // The next poll sees neither a nor b pending; c is still pending but was refused, so the poll
    // stops here.
    scheduler().advance(std::chrono::seconds(2)); // finds nothing started still pending: the poll ends
    settle();
    EXPECT_FALSE(vm.cloudDownloadInFlight());
    const int probed = fileProbes().existsCalls();
    scheduler().advance(std::chrono::minutes(5));
    settle();
    EXPECT_EQ(fileProbes().existsCalls(), probed) << "c was refused: nothing watches it";

    // All accepted: the status says they started.
    fileProbes().acceptDownload(file("c.flac"));
    // Only c is pending now and it is accepted, so the status reports 1 started, not an error.
    vm.downloadAllCloudTracks();
    EXPECT_EQ(vm.lastImportMessage(), L10n::cloudDownloadStarted(1, ResolvedLanguage::english));
    EXPECT_FALSE(vm.statusIsError());
    EXPECT_TRUE(vm.cloudDownloadInFlight());
    noPlaceholder("c.flac");
    scheduler().advance(std::chrono::seconds(2));
    settle();
    EXPECT_TRUE(vm.cloudPendingPaths().isEmpty());
    EXPECT_FALSE(vm.cloudDownloadInFlight()) << "the applied scan clears the flag";
}

// The download is accepted but its placeholder is never removed, so every poll finds a.flac still
// pending.
TEST_F(LibraryViewModelScanTest, APollThatNeverSeesTheFilesGivesUpAfter210Checks)
{
    put("a.flac");
    placeholder("a.flac");
    LibraryViewModel& vm = launchWithQueue({ "a.flac" });
    fileProbes().acceptDownload(file("a.flac"));
    vm.refreshAvailability();
    settle();
    vm.downloadAllCloudTracks();

    int checks = 0;
    std::chrono::seconds elapsed { 0 };
    std::chrono::seconds lastCheck { 0 };
    // Time moves one second per step, well past the last check, to show that no check follows.
    while (elapsed < std::chrono::seconds(2000)) {
        const int before = fileProbes().existsCalls();
        scheduler().advance(std::chrono::seconds(1));
        elapsed += std::chrono::seconds(1);
        settle();
        // A step counts as one check when exists was called during it; the queue holds one file.
        if (fileProbes().existsCalls() != before) {
            ++checks;
            lastCheck = elapsed;
            if (checks == 30) {
                // The first 30 checks arrive every 2 seconds, ending at 60 s.
                EXPECT_EQ(elapsed, std::chrono::seconds(60));
            }
        }
    }
    // After the 30th check at 60 s, the remaining 180 checks fall within the next 1800 s, ending
    // at 1860 s; then polling stops.
    EXPECT_EQ(checks, 210);
    EXPECT_EQ(lastCheck, std::chrono::seconds(1860));
    EXPECT_FALSE(vm.cloudDownloadInFlight());
    EXPECT_EQ(vm.cloudPendingPaths(), paths({ "a.flac" })) << "the file stays pending";
}

} // namespace
} // namespace quillmere::test
