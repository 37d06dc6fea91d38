// The library browser with a 50,000-track library, on the offscreen platform.
//
//   table_first_paint_ms_50k     a new browser column with the whole library in
//                                its track table, laid out and painted once
//   table_scroll_frame_ms_50k    one page of scrolling through the table, the
//                                visible column painted again
//   search_to_repaint_ms_50k     one character typed into the search field until
//                                the column is painted again, through the view
//                                model's own visible-track list
//   search_view_refresh_ms_50k   the same with the table re-reading an unfiltered
//                                50,000-row list: the view's share of a keystroke
//                                at the largest list

#include "BenchFigures.h"

#include "browser/LibraryContentView.h"
#include "browser/LibraryToolbar.h"
#include "browser/TrackTableView.h"
#include "library/FakeOutputDevices.h"
#include "library/FakePlaybackEngine.h"
#include "library/LibraryViewModel.h"
#include "platform/Defaults.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <vector>

namespace quillmere::bench {
namespace {

// Each track i falls under artist i / 200 and album i / 12, so 50,000 tracks make 250 artists and
// 4,167 albums, the last one holding 8 tracks.
const int kTracks = sized(50000, 2000);
constexpr QSize kColumnSize(830, 720); // the main window's first size less the sidebar and the panel

// One scheduler object serves every view model built in this file.
test::ManualScheduler scheduler;

QList<Track> makeLibrary()
{
    QList<Track> tracks;
    tracks.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i) {
        const QString path = QStringLiteral("/home/listener/Music/Artist %1/Album %2/%3 Track Title Number %3.flac")
                                 .arg(i / 200)
                                 .arg(i / 12)
                                 .arg(i);
        // The year cycles through 1990 to 2019 and the seconds through 0 to 59. For example, i = 7
        // gives the year 1997, the duration text "4:07" and a length of 247.0 seconds.
        tracks.append(Track(QUuid::createUuid(), QStringLiteral("Track Title Number %1").arg(i),
            QStringLiteral("Artist %1").arg(i / 200), QStringLiteral("Album %1").arg(i / 12), QStringLiteral("Jazz"),
            1990 + i % 30, QStringLiteral("4:%1").arg(i % 60, 2, 10, QLatin1Char('0')),
            QStringLiteral("FLAC 24-bit / 96 kHz"), {}, {}, {}, 0, 0, false, QUrl::fromLocalFile(path), std::nullopt,
            std::nullopt, 240.0 + i % 60));
    }
    return tracks;
}

std::unique_ptr<LibraryViewModel> makeViewModel(Defaults& defaults, const QList<Track>& library)
{
    auto viewModel = std::make_unique<LibraryViewModel>(LibraryViewModel::Services {
        .defaults = defaults,
        .scheduler = scheduler,
        .engine = std::make_unique<test::FakePlaybackEngine>(),
        .outputDevices = std::make_unique<test::FakeOutputDevices>(),
    });
    // The view model holds the whole library in songs mode before any view is built over it, so a
    // view starts with every track.
    viewModel->setTracks(library);
    viewModel->setMode(LibraryMode::songs);
    return viewModel;
}

// Paints the widget as the screen would show it now.
void paint(QWidget& widget, QImage& frame)
{
    // Each frame starts from the same black image, and render draws the widget over it, so no
    // pixels from the previous paint carry over.
    frame.fill(Qt::black);
    widget.render(&frame);
}

double median(std::vector<double> values)
{
    // The copy is sorted and the middle element taken. With an even count this is the upper of the
    // two middle values: four values give the third smallest.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QUILLMERE_FIGURE(tableFirstPaint, "table_first_paint_ms_50k")
{
    Defaults defaults(scratchPath(QStringLiteral("first/defaults.json")));
    const QList<Track> library = makeLibrary();
    const auto viewModel = makeViewModel(defaults, library);
    QImage frame(kColumnSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> runs;
    // Each run builds a new view, so the timed span covers construction, laying out the whole
    // table and one paint. The median of seven runs ignores up to three slow or fast outliers.
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        LibraryContentView view(*viewModel);
        // The table pulls its rows through this callable, here the view model's full track list,
        // so its row count must equal kTracks.
        view.trackTable()->model().setSource([&] { return TrackRows(viewModel->tracks()); });
        view.resize(kColumnSize);
        paint(view, frame);
        runs.push_back(timer.nsecsElapsed() / 1e6);
        // The check comes after the timer is read, so it adds nothing to the figure.
        require(
            view.trackTable()->model().rowCount() == kTracks, QStringLiteral("the table does not hold the library"));
    }
    report("table_first_paint_ms_50k", median(runs), "ms");
}

QUILLMERE_FIGURE(tableScrollFrame, "table_scroll_frame_ms_50k", "table_scroll_frame_ms_50k_worst")
{
    Defaults defaults(scratchPath(QStringLiteral("scroll/defaults.json")));
    const auto viewModel = makeViewModel(defaults, makeLibrary());
    LibraryContentView view(*viewModel);
    view.trackTable()->model().setSource([&] { return TrackRows(viewModel->tracks()); });
    view.resize(kColumnSize);
    view.show();
    // The shown view gets its layout and the scroll bar its range here, before any page is timed.
    QCoreApplication::processEvents();
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    QWidget* viewport = view.scrollArea()->viewport();
    QImage frame(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    // This untimed first paint keeps first-paint costs out of the page figures.
    paint(*viewport, frame);

    const int kPages = sized(400, 20);
    std::vector<double> frames;
    for (int page = 0; page < kPages; ++page) {
        QElapsedTimer timer;
        timer.start();
        // Pages 49, 99 and so on jump 400 pages instead of one, so 400 pages include eight long
        // jumps. The scroll bar clamps any value past its maximum.
        bar->setValue(bar->value() + bar->pageStep() * (page % 50 == 49 ? 400 : 1));
        paint(*viewport, frame);
        frames.push_back(timer.nsecsElapsed() / 1e6);
    }
    report("table_scroll_frame_ms_50k", median(frames), "ms");
    report("table_scroll_frame_ms_50k_worst", *std::max_element(frames.begin(), frames.end()), "ms");
}

double typeAndRepaint(LibraryContentView& view, QImage& frame, const QString& text)
{
    QLineEdit* field = view.toolbar()->searchField();
    std::vector<double> runs;
    // Each run clears the field and types all but the last character untimed, then paints. For
    // "number 12" that is "number 1", and only the final '2' is timed.
    for (int run = 0; run < sized(15, 2); ++run) {
        field->clear();
        QTest::keyClicks(field, text.left(text.size() - 1));
        QCoreApplication::sendPostedEvents();
        paint(view, frame);
        QElapsedTimer timer;
        timer.start();
        // toLatin1 only holds for ASCII text, which the search string here is.
        QTest::keyClick(field, text.back().toLatin1());
        QCoreApplication::sendPostedEvents(); // the table reads its list on the next turn
        paint(view, frame);
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(runs);
}

QUILLMERE_FIGURE(searchToRepaint, "search_to_repaint_ms_50k", "search_view_refresh_ms_50k")
{
    Defaults defaults(scratchPath(QStringLiteral("search/defaults.json")));
    const auto viewModel = makeViewModel(defaults, makeLibrary());
    QImage frame(kColumnSize, QImage::Format_ARGB32_Premultiplied);
    {
        // This view keeps its default source, and the block destroys it before the second view is
        // built over the same view model.
        LibraryContentView view(*viewModel);
        view.resize(kColumnSize);
        view.show();
        report("search_to_repaint_ms_50k", typeAndRepaint(view, frame, QStringLiteral("number 12")), "ms");
    }
    {
        LibraryContentView view(*viewModel);
        // Unlike the first view, this table reads the view model's whole track list on each
        // refresh.
        view.trackTable()->model().setSource([&] { return TrackRows(viewModel->tracks()); });
        view.resize(kColumnSize);
        view.show();
        report("search_view_refresh_ms_50k", typeAndRepaint(view, frame, QStringLiteral("number 12")), "ms");
    }
}

} // namespace
} // namespace quillmere::bench
