// What the play queue costs to draw when it holds a whole library:
//
//   queue_paint_ms_50_entries      one paint of the now-playing panel
//                                  (330 x 720) with 50 entries queued
//   queue_paint_ms_50000_entries   the same with 50,000 entries; only the rows
//                                  on screen are drawn, so the two figures
//                                  stay close

#include "BenchFigures.h"

#include "library/FakeOutputDevices.h"
#include "library/FakePlaybackEngine.h"
#include "library/LibraryViewModel.h"
#include "library/ViewModelRecords.h"
#include "platform/Defaults.h"
#include "player/NowPlayingPanel.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <vector>

namespace quillmere::bench {
namespace {

// The figures measure the views only: the engine plays nothing, no timer runs.
test::ManualScheduler scheduler;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QList<QueueItem> queueOf(int entries)
{
    QList<QueueItem> queue;
    queue.reserve(entries);
    for (int i = 0; i < entries; ++i)
        queue.append(test::queueEntry(QStringLiteral("/home/listener/Music/Artist %1/%2.flac").arg(i / 200).arg(i),
            QStringLiteral("Track Title Number %1").arg(i), QStringLiteral("Album %1").arg(i / 12),
            QStringLiteral("Artist %1").arg(i / 200)));
    return queue;
}

struct Panel {
    explicit Panel(int entries)
        : defaults(scratchPath(QStringLiteral("queue-%1/defaults.json").arg(entries)))
        , library(LibraryViewModel::Services {
              .defaults = defaults,
              .scheduler = scheduler,
              .engine = std::make_unique<test::FakePlaybackEngine>(),
              .outputDevices = std::make_unique<test::FakeOutputDevices>(),
          })
        , panel(library)
    {
        defaults.setSaveDelay(std::chrono::hours(1));
        library.setPlaylist(queueOf(entries));
        panel.resize(330, 720);
        panel.show();
        QCoreApplication::processEvents();
    }

    // Median milliseconds of one paint of the whole panel, its children included.
    double paintMs()
    {
        QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
        std::vector<double> runs;
        QElapsedTimer timer;
        for (int run = 0; run < sized(60, 5); ++run) {
            timer.start();
            panel.render(&image);
            runs.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        return median(runs);
    }

    Defaults defaults;
    LibraryViewModel library;
    NowPlayingPanel panel;
};

QUILLMERE_FIGURE(queuePaint, "queue_paint_ms_50_entries", "queue_paint_ms_50000_entries")
{
    report("queue_paint_ms_50_entries", Panel(50).paintMs(), "ms");
    report("queue_paint_ms_50000_entries", Panel(sized(50000, 2000)).paintMs(), "ms");
}

} // namespace
} // namespace quillmere::bench
