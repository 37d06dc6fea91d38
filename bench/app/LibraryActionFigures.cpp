// What a user's actions on a library of 50,000 tracks hold up, measured on the
// real main window: the application's shell with every view connected, over a
// real view model on the engine's offline output. For each action, the longest
// time the main thread is away from its event loop from the action until the
// windows have settled (MainThreadWatch), median of three runs:
//
//   main_block_ms_restore_50k                   the stored library restored at launch (after the window is built)
//   main_block_ms_repair_one_row_50k            one row whose file came back read again and merged
//   main_block_ms_loved_filter_keystroke_50k    one key typed into the search field in the Loved view
//   main_block_ms_loved_toggle_50k              one track unloved while the Loved view lists it
//   main_block_ms_import_1000_into_50k          a folder of 1,000 new files dropped on the library
//   main_block_ms_first_search_after_import_50k the first key typed into the search field after that import
//   main_block_ms_remove_5000_of_50k            5,000 tracks removed from the library
//   main_block_ms_play_album_50k                an album played (on what the removal left)
//   main_block_ms_soundcheck_on_50k             Sound Check switched on (the list of files to measure made)
//   remove_5000_of_50k_ms                       that removal until the windows show it
//   startup_construct_ms_50k                    building the application and showing its window, in one turn
//   restore_50k_shown_ms, import_1000_into_50k_shown_ms       those until the windows show them
//
// The files are hard links to one short WAV made by ffmpeg; the metadata cache
// answers for the stored library, as after a previous run, and the imported
// files are read. Sound Check's measurement finds nothing: what its scan
// measures is not what is measured here.

#include "BenchFigures.h"
#include "MainThreadWatch.h"

#include "library/FakeOutputDevices.h"

#include "app/MainShellView.h"
#include "app/QuillmereApp.h"
#include "audio/AudioPlaybackEngine.h"
#include "audio/OfflineSink.h"
#include "browser/LibraryContentView.h"
#include "browser/LibraryToolbar.h"
#include "library/LibraryPersistence.h"
#include "model/MetadataCache.h"
#include "platform/Defaults.h"
#include "platform/DefaultsKeys.h"
#include "platform/FileStatus.h"
#include "platform/Scheduler.h"
#include "theme/Motion.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace quillmere::bench {
namespace {

const int kArtists = sized(250, 10);
constexpr int kAlbumsPerArtist = 20;
constexpr int kTracksPerAlbum = 10;
const int kTracks = kArtists * kAlbumsPerArtist * kTracksPerAlbum;
const int kNewFiles = sized(1000, 100);
const int kRuns = sized(3, 1);
// The row whose file is gone at launch and comes back: its metadata is read again.
const int kRepairRow = sized(24321, 1021);
// A loved track (every seventh is) that is unloved.
const int kUnlovedRow = 7 * sized(1234, 50);

const QStringList kGenres { "Rock", "Jazz", "Hard Rock", "Électronique", "流行", "Classical", "Hip-Hop", "Ambient" };
const QStringList kWords { "Night", "Shadow", "Über", "River", "Light", "夜空", "Fire", "Glass", "Señor", "Echo" };

[[noreturn]] void fail(const char* what)
{
    throw CannotMeasure(QString::fromUtf8(what));
}

bool link(const QString& from, const QString& to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

struct Library {
    QString source;
    QString root;
    QStringList paths; // sorted, as stored
    QString repairPath;
    QList<QueueItem> records; // the metadata cache as a previous run left it
};

QString artistName(int artist)
{
    return QStringLiteral("%1 %2 %3").arg(kWords[artist % kWords.size()], QStringLiteral("Artist")).arg(artist);
}

// 50,000 files on disk and their records in the metadata cache (all but the repaired row's).
const Library& library()
{
    static const Library made = [] {
        Library built;
        qputenv(
            "XDG_DATA_HOME", QFile::encodeName(scratchPath(QStringLiteral("app-data/.keep"))).replace("/.keep", ""));
        built.source = scratchPath(QStringLiteral("app-source.wav"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
            { "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                "sine=frequency=440:sample_rate=44100:duration=1", "-c:a", "pcm_s16le", built.source });
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            fail("ffmpeg did not make the source file");
        built.root = scratchPath(QStringLiteral("app-library/.keep")).chopped(6);
        QList<QueueItem>& records = built.records;
        records.reserve(kTracks);
        int row = 0;
        for (int artist = 0; artist < kArtists; ++artist) {
            for (int album = 0; album < kAlbumsPerArtist; ++album) {
                const QString albumTitle = QStringLiteral("%1 of the %2 %3")
                                               .arg(kWords[(artist + album) % kWords.size()], QStringLiteral("Album"))
                                               .arg(album);
                const QString folder = QStringLiteral("%1/%2/%3").arg(built.root, artistName(artist), albumTitle);
                QDir().mkpath(folder);
                for (int track = 0; track < kTracksPerAlbum; ++track, ++row) {
                    // Every 50th row repeats the row before it (a duplicate kept elsewhere).
                    const int recording = row % 50 == 49 ? row - 1 : row;
                    const QString title = QStringLiteral("%1 %2 (Remastered %3)")
                                              .arg(kWords[recording % kWords.size()], QStringLiteral("Song"))
                                              .arg(recording);
                    const QString path = QStringLiteral("%1/%2 %3.wav")
                                             .arg(folder)
                                             .arg(track + 1, 2, 10, QLatin1Char('0'))
                                             .arg(QString(title).replace(u'/', u'-'));
                    if (!link(built.source, path))
                        fail("could not link a library file");
                    built.paths.append(path);
                    if (row == kRepairRow) {
                        built.repairPath = path;
                        continue;
                    }
                    const int seconds = 150 + recording % 240;
                    QueueItem item(QUuid(), title, artistName(artist), albumTitle,
                        QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')),
                        QStringLiteral("WAV 44.1 kHz / 16-bit"), kGenres[(artist + album) % kGenres.size()],
                        1965 + (artist * 7 + album) % 60, QStringLiteral("44.1 kHz"), QStringLiteral("16-bit"),
                        std::nullopt, std::nullopt, double(seconds), QUrl::fromLocalFile(path), false);
                    item.sourceModificationDate = fileStatus(path).modificationDate;
                    records.append(std::move(item));
                }
            }
        }
        built.paths.sort();
        return built;
    }();
    return made;
}

// The metadata cache and a new defaults file holding the library and its loved tracks (every seventh), as a
// previous run left them (the runs before this one changed both).
QString storeLibrary(int run)
{
    LibraryPersistence::waitForCacheSaves();
    MetadataCache::save(library().records);
    const QString path = scratchPath(QStringLiteral("app-defaults/run%1.json").arg(run));
    QFile::remove(path);
    Defaults defaults(path);
    defaults.set(DefaultsKeys::importedAudioPaths, DefaultsValue::textList(library().paths));
    QStringList loved;
    for (qsizetype i = 0; i < library().paths.size(); i += 7)
        loved.append(library().paths[i]);
    defaults.set(DefaultsKeys::lovedPaths, DefaultsValue::textList(loved));
    defaults.flush();
    return path;
}

QUrl newFolder(int run)
{
    const QString folder = scratchPath(QStringLiteral("app-new/run%1/.keep").arg(run)).chopped(6);
    for (int i = 0; i < kNewFiles; ++i) {
        const QString album = QStringLiteral("%1/New Artist %2/New Album %3").arg(folder).arg(i / 100).arg(i / 10);
        if (i % 10 == 0)
            QDir().mkpath(album);
        if (!link(library().source, QStringLiteral("%1/%2 New Song.wav").arg(album).arg(i % 10 + 1)))
            fail("could not link a new file");
    }
    return QUrl::fromLocalFile(folder);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One run of every action on a freshly started application.
class Run {
public:
    explicit Run(int run)
        : m_run(run)
        , m_defaults(storeLibrary(run))
        , m_watch(m_tasks)
    {
        QFile::remove(library().repairPath);
        QElapsedTimer timer;
        timer.start();
        m_app = std::make_unique<QuillmereApp>(LibraryViewModel::Services {
            .defaults = m_defaults,
            .scheduler = m_scheduler,
            .engine = std::make_unique<AudioPlaybackEngine>(std::make_unique<OfflineSink>(AudioFormat { 48000, 2 })),
            .outputDevices = std::make_unique<test::FakeOutputDevices>(),
            .tasks = &m_tasks,
            .measureLoudness = [](const QUrl&) { return std::optional<LoudnessAnalyzer::Measurement>(); },
        });
        m_app->mainShell()->resize(1360, 720);
        m_app->showMainWindow();
        record("startup_construct_ms_50k", static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }

    ~Run()
    {
        m_app.reset();
        LibraryPersistence::waitForCacheSaves();
        QFile::remove(library().repairPath);
    }

    void all()
    {
        LibraryViewModel& vm = m_app->viewModel();
        const MainThreadWatch::Result restore = measure(
            "main_block_ms_restore_50k", [] {},
            [&] { return !vm.isRestoringLibrary() && !vm.importProgress() && vm.tracks().size() == kTracks; });
        record("restore_50k_shown_ms", restore.shownMs);
        vm.selectBrowseMode(LibraryMode::songs);
        if (const std::optional<QUuid> mix = vm.createPlaylist(QStringLiteral("Mix"))) {
            QStringList paths;
            for (int i = 0; i < 2000; ++i)
                paths.append(library().paths[(i * 13) % kTracks]);
            vm.addTrackPaths(paths, *mix);
        }
        settle();

        repairOneRow();
        lovedKeystroke();

        const MainThreadWatch::Result import = measure(
            "main_block_ms_import_1000_into_50k", [&, folder = newFolder(m_run)] { vm.importDroppedURLs({ folder }); },
            [&] { return !vm.importProgress() && vm.tracks().size() == kTracks + kNewFiles; });
        record("import_1000_into_50k_shown_ms", import.shownMs);
        pause();

        measure(
            "main_block_ms_first_search_after_import_50k", [&] { QTest::keyClick(searchField(), '7'); },
            [&] { return vm.searchText() == QStringLiteral("7"); });
        QTest::keyClick(searchField(), Qt::Key_Backspace);
        settle();

        QSet<QString> removing;
        for (int i = 3; i < kTracks; i += 10)
            removing.insert(library().paths[i]);
        const qsizetype left = vm.tracks().size() - removing.size();
        const MainThreadWatch::Result removal = measure(
            "main_block_ms_remove_5000_of_50k", [&] { vm.removeTracks(removing); },
            [&] { return vm.tracks().size() == left; });
        record("remove_5000_of_50k_ms", removal.shownMs);

        const QString album = vm.albums().at(vm.albums().size() / 2).id();
        measure(
            "main_block_ms_play_album_50k", [&] { vm.playAlbum(album); }, [&] { return vm.isPlaying(); });
        pause();

        measure(
            "main_block_ms_soundcheck_on_50k", [&] { vm.setSoundCheckEnabled(true); },
            [&] { return vm.soundCheckEnabled(); });
    }

    static void report()
    {
        for (const auto& [name, values] : figures())
            quillmere::bench::report(name.c_str(), median(values), "ms");
    }

private:
    static std::map<std::string, std::vector<double>>& figures()
    {
        static std::map<std::string, std::vector<double>> all;
        return all;
    }

    static void record(const char* name, double value) { figures()[name].push_back(value); }

    MainThreadWatch::Result measure(
        const char* name, const std::function<void()>& action, const std::function<bool()>& done)
    {
        const MainThreadWatch::Result result = m_watch.measure(action, done);
        if (!result.settled)
            fail(name);
        record(name, result.longestBlockMs);
        return result;
    }

    void settle()
    {
        if (!m_watch.settle())
            fail("the window did not settle");
    }

    void pause()
    {
        if (m_app->viewModel().isPlaying())
            m_app->viewModel().togglePlayback();
        settle();
    }

    QLineEdit* searchField() const { return m_app->mainShell()->contentView()->toolbar()->searchField(); }

    // The row's file was gone at launch; it comes back and the next availability check reads it.
    void repairOneRow()
    {
        LibraryViewModel& vm = m_app->viewModel();
        qsizetype row = -1;
        for (qsizetype i = 0; i < vm.tracks().size() && row < 0; ++i) {
            if (vm.tracks()[i].sourceURL() && vm.tracks()[i].sourceURL()->toLocalFile() == library().repairPath)
                row = i;
        }
        if (row < 0 || vm.tracks()[row].durationSeconds)
            fail("the repaired row is not there to repair");
        if (!link(library().source, library().repairPath))
            fail("could not link the repaired file");
        measure(
            "main_block_ms_repair_one_row_50k", [&] { vm.refreshAvailability(); },
            [&] { return row < vm.tracks().size() && vm.tracks()[row].durationSeconds.has_value(); });
    }

    void lovedKeystroke()
    {
        LibraryViewModel& vm = m_app->viewModel();
        vm.selectSidebarItem(SidebarItem::loved);
        settle();
        measure(
            "main_block_ms_loved_filter_keystroke_50k", [&] { QTest::keyClick(searchField(), '1'); },
            [&] { return vm.searchText() == QStringLiteral("1"); });
        QTest::keyClick(searchField(), Qt::Key_Backspace);
        settle();
        const QString& unloved = library().paths[kUnlovedRow];
        measure(
            "main_block_ms_loved_toggle_50k", [&] { vm.toggleLoved(unloved); },
            [&] { return !vm.lovedPaths().contains(unloved); });
        vm.selectBrowseMode(LibraryMode::songs);
        settle();
    }

    int m_run;
    QtScheduler m_scheduler;
    Defaults m_defaults;
    CountingTaskRunner m_tasks;
    MainThreadWatch m_watch;
    std::unique_ptr<QuillmereApp> m_app;
};

QUILLMERE_FIGURE(libraryActions, "main_block_ms_import_1000_into_50k", "main_block_ms_first_search_after_import_50k",
    "main_block_ms_loved_filter_keystroke_50k", "main_block_ms_loved_toggle_50k", "main_block_ms_play_album_50k",
    "main_block_ms_remove_5000_of_50k", "main_block_ms_repair_one_row_50k", "main_block_ms_restore_50k",
    "main_block_ms_soundcheck_on_50k", "remove_5000_of_50k_ms", "startup_construct_ms_50k", "restore_50k_shown_ms",
    "import_1000_into_50k_shown_ms")
{
    Motion::setEnabled(false);
    library();
    for (int run = 0; run < kRuns; ++run)
        Run(run).all();
    Run::report();
    Motion::setEnabled(true);
}

} // namespace
} // namespace quillmere::bench
