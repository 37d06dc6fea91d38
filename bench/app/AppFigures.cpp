// The application's start and its rest:
//
//   startup_to_first_paint_ms      from building the application object to the
//                                  first paint of the main window
//   startup_library_restored_ms_50k  from building the application object to
//                                  the view model holding the restored library
//   startup_to_first_paint_ms_50k  from building the application object to the
//                                  first paint of the main window that shows a
//                                  restored library of 50,000 tracks (stored
//                                  paths and a warm metadata cache, as after
//                                  a previous run)
//   idle_cpu_percent               CPU time of the running program over 10 s
//                                  with its main window shown and nothing
//                                  playing, from /proc/<pid>/stat
//
// The start runs on the tests' engine that plays nothing, so no sound server
// is needed; the idle figure runs the real program.

#include "BenchFigures.h"

#include "library/FakeOutputDevices.h"
#include "library/FakePlaybackEngine.h"

#include "app/MainShellView.h"
#include "app/QuillmereApp.h"
#include "model/MetadataCache.h"
#include "platform/Defaults.h"
#include "platform/DefaultsKeys.h"
#include "platform/FileStatus.h"
#include "platform/Scheduler.h"
#include "theme/Motion.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace quillmere::bench {
namespace {

const int kTracks = sized(50000, 2000);

// Waits for the first paint of `widget` for which `ready` holds; the time of it, or -1.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<bool()> ready, const QElapsedTimer& clock)
        : m_ready(std::move(ready))
        , m_clock(clock)
    {
        widget->installEventFilter(this);
    }
    double paintedAtMs() const { return m_paintedAtMs; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_paintedAtMs < 0 && m_ready())
            m_paintedAtMs = m_clock.nsecsElapsed() / 1e6;
        return false;
    }

private:
    std::function<bool()> m_ready;
    const QElapsedTimer& m_clock;
    double m_paintedAtMs = -1;
};

// A library as a previous run leaves it: the audio files (empty here; the
// cache answers for them), their paths in the defaults and their records in
// the metadata cache.
QStringList prepareLibrary(Defaults& defaults)
{
    const QString music = scratchPath(QStringLiteral("startup/music/"));
    QStringList paths;
    QList<QueueItem> records;
    paths.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i) {
        const QString folder = music + QStringLiteral("Artist %1/Album %2/").arg(i / 200).arg(i / 12);
        if (i % 12 == 0)
            QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("%1 Track Title Number %1.flac").arg(i);
        QFile(path).open(QIODevice::WriteOnly);
        paths << path;
        records << QueueItem(QUuid::createUuid(), QStringLiteral("Track Title Number %1").arg(i),
            QStringLiteral("Artist %1").arg(i / 200), QStringLiteral("Album %1").arg(i / 12), QStringLiteral("3:41"),
            QStringLiteral("FLAC 44.1 kHz"), QStringLiteral("Rock"), 2001 + i % 20, QStringLiteral("44.1 kHz"),
            QStringLiteral("16-bit"), std::nullopt, std::nullopt, 221.0, QUrl::fromLocalFile(path), false);
        // The cache answers for a file only while its modification date is the one it read.
        records.last().sourceModificationDate = fileStatus(path).modificationDate;
    }
    paths.sort();
    defaults.set(DefaultsKeys::importedAudioPaths, DefaultsValue::textList(paths));
    defaults.flush();
    MetadataCache::save(records);
    return paths;
}

QUILLMERE_FIGURE(startupToFirstPaint, "startup_to_first_paint_ms", "startup_library_restored_ms_50k",
    "startup_to_first_paint_ms_50k")
{
    // The metadata cache lives under the data folder: a private one for the figure.
    qputenv("XDG_DATA_HOME", scratchPath(QStringLiteral("startup/data/")).toLocal8Bit());
    Motion::setEnabled(false);
    const QString defaultsPath = scratchPath(QStringLiteral("startup/defaults.json"));
    {
        Defaults defaults(defaultsPath);
        prepareLibrary(defaults);
    }

    QtScheduler scheduler;
    QElapsedTimer clock;
    clock.start();
    Defaults defaults(defaultsPath);
    QuillmereApp app(LibraryViewModel::Services {
        .defaults = defaults,
        .scheduler = scheduler,
        .engine = std::make_unique<test::FakePlaybackEngine>(),
        .outputDevices = std::make_unique<test::FakeOutputDevices>(),
    });
    PaintWatch anyPaint(
        app.mainShell(), [] { return true; }, clock);
    PaintWatch watch(
        app.mainShell(), [&app] { return app.viewModel().tracks().size() >= kTracks; }, clock);
    double restoredAtMs = -1;
    QObject::connect(&app.viewModel(), &LibraryViewModel::tracksChanged, &app, [&] {
        if (restoredAtMs < 0 && app.viewModel().tracks().size() >= kTracks)
            restoredAtMs = clock.nsecsElapsed() / 1e6;
    });
    app.showMainWindow();

    QDeadlineTimer deadline(10000);
    while (watch.paintedAtMs() < 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // A restored library repaints the window through the views that show it.
        if (app.viewModel().tracks().size() >= kTracks)
            app.mainShell()->update();
    }
    std::printf("restored_tracks: %lld\n", static_cast<long long>(app.viewModel().tracks().size()));
    Motion::setEnabled(true);
    require(anyPaint.paintedAtMs() >= 0, QStringLiteral("the window was not painted within 10 s"));
    report("startup_to_first_paint_ms", anyPaint.paintedAtMs(), "ms");
    require(watch.paintedAtMs() >= 0, QStringLiteral("the library was not restored within 10 s"));
    report("startup_library_restored_ms_50k", restoredAtMs, "ms");
    report("startup_to_first_paint_ms_50k", watch.paintedAtMs(), "ms");
}

// User and system CPU time of a process so far, in clock ticks.
long long cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces: the fields after it start past the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of the line (utime, stime) are 11 and 12 after the name and state.
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

QUILLMERE_FIGURE(idleCpu, "idle_cpu_percent")
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char* folder : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        environment.insert(QString::fromLatin1(folder), scratchPath(QStringLiteral("idle/%1/").arg(folder)));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(QStringLiteral(QUILLMERE_APP_PATH), {});
    require(program.waitForStarted(10000), QStringLiteral("the program did not start"));
    // Let the start settle: restore, first paints, the defaults' first save.
    QThread::sleep(sized(4, 1));
    const long long before = cpuTicks(program.processId());
    QElapsedTimer wall;
    wall.start();
    QThread::sleep(sized(10, 2));
    const long long after = cpuTicks(program.processId());
    const double seconds = wall.nsecsElapsed() / 1e9;
    program.terminate();
    program.waitForFinished(10000);
    require(before >= 0 && after >= 0, QStringLiteral("the program ended"));
    const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
    report("idle_cpu_percent", 100.0 * double(after - before) / ticksPerSecond / seconds, "%");
}

} // namespace
} // namespace quillmere::bench
