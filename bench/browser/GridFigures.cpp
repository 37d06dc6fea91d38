// The album grid and the now-playing card, on the offscreen platform.
//
//   album_grid_first_paint_ms_4000   a new album section with 4,000 albums (each
//                                    with its own cover) in a scrolling column,
//                                    laid out and painted once, covers decoded
//   album_grid_scroll_frame_ms       one page of scrolling through the grid, the
//                                    column painted again (covers coming into view
//                                    decoded); median, and the worst page
//   album_grid_scroll_frame_ms_warm  the same pages again, every cover decoded before
//   hero_card_tick_ms                one position tick while playing and the card
//                                    painted again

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
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quillmere::bench {
namespace {

constexpr int kAlbums = 4000;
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
};

QUILLMERE_FIGURE(albumGridFirstPaint)
{
    Defaults defaults(scratchPath(QStringLiteral("grid-first/defaults.json")));
    const auto viewModel = makeGridViewModel(defaults);
    albums();
    QImage frame(kColumnSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> runs;
    for (int run = 0; run < 7; ++run) {
        forgetCovers();
        QElapsedTimer timer;
        timer.start();
        GridColumn column(*viewModel);
        column.scroll.show();
        QCoreApplication::sendPostedEvents();
        paint(*column.scroll.viewport(), frame);
        runs.push_back(timer.nsecsElapsed() / 1e6);
        if (column.grid->grid()->count() != kAlbums || column.grid->grid()->paintedTileCount() == 0)
            std::abort();
    }
    report("album_grid_first_paint_ms_4000", median(runs), "ms");
}

QUILLMERE_FIGURE(albumGridScrollFrame)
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

    constexpr int kPages = 120;
    auto scrollThrough = [&] {
        std::vector<double> frames;
        bar->setValue(0);
        paint(viewport, frame);
        for (int page = 0; page < kPages; ++page) {
            QElapsedTimer timer;
            timer.start();
            bar->setValue(bar->value() + bar->pageStep());
            paint(viewport, frame);
            frames.push_back(timer.nsecsElapsed() / 1e6);
        }
        return frames;
    };
    const std::vector<double> cold = scrollThrough();
    report("album_grid_scroll_frame_ms", median(cold), "ms");
    report("album_grid_scroll_frame_ms_worst", *std::max_element(cold.begin(), cold.end()), "ms");
    report("album_grid_scroll_frame_ms_warm", median(scrollThrough()), "ms");
}

QUILLMERE_FIGURE(heroCardTick)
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
    const int decoded = CoverCache::shared().decodeCount();

    std::vector<double> ticks;
    for (int tick = 0; tick < 400; ++tick) {
        QElapsedTimer timer;
        timer.start();
        viewModel->setProgress(tick / 400.0);
        viewModel->setElapsedTime(QStringLiteral("0:%1").arg(tick % 60, 2, 10, QLatin1Char('0')));
        QCoreApplication::sendPostedEvents();
        paint(hero, frame);
        ticks.push_back(timer.nsecsElapsed() / 1e6);
    }
    if (CoverCache::shared().decodeCount() != decoded)
        std::abort();
    report("hero_card_tick_ms", median(ticks), "ms");
}

} // namespace
} // namespace quillmere::bench
