// The album grid and the now-playing card, on the offscreen platform.
//
//   album_grid_first_paint_ms_4000   a new album section with 4,000 albums (each
//                                    with its own cover) in a scrolling column,
//                                    laid out and painted once (covers not decoded
//                                    yet show the placeholder)
//   album_grid_first_covers_ms_4000  from the start until every cover in view has
//                                    been decoded in the background and its tile
//                                    painted again
//   album_grid_scroll_frame_ms       one page of scrolling through the grid per
//                                    frame, the column painted again as the window
//                                    paints it; median, and the worst page
//   album_grid_landing_frame_ms      the main thread's work in the rest of each
//                                    16.7 ms frame: covers landing from the workers
//                                    and their tiles painted again (median)
//   album_grid_scroll_waiting_pct    the share of tiles in view that showed the
//                                    placeholder when their page was painted
//   album_grid_scroll_frame_ms_warm  the same pages again (covers decoded before,
//                                    as far as the cache still holds them)
//   hero_card_tick_ms                one position tick while playing in a shown
//                                    window, with whatever it repaints
//   hero_card_tick_repaints          how many times those ticks painted the card
//   hero_card_full_repaint_ms        the card painted again in full (for scale)

#include "BenchFigures.h"

#include "browser/AlbumGridView.h"
#include "browser/HeroPlaybackView.h"
#include "browser/TileGridView.h"
#include "library/FakeOutputDevices.h"
#include "library/FakePlaybackEngine.h"
#include "library/LibraryViewModel.h"
#include "platform/Defaults.h"
#include "support/ManualScheduler.h"
#include "theme/ArtworkPainter.h"
#include "theme/CoverCache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <functional>
#include <vector>

namespace quillmere::bench {
namespace {

const int kAlbums = sized(4000, 200);
constexpr QSize kColumnSize(830, 720);

test::ManualScheduler gridScheduler;

std::unique_ptr<LibraryViewModel> makeGridViewModel(Defaults& defaults)
{
    return std::make_unique<LibraryViewModel>(LibraryViewModel::Services {
        .defaults = defaults,
        .scheduler = gridScheduler,
        .engine = std::make_unique<test::FakePlaybackEngine>(),
        .outputDevices = std::make_unique<test::FakeOutputDevices>(),
    });
}

// A 500-pixel JPEG cover of its own colours, as a file's tags would hold it.
QByteArray coverBytes(int seed)
{
    QImage image(500, 500, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor::fromHsv(seed % 360, 160, 200));
    painter.fillRect(QRect(0, 250, 500, 250), QColor::fromHsv((seed * 7) % 360, 120, 90));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

QList<Album> makeAlbums()
{
    QList<Album> albums;
    albums.reserve(kAlbums);
    for (int i = 0; i < kAlbums; ++i) {
        const QString title = QStringLiteral("Album Title Number %1").arg(i);
        const QString artist = QStringLiteral("Artist %1").arg(i / 4);
        albums.append(Album(Album::makeID(title, artist, QStringLiteral("local")), title, artist, 1990 + i % 30,
            QStringLiteral("Jazz"), 12, QStringLiteral("48:10"), 2890, QStringLiteral("FLAC 24-bit / 96 kHz"),
            LibraryViewModel::albumColors(title, artist), coverBytes(i), std::nullopt));
    }
    return albums;
}

const QList<Album>& albums()
{
    static const QList<Album> made = makeAlbums();
    return made;
}

void forgetCovers()
{
    CoverCache::shared().clear();
    ArtworkPainter::clearCaches();
}

void paint(QWidget& widget, QImage& frame)
{
    frame.fill(Qt::black);
    widget.render(&frame);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

constexpr qint64 kFrameNs = 16'666'667;

// Runs the event loop until `done` holds; false when it does not within a minute.
bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    return done();
}

// Lets the event loop run until `frame` has lasted one frame; returns the time
// the main thread spent on events (covers landing, tiles painted again).
double restOfFrame(const QElapsedTimer& frame)
{
    double busy = 0;
    while (frame.nsecsElapsed() < kFrameNs) {
        QElapsedTimer work;
        work.start();
        QCoreApplication::processEvents();
        busy += work.nsecsElapsed() / 1e6;
        QThread::usleep(200);
    }
    return busy;
}

struct GridColumn {
    QScrollArea scroll;
    AlbumGridView* grid;

    explicit GridColumn(LibraryViewModel& viewModel)
        : grid(new AlbumGridView(viewModel))
    {
        grid->setSource([] { return albums(); });
        scroll.setWidgetResizable(true);
        scroll.setWidget(grid);
        scroll.resize(kColumnSize);
    }

    // The tiles in view whose covers are still decoding, and how many tiles are in view.
    std::pair<int, int> waitingInView()
    {
        TileGridView& tiles = *grid->grid();
        const int top = scroll.verticalScrollBar()->value() - tiles.mapTo(grid, QPoint()).y();
        const auto [first, last] = tiles.gridLayout().tilesBetween(top, top + scroll.viewport()->height());
        const int pixels = tiles.tileRect(0).width() - 2 * AlbumGridView::kTilePadding;
        int waiting = 0;
        for (int index = first; index <= last; ++index)
            waiting += ArtworkPainter::isCoverPending(albums().at(index), pixels) ? 1 : 0;
        return { waiting, last - first + 1 };
    }
};

QUILLMERE_FIGURE(albumGridFirstPaint, "album_grid_first_paint_ms_4000", "album_grid_first_covers_ms_4000")
{
    Defaults defaults(scratchPath(QStringLiteral("grid-first/defaults.json")));
    const auto viewModel = makeGridViewModel(defaults);
    albums();
    QImage frame(kColumnSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> runs;
    std::vector<double> covered;
    for (int run = 0; run < 7; ++run) {
        forgetCovers();
        QElapsedTimer timer;
        timer.start();
        GridColumn column(*viewModel);
        column.scroll.show();
        QCoreApplication::sendPostedEvents();
        paint(*column.scroll.viewport(), frame);
        runs.push_back(timer.nsecsElapsed() / 1e6);
        require(column.grid->grid()->count() == kAlbums && column.grid->grid()->paintedTileCount() > 0,
            QStringLiteral("the grid was not painted"));
        require(waitUntil([&] { return column.waitingInView().first == 0; }),
            QStringLiteral("the covers in view were not decoded within a minute"));
        QCoreApplication::processEvents(); // the tiles whose covers landed last paint again
        covered.push_back(timer.nsecsElapsed() / 1e6);
    }
    report("album_grid_first_paint_ms_4000", median(runs), "ms");
    report("album_grid_first_covers_ms_4000", median(covered), "ms");
}

QUILLMERE_FIGURE(albumGridScrollFrame, "album_grid_scroll_frame_ms", "album_grid_scroll_frame_ms_worst",
    "album_grid_landing_frame_ms", "album_grid_scroll_waiting_pct", "album_grid_scroll_frame_ms_warm")
{
    Defaults defaults(scratchPath(QStringLiteral("grid-scroll/defaults.json")));
    const auto viewModel = makeGridViewModel(defaults);
    forgetCovers();
    GridColumn column(*viewModel);
    column.scroll.show();
    QCoreApplication::sendPostedEvents();
    QWidget& viewport = *column.scroll.viewport();
    QImage frame(viewport.size(), QImage::Format_ARGB32_Premultiplied);
    paint(viewport, frame);
    QScrollBar* bar = column.scroll.verticalScrollBar();

    const int kPages = sized(120, 10);
    struct Pass {
        std::vector<double> frames, landings;
        int waiting = 0, shown = 0;
    };
    auto scrollThrough = [&] {
        Pass pass;
        bar->setValue(0);
        paint(viewport, frame);
        for (int page = 0; page < kPages; ++page) {
            QElapsedTimer timer;
            timer.start();
            bar->setValue(bar->value() + bar->pageStep());
            viewport.repaint(); // as the window paints it
            pass.frames.push_back(timer.nsecsElapsed() / 1e6);
            const auto [waiting, shown] = column.waitingInView();
            pass.waiting += waiting;
            pass.shown += shown;
            pass.landings.push_back(restOfFrame(timer));
        }
        return pass;
    };
    const Pass cold = scrollThrough();
    report("album_grid_scroll_frame_ms", median(cold.frames), "ms");
    report("album_grid_scroll_frame_ms_worst", *std::max_element(cold.frames.begin(), cold.frames.end()), "ms");
    report("album_grid_landing_frame_ms", median(cold.landings), "ms");
    report("album_grid_scroll_waiting_pct", 100.0 * cold.waiting / std::max(1, cold.shown), "%");
    report("album_grid_scroll_frame_ms_warm", median(scrollThrough().frames), "ms");
}

QUILLMERE_FIGURE(heroCardTick, "hero_card_tick_ms", "hero_card_tick_repaints", "hero_card_full_repaint_ms")
{
    Defaults defaults(scratchPath(QStringLiteral("hero/defaults.json")));
    const auto viewModel = makeGridViewModel(defaults);
    viewModel->setAlbums({ albums().at(0) });
    const Album& album = albums().at(0);
    viewModel->setPlaylist({ QueueItem(QUuid::createUuid(), QStringLiteral("Track Title"), album.artist(),
        album.title(), QStringLiteral("4:10"), QStringLiteral("FLAC"), {}, 0, {}, {}, std::nullopt, std::nullopt, 250.0,
        QUrl::fromLocalFile(QStringLiteral("/music/a.flac")), true) });
    viewModel->setPlaying(true);
    HeroPlaybackView hero(*viewModel);
    hero.resize(786, 192);
    hero.show();
    QCoreApplication::sendPostedEvents();
    QImage frame(hero.size(), QImage::Format_ARGB32_Premultiplied);
    paint(hero, frame);
    // What the grid figures fetched ahead lands first.
    require(waitUntil([] { return !CoverCache::shared().isDecoding(); }),
        QStringLiteral("the covers were not decoded within a minute"));
    QCoreApplication::processEvents();
    const int decoded = CoverCache::shared().decodeCount();

    // A tick as the player makes it: the position changes and the window paints what changed.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    hero.installEventFilter(&counter);
    std::vector<double> ticks;
    const int kTicks = sized(400, 20);
    for (int tick = 0; tick < kTicks; ++tick) {
        QElapsedTimer timer;
        timer.start();
        viewModel->setProgress(static_cast<double>(tick) / kTicks);
        viewModel->setElapsedTime(QStringLiteral("0:%1").arg(tick % 60, 2, 10, QLatin1Char('0')));
        QCoreApplication::processEvents();
        ticks.push_back(timer.nsecsElapsed() / 1e6);
    }
    hero.removeEventFilter(&counter);

    std::vector<double> repaints;
    for (int run = 0; run < sized(100, 5); ++run) {
        QElapsedTimer timer;
        timer.start();
        paint(hero, frame);
        repaints.push_back(timer.nsecsElapsed() / 1e6);
    }
    require(CoverCache::shared().decodeCount() == decoded, QStringLiteral("the ticks decoded the cover again"));
    report("hero_card_tick_ms", median(ticks), "ms");
    report("hero_card_tick_repaints", counter.paints, "");
    report("hero_card_full_repaint_ms", median(repaints), "ms");
}

} // namespace
} // namespace quillmere::bench
