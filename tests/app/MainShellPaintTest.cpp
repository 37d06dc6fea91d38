// How the main window paints: a part repainted against the whole window
// repainted, paints asked for right after a change, the scroll bars, the
// tidy-up card's rounded corners and the band under the window's own buttons.

#include "MainShellViewTest.h"

#include "library/ViewModelRecords.h"

#include "app/AppCommands.h"
#include "app/ChassisBezel.h"
#include "app/DropOverlay.h"
#include "app/MainShellView.h"
#include "app/MaintenanceSheet.h"
#include "app/SidebarView.h"
#include "app/WindowChrome.h"
#include "app/WindowOpacity.h"
#include "browser/BrowseModeTabs.h"
#include "browser/ImportStatusView.h"
#include "browser/LibraryContentView.h"
#include "browser/LibraryMaintenanceView.h"
#include "browser/LibraryToolbar.h"
#include "browser/TrackColumns.h"
#include "browser/TrackListView.h"
#include "browser/TrackTableView.h"
#include "player/FullScreenPlayerView.h"
#include "player/NowPlayingPanel.h"
#include "player/OutputMenuButton.h"
#include "player/PlayerBar.h"
#include "player/PlayerSlider.h"
#include "player/StatusToast.h"
#include "theme/AppTheme.h"
#include "theme/CapsuleLabel.h"
#include "theme/FittedLabel.h"
#include "theme/LinkText.h"
#include "theme/Shapes.h"
#include "theme/SymbolButton.h"
#include "theme/ThemeTestSupport.h"

#include <QAction>
#include <QBackingStore>
#include <QExposeEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>

#include <unistd.h>

namespace quillmere {
namespace {

using test::MainShellViewTest;

TEST_F(MainShellViewTest, APartRepaintedShowsWhatTheWholeWindowRepaintedShowsThere)
{
    showMain();
    viewModel().setTracks({ test::libraryTrack(QStringLiteral("/music/a.flac"), QStringLiteral("Alpha")),
        test::libraryTrack(
            QStringLiteral("/music/b.flac"), QStringLiteral("A rather long title for the narrow panel")) });
    viewModel().setAmbientColor(QColor(200, 90, 60));
    const QRect window = shell()->rect();
    const auto repainted = [&](const QRegion& region) {
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        shell()->render(&image, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
        return image;
    };
    const QRect sidebar = inShell(shell()->sidebar());
    const QRect bar = inShell(shell()->playerBar());
    const struct {
        const char* name;
        QRegion region;
    } cases[] = {
        { "the line right of the sidebar", QRegion(sidebar.right() + 1, 0, 1, sidebar.height()) },
        { "across the sidebar's edge", QRegion(sidebar.right() - 20, 200, 60, 40) },
        { "the middle of the browser", QRegion(window.center().x() - 40, window.center().y() - 15, 80, 30) },
        { "the player bar", QRegion(bar) },
        { "the bottom-right corner", QRegion(window.right() - 40, window.bottom() - 40, 41, 41) },
        { "two parts", QRegion(10, 10, 100, 60) + QRegion(QRect(window.center(), QSize(300, 200))) },
    };
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        QApplication::processEvents();
        shell()->finishTransitions();
        const QImage whole = repainted(QRegion(window));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            QImage expected(window.size(), QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::black);
            QPainter painter(&expected);
            painter.setClipRegion(c.region);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, whole);
            painter.end();
            const QImage got = repainted(c.region);
            // A gradient's rounding may differ by one level with where a repainted run of pixels
            // starts (the painting engine's own); anything drawn or left out shows far more.
            int largest = 0;
            for (int y = 0; y < got.height(); ++y) {
                for (int x = 0; x < got.width(); ++x) {
                    const QRgb a = got.pixel(x, y);
                    const QRgb b = expected.pixel(x, y);
                    largest = std::max({ largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b)) });
                }
            }
            EXPECT_LE(largest, 1);
        }
    }
}

// The window system asks for a paint whenever it likes, for instance when the
// window appears just as the restored library lands. The views and their
// layouts take a change of the library a moment later, in queued refreshes;
// such a paint must not come in between and show the lists of before (the
// "no matches" panel under a sidebar that counts the new tracks).
TEST_F(MainShellViewTest, APaintTheWindowSystemAsksForRightAfterALibraryChangeShowsTheChange)
{
    SceneWindow* window = showMain();
    QApplication::processEvents();
    window->hide();
    QApplication::processEvents();

    // The library lands in a queued call, as a restore hands it over, and the
    // window appears in the same turn of the event loop.
    QMetaObject::invokeMethod(
        window,
        [this] {
            viewModel().setTracks({ test::libraryTrack(QStringLiteral("/music/a.flac"), QStringLiteral("Alpha")) });
        },
        Qt::QueuedConnection);
    window->show();
    QBackingStore* store = window->backingStore();
    ASSERT_TRUE(store && store->paintDevice()->devType() == QInternal::Image);
    const auto painted = [store] { return *static_cast<QImage*>(store->paintDevice()); };
    ASSERT_TRUE(test::waitUntil([&] { return window->testAttribute(Qt::WA_Mapped); }, 5000));
    const QImage exposed = painted().copy();

    for (int pass = 0; pass < 10; ++pass)
        QApplication::processEvents(); // whatever is still queued, and the paints it asks for
    EXPECT_TRUE(exposed == painted()) << "the first paint after the change showed the lists of before";
}

// A scroll bar's handle and groove as the style lays them out now.
struct ScrollBarParts {
    QRect handle;
    QRect groove;
};

ScrollBarParts scrollBarParts(const QScrollBar& bar)
{
    const QStyleOptionSlider option = test::sliderOption(bar);
    return { bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar),
        bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, &bar) };
}

// The scroll bars of the library's column and of the queue: a user finds the
// handle at a glance against its groove, and it brightens under the pointer
// and again while dragged, on every background style.
TEST_F(MainShellViewTest, ScrollBarHandlesStandOutFromTheirGroovesAndBrightenWhenPointedAtAndDragged)
{
    SceneWindow* main = showMain();
    main->resize(1360, 720);
    QList<Track> many;
    QList<QueueItem> queue;
    for (int i = 0; i < 200; ++i) {
        const QString path = QStringLiteral("/music/many/%1.flac").arg(i);
        many.append(test::libraryTrack(path, QStringLiteral("Track %1").arg(i)));
        if (i < 60)
            queue.append(test::queueEntry(path, QStringLiteral("Track %1").arg(i)));
    }
    viewModel().setTracks(many);
    viewModel().setMode(LibraryMode::songs);
    viewModel().setPlaylist(queue);
    viewModel().setShowNowPlayingPanel(true);
    viewModel().setAmbientColor(QColor(200, 60, 170)); // a vivid wash under the ambient style
    const struct {
        const char* name;
        QScrollBar* bar;
    } bars[] = {
        { "library", shell()->contentView()->scrollArea()->verticalScrollBar() },
        { "queue", shell()->nowPlayingPanel()->scrollArea()->verticalScrollBar() },
    };
    for (const BackgroundStyle style : { BackgroundStyle::dark, BackgroundStyle::oled, BackgroundStyle::ambient }) {
        viewModel().setThemeBackgroundStyle(style);
        QApplication::processEvents();
        shell()->finishTransitions();
        for (const auto& [name, bar] : bars) {
            SCOPED_TRACE(testing::Message() << name << " " << rawValue(style).toStdString());
            ASSERT_TRUE(test::waitUntil([bar = bar] {
                return bar->isVisible() && bar->maximum() > 3 * bar->pageStep();
            })) << bar->isVisible()
                << " " << bar->maximum() << " " << bar->pageStep();
            bar->setValue(0);
            const ScrollBarParts parts = scrollBarParts(*bar);
            ASSERT_GT(parts.groove.bottom() - parts.handle.bottom(), 20)
                << "groove left under the handle: " << parts.handle.height() << " of " << parts.groove.height()
                << " with " << bar->maximum() << " to scroll";
            const QPoint onHandle = parts.handle.center();
            const QPoint onGroove(parts.groove.center().x(), (parts.handle.bottom() + parts.groove.bottom()) / 2);
            // The contrast of handle and groove as the window shows them now.
            const auto contrast = [&, name = name, bar = bar](const char* state) {
                QApplication::processEvents();
                const QImage image = main->grab(QRect(bar->mapTo(main, QPoint()), bar->size())).toImage();
                image.save(test::artifactPath(QStringLiteral("main/scroll-bar-%1-%2-%3.png")
                                                  .arg(QLatin1String(name), rawValue(style), QLatin1String(state))));
                return test::contrastRatio(
                    test::pixelAt(image, onHandle.x(), onHandle.y()), test::pixelAt(image, onGroove.x(), onGroove.y()));
            };
            const double idle = contrast("idle");
            QTest::mouseMove(bar, onHandle);
            const double hovered = contrast("hovered");
            QTest::mousePress(bar, Qt::LeftButton, {}, onHandle);
            const double dragged = contrast("dragged");
            QTest::mouseRelease(bar, Qt::LeftButton, {}, onHandle);
            QTest::mouseMove(shell()->sidebar(), QPoint(20, 300));
            QApplication::processEvents();

            EXPECT_GE(idle, 3.0);
            EXPECT_GE(hovered, idle * 1.2);
            EXPECT_GE(dragged, hovered * 1.2);
        }
    }
}

// The tidy-up sheet's card in each corner style: outside its rounded corners
// the dimmed window shows, and its hairline runs round each corner unbroken.
TEST_F(MainShellViewTest, TheTidyUpCardIsRoundedAndItsOutlineUnbrokenInEveryCornerStyle)
{
    SceneWindow* main = showMain();
    main->resize(1360, 720);
    viewModel().setTracks({ test::libraryTrack(QStringLiteral("/music/a.flac"), QStringLiteral("Alpha")) });
    viewModel().setUnavailablePaths({ QStringLiteral("/music/a.flac") });
    viewModel().setShowMaintenance(true);
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        for (const CornerStyle style : { CornerStyle::sharp, CornerStyle::standard, CornerStyle::round }) {
            SCOPED_TRACE(testing::Message() << rawValue(style).toStdString() << " " << int(language));
            viewModel().setThemeCornerStyle(style);
            MaintenanceSheet* sheet = shell()->maintenanceSheet();
            // The sheet's content takes its new size and lays it out, then the card follows it.
            for (int pass = 0; pass < 3; ++pass) {
                QCoreApplication::sendPostedEvents();
                QApplication::processEvents();
            }
            ASSERT_TRUE(test::waitUntil(
                [sheet] { return sheet->view()->geometry() == sheet->cardGeometry().adjusted(1, 1, -1, -1); }));
            const QImage image = main->grab().toImage();
            image.save(test::artifactPath(
                QStringLiteral("main/maintenance-corners-%1-%2.png")
                    .arg(rawValue(style),
                        language == AppLanguage::english ? QStringLiteral("en") : QStringLiteral("zh"))));
            const QRect card = sheet->cardGeometry();
            const QColor fill = AppTheme::windowBackground();

            // Just inside each corner of the card's box, beyond its curve: the dimmed window or
            // the hairline's edge, not the card's fill.
            const QPoint corners[] = { card.topLeft() + QPoint(1, 1), card.topRight() + QPoint(-1, 1),
                card.bottomLeft() + QPoint(1, -1), card.bottomRight() + QPoint(-1, -1) };
            for (const QPoint& corner : corners) {
                const QColor shown = test::pixelAt(image, corner.x(), corner.y());
                EXPECT_GE(test::colorDistance(shown, fill), 3)
                    << "at " << corner.x() << "," << corner.y() << ": " << shown.name().toStdString();
            }

            // The hairline, lighter than the card, at every point along its outline.
            const QPainterPath outline
                = Shapes::continuousRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), AppTheme::radiusLarge());
            QStringList broken;
            for (int step = 0; step < 600; ++step) {
                const QPointF point = outline.pointAtPercent(step / 600.0);
                const QColor shown = test::pixelAt(image, int(point.x()), int(point.y()));
                if (test::luminance(shown) < test::luminance(fill) + 3)
                    broken.append(QStringLiteral("%1,%2 %3").arg(point.x()).arg(point.y()).arg(shown.name()));
            }
            EXPECT_TRUE(broken.isEmpty()) << "where the outline does not show: " << broken.join(u';').toStdString();
        }
    }
}

// With the now-playing panel shown, the window's own buttons lie over the
// panel's top: the queue's rows scrolled up pass under a clear band there,
// never under the buttons.
TEST_F(MainShellViewTest, TheQueuesRowsPassUnderAClearBandNotUnderTheWindowsOwnButtons)
{
    SceneWindow* main = showMain();
    if (!main->chrome())
        GTEST_SKIP() << "the window manager draws the frame";
    main->resize(1360, 720);
    QList<QueueItem> queue;
    for (int i = 0; i < 60; ++i)
        queue.append(test::queueEntry(QStringLiteral("/music/q/%1.flac").arg(i), QStringLiteral("Song %1").arg(i)));
    viewModel().setPlaylist(queue);
    viewModel().setShowNowPlayingPanel(true);
    QApplication::processEvents();
    shell()->finishTransitions();
    const QRect chrome = main->chrome()->geometry();
    QScrollArea* column = shell()->nowPlayingPanel()->scrollArea();
    ASSERT_TRUE(column->verticalScrollBar()->isVisible());
    const QImage atTop = main->grab(chrome).toImage();

    // A click on the panel's title, then the keys a user scrolls a list with.
    QWidget* title = shell()->nowPlayingPanel()->titleLabel();
    QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QApplication::processEvents();
    ASSERT_GT(column->verticalScrollBar()->value(), 0);
    const QImage scrolled = main->grab(chrome).toImage();
    main->grab().save(test::artifactPath(QStringLiteral("main/queue-scrolled-under-chrome.png")));

    const QRect rows(column->viewport()->mapTo(main, QPoint()), column->viewport()->size());
    EXPECT_FALSE(rows.intersects(chrome)) << "the rows' area reaches under the buttons";
    EXPECT_TRUE(atTop == scrolled) << "what shows around the buttons changed with the scrolling";
}

} // namespace
} // namespace quillmere
