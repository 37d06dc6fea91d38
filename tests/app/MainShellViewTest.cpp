// The main window's content: which panes show at which sizes and how wide
// they are, the overlays and their order, the drop target, the files opened
// with the application, the maintenance sheet, and renders for a person to
// look at. How the window paints stands in MainShellPaintTest.cpp.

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
#include "browser/HeroPlaybackView.h"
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
#include "theme/TextFit.h"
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

TEST_F(MainShellViewTest, PanesAndTheirWidthsAtTheSmallestAndTheFirstSize)
{
    struct Case {
        QSize window; // empty: the smallest the window allows
        bool panel;
    };
    const Case cases[] = {
        { QSize(), true },
        { QSize(), false },
        { QSize(1360, 720), true },
        { QSize(1360, 720), false },
    };
    showMain();
    for (Case c : cases) {
        viewModel().setShowNowPlayingPanel(c.panel);
        QApplication::processEvents();
        if (c.window.isEmpty())
            c.window = app().mainWindow()->minimumSize();
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height() << " panel " << c.panel);
        app().mainWindow()->resize(c.window);
        QApplication::processEvents();
        ASSERT_EQ(shell()->size(), c.window);

        const int rowHeight = c.window.height() - 100;
        EXPECT_EQ(inShell(shell()->sidebar()), QRect(0, 0, 230, rowHeight));
        // 330 where the window has room; at the smallest the panel gives way, down to 260.
        const int panelWidth = c.window.width() == 1360 ? 330 : shell()->nowPlayingPanel()->width();
        EXPECT_GE(panelWidth, MainShellView::kNowPlayingPanelLeastWidth);
        const int browserWidth = c.window.width() - 231 - (c.panel ? panelWidth + 1 : 0);
        EXPECT_EQ(inShell(shell()->contentView()), QRect(231, 0, browserWidth, rowHeight));
        EXPECT_EQ(shell()->nowPlayingColumn()->isVisible(), c.panel);
        if (c.panel) {
            EXPECT_EQ(
                inShell(shell()->nowPlayingPanel()), QRect(c.window.width() - panelWidth, 0, panelWidth, rowHeight));
        }
        EXPECT_EQ(inShell(shell()->playerBar()), QRect(0, rowHeight, c.window.width(), 100));
        keep(QStringLiteral("layout-%1-%2")
                 .arg(c.window == QSize(1360, 720) ? QStringLiteral("1360x720") : QStringLiteral("smallest"))
                 .arg(c.panel ? QStringLiteral("panel") : QStringLiteral("no-panel")));
    }
}

// The smallest window is 980 wide, with the panel and without, in both
// languages, whatever the output device is called: the toolbar, the track
// columns, the panel and the player bar give way. What the player bar cuts is
// whole in its tool tip, and a resampled file's signal path reads whole in
// its short form.
TEST_F(MainShellViewTest, TheSmallestWindowIs980WideAndItsTextsAreWholeOrInTheirToolTips)
{
    SceneWindow* main = showMain();
    LibraryToolbar* toolbar = shell()->contentView()->toolbar();
    TrackListView* rows = shell()->contentView()->trackTable()->listView();
    PlayerBar* bar = shell()->playerBar();
    // A 44.1 kHz FLAC played on a 48 kHz output, with a long title and artist.
    QTemporaryDir music;
    const QString path = music.filePath(QStringLiteral("a.flac"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    viewModel().setTracks({ test::libraryTrack(path, QStringLiteral("Alpha")) });
    QueueItem entry
        = test::queueEntry(path, QStringLiteral("The Longest Title Anyone Has Given A Song In This Library"),
            QStringLiteral("Album"), QStringLiteral("An Artist With A Rather Long Name"));
    entry.quality = QStringLiteral("FLAC 44.1 kHz / 16-bit");
    entry.bitDepth = QStringLiteral("16-bit");
    viewModel().setPlaylist({ entry });
    viewModel().playItem(viewModel().playlist().first().id(), true);
    ASSERT_TRUE(test::waitUntil([this] { return viewModel().signalPathDescription().has_value(); }));
    ASSERT_EQ(viewModel().signalPathDescription(), QStringLiteral("FLAC · 16-bit · 44.1 kHz → 48 kHz"));

    const QString names[] = { QStringLiteral("Built-in Audio Analog Stereo"),
        QStringLiteral("Family 17h/19h HD Audio Controller Digital Stereo (IEC958) on the far side of the room") };
    for (const QString& name : names) {
        devices().setDefaultDevice(devices().addDevice(name).id);
        devices().announceListChange();
        devices().announceDefaultChange();
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
            viewModel().setLanguageSetting(language);
            for (const bool panel : { true, false }) {
                SCOPED_TRACE(testing::Message()
                    << name.toStdString() << " zh " << (language != AppLanguage::english) << " panel " << panel);
                viewModel().setShowNowPlayingPanel(panel);
                shell()->finishTransitions();
                QApplication::processEvents(); // the window takes its new smallest size
                main->resize(1, 1);
                QApplication::processEvents();
                ASSERT_EQ(viewModel().outputDeviceName(), name);
                EXPECT_EQ(main->size(), main->minimumSize());
                EXPECT_EQ(main->width(), 980);
                EXPECT_EQ(main->height(), 600);

                // The toolbar's rows get what they need: nothing squeezed, nothing on top of another.
                EXPECT_GE(toolbar->width(), toolbar->minimumSizeHint().width());
                QWidget* searchBox = toolbar->searchField()->parentWidget();
                EXPECT_GE(searchBox->width(), searchBox->minimumWidth());
                EXPECT_LE(toolbar->tabs()->geometry().right(), searchBox->geometry().left());
                if (toolbar->dropHint()->isVisible()) {
                    const QRect hint(toolbar->dropHint()->mapTo(toolbar, QPoint()), toolbar->dropHint()->size());
                    EXPECT_LE(searchBox->geometry().right(), hint.left());
                    EXPECT_LE(hint.right(), toolbar->width());
                    EXPECT_GE(hint.width(), toolbar->dropHint()->sizeHint().width());
                }
                // The track rows keep their least columns; the panel its least width.
                const TrackColumns::Cells cells
                    = TrackColumns::cells(QRectF(0, 0, rows->width(), 40), TrackColumns::kQualityCellWidth);
                EXPECT_GE(cells.title.width(), TrackColumns::kTitleLeastWidth);
                EXPECT_GE(cells.album.width(), TrackColumns::kAlbumLeastWidth - 0.01);
                EXPECT_GE(cells.quality.width(), TrackColumns::kQualityCellLeastWidth - 0.01);
                if (panel) {
                    EXPECT_GE(shell()->nowPlayingPanel()->width(), MainShellView::kNowPlayingPanelLeastWidth);
                }

                // The player bar: the signal path whole in its short form, the
                // device's name, the title and the artist whole or in their tool tips.
                CapsuleLabel* capsule = bar->signalCapsule();
                ASSERT_TRUE(capsule->isVisible());
                EXPECT_EQ(capsule->shownText(), QStringLiteral("FLAC 44.1→48 kHz"));
                EXPECT_FALSE(capsule->isTruncated()) << "the signal path is cut at " << capsule->width() << " px";
                EXPECT_TRUE(capsule->toolTip().contains(QStringLiteral("FLAC · 16-bit · 44.1 kHz → 48 kHz")));
                OutputMenuButton* output = bar->outputButton();
                EXPECT_GT(output->width(), OutputMenuButton::kLeastNameWidth);
                if (output->isNameTruncated()) {
                    EXPECT_TRUE(output->toolTip().contains(name)) << output->toolTip().toStdString();
                }
                FittedLabel* title = bar->titleLabel();
                if (title->isTruncated()) {
                    EXPECT_TRUE(title->toolTip().contains(title->text())) << title->toolTip().toStdString();
                }
                EXPECT_TRUE(bar->artistLink()->toolTip().contains(entry.artist)
                    || bar->artistLink()->width() >= bar->artistLink()->sizeHint().width());
                // Nothing in the bar lies on another or past its edge.
                QList<QRect> places;
                for (QWidget* control : std::initializer_list<QWidget*> { bar->lovedButton(), bar->elapsedLabel(),
                         bar->durationButton(), capsule, output, bar->volumeSlider(), bar->equalizerButton(),
                         bar->miniPlayerButton(), bar->fullScreenButton() }) {
                    places.append(QRect(control->mapTo(bar, QPoint()), control->size()));
                    EXPECT_LE(places.last().right(), bar->width()) << control->metaObject()->className();
                }
                for (qsizetype i = 1; i < places.size(); ++i) {
                    EXPECT_LT(places[i - 1].right(), places[i].left()) << i;
                }
                if (name == names[1]) {
                    const QString suffix
                        = QStringLiteral("%1-%2").arg(panel ? QStringLiteral("panel") : QStringLiteral("no-panel"),
                            language == AppLanguage::english ? QStringLiteral("en") : QStringLiteral("zh"));
                    keep(QStringLiteral("smallest-") + suffix);
                    // And scrolled down to the track table's narrowed columns.
                    QScrollBar* scroll = shell()->contentView()->scrollArea()->verticalScrollBar();
                    scroll->setValue(scroll->maximum());
                    keep(QStringLiteral("smallest-table-") + suffix);
                    scroll->setValue(0);
                }
            }
        }
    }
    // Shown again on a window at its smallest without the panel, the panel keeps the window as it is.
    viewModel().setShowNowPlayingPanel(true);
    shell()->finishTransitions();
    QApplication::processEvents();
    EXPECT_EQ(main->size(), QSize(980, 600));
    EXPECT_EQ(main->size(), main->minimumSize());
}

// A long artist beside a long album in the hero at the narrow widths of the
// window, in both languages: both give way, each keeps some of its name (the
// share of the line it gets, or what it needs where that is less), the dash
// stays midway between them, and each cut name reads whole in its tool tip.
TEST_F(MainShellViewTest, TheHerosNamesShareTheirLineAtTheNarrowWidths)
{
    SceneWindow* main = showMain();
    HeroPlaybackView* hero = shell()->contentView()->heroView();
    LinkText* artistLink = hero->artistLink();
    LinkText* albumLink = hero->albumLink();
    const struct {
        QString artist;
        QString album;
    } names[] = {
        { QStringLiteral("The Orchestra and Chorus of a Very Long Named Festival Ensemble"),
            QStringLiteral("Complete Recordings of the Late Symphonies, Volume Two") },
        { QStringLiteral("维也纳爱乐乐团与合唱团及其特邀独唱家们的联合演出阵容"),
            QStringLiteral("晚期交响曲与协奏曲全集（第二卷）") },
    };
    // The characters a link shows of its name at its width.
    const auto shown = [](LinkText* link) {
        const TextFit::Fitted fitted
            = TextFit::fit(link->text(), link->linkFont(), link->width(), { .truncation = Qt::ElideMiddle });
        return fitted.lines.value(0).remove(QChar(0x2026)).size();
    };
    viewModel().setTracks({ test::libraryTrack(QStringLiteral("/music/long.flac"), QStringLiteral("Adagio")) });
    for (const auto& name : names) {
        viewModel().setPlaylist({ test::queueEntry(
            QStringLiteral("/music/long.flac"), QStringLiteral("Adagio"), name.album, name.artist, true) });
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
            viewModel().setLanguageSetting(language);
            for (const int width : { 980, 1000, 1024 }) {
                SCOPED_TRACE(testing::Message() << name.artist.toStdString() << ", " << width << " px, "
                                                << (language == AppLanguage::english ? "en" : "zh"));
                main->resize(width, 720);
                for (int round = 0; round < 3; ++round)
                    QApplication::processEvents();
                ASSERT_EQ(main->width(), width);
                const int room = artistLink->width() + albumLink->width();
                ASSERT_LT(room, artistLink->sizeHint().width() + albumLink->sizeHint().width()) << "the names gave way";
                for (LinkText* link : { artistLink, albumLink }) {
                    const int fair = std::min(room / 2, link->sizeHint().width());
                    EXPECT_GE(link->width(), fair - 1) << link->text().toStdString();
                    EXPECT_GE(shown(link), 3) << link->text().toStdString() << " at " << link->width() << " px";
                    ASSERT_TRUE(link->isTruncated());
                    EXPECT_TRUE(link->toolTip().contains(link->text())) << link->toolTip().toStdString();
                }
                EXPECT_TRUE(test::labelShowsWhole(*hero, QStringLiteral("—")));
                const auto [before, after] = test::gapsAroundLabel(*artistLink->parentWidget(), QStringLiteral("—"));
                EXPECT_LE(std::abs(before - after), 2) << before << " px before the dash, " << after << " after";
                keep(QStringLiteral("hero-long-names-%1-%2-%3")
                         .arg(&name - names)
                         .arg(width)
                         .arg(language == AppLanguage::english ? QStringLiteral("en") : QStringLiteral("zh")));
            }
        }
    }
}

TEST_F(MainShellViewTest, NoControlLiesUnderTheWindowsOwnButtonsAtAnyWidth)
{
    SceneWindow* main = showMain();
    if (!main->chrome())
        GTEST_SKIP() << "the window manager draws the frame";
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        for (const bool panel : { true, false }) {
            for (const int width : { 0, 1100, 1360, 1920 }) {
                SCOPED_TRACE(testing::Message() << "panel " << panel << " width " << width);
                viewModel().setShowNowPlayingPanel(panel);
                shell()->finishTransitions();
                main->resize(width, 720);
                QApplication::processEvents();
                const QRect chrome = main->chrome()->geometry();
                for (QAbstractButton* button : main->content()->findChildren<QAbstractButton*>()) {
                    if (!button->isVisibleTo(main))
                        continue;
                    const QRect place(button->mapTo(main, QPoint()), button->size());
                    EXPECT_FALSE(place.intersects(chrome))
                        << button->accessibleName().toStdString() << " at " << place.x() << "," << place.y();
                }
            }
        }
    }
}

TEST_F(MainShellViewTest, AClickOnThePanelButtonWithThePanelHiddenBringsThePanelBack)
{
    SceneWindow* main = showMain();
    viewModel().setShowNowPlayingPanel(false);
    shell()->finishTransitions();
    QApplication::processEvents();
    keep(QStringLiteral("no-panel-toolbar-en"));
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    keep(QStringLiteral("no-panel-toolbar-zh"));
    // Where the user sees the button, through the window as the window system delivers it.
    SymbolButton* button = shell()->contentView()->toolbar()->panelButton();
    QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, button->mapTo(main, button->rect().center()));
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(viewModel().showNowPlayingPanel());
}

TEST_F(MainShellViewTest, AfterTheFullScreenPlayerNoDecorationHasAWindowOfItsOwnAndClicksArrive)
{
    SceneWindow* main = showMain();
    for (int round = 0; round < 2; ++round) {
        viewModel().setShowFullPlayer(true);
        shell()->finishTransitions();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell()->fullScreenPlayer()));
        viewModel().setShowFullPlayer(false);
        shell()->finishTransitions();
    }
    // A native window of a child lies over its siblings for the window system
    // and takes every click on it, whatever the widget says.
    for (QWidget* widget : main->findChildren<QWidget*>()) {
        if (!widget->isWindow()) {
            EXPECT_FALSE(widget->internalWinId()) << widget->metaObject()->className();
        }
    }
    EXPECT_TRUE(shell()->bezel()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(shell()->dropOverlay()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A click on a browse tab, through the window, changes the view.
    BrowseModeTabs* tabs = shell()->contentView()->toolbar()->tabs();
    for (const LibraryMode mode : { LibraryMode::artists, LibraryMode::albums }) {
        const QPoint at = tabs->mapTo(main, tabs->tabRect(mode).center().toPoint());
        QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, at);
        EXPECT_EQ(viewModel().mode(), mode);
    }
}

TEST_F(MainShellViewTest, TheFullScreenPlayerGoesAndComesBackWithTheMainWindow)
{
    SceneWindow* main = showMain();
    FullScreenPlayerView* player = shell()->fullScreenPlayer();
    viewModel().setShowFullPlayer(true);
    shell()->finishTransitions();
    ASSERT_TRUE(player->isVisible());

    // To the mini player: the main window goes, and the full-screen player with it.
    app().commands().action(AppCommands::Command::miniPlayer)->trigger();
    scheduler().advance(std::chrono::milliseconds(0)); // the mini window placed on the main one
    ASSERT_FALSE(main->isVisible());
    EXPECT_FALSE(player->isVisible());
    EXPECT_TRUE(viewModel().showFullPlayer());
    // Back: both come back.
    app().commands().action(AppCommands::Command::miniPlayer)->trigger();
    ASSERT_TRUE(main->isVisible());
    EXPECT_TRUE(test::waitUntil([player] { return player->isVisible(); }));
    EXPECT_TRUE(player->isFullScreen());

    // Closed main window: gone too; off while hidden, it stays away.
    main->close();
    EXPECT_FALSE(player->isVisible());
    viewModel().setShowFullPlayer(false);
    app().showMainWindow();
    QApplication::processEvents();
    EXPECT_FALSE(player->isVisible());
}

// Escape in the full-screen player, as a user presses it: where no compositor
// draws the window's fade (the offscreen platform has none) the player goes
// at once; where one does, it fades out first.
TEST_F(MainShellViewTest, EscapeClosesTheFullScreenPlayerAtOnceWhereNoCompositorDrawsItsFade)
{
    SceneWindow* main = showMain();
    FullScreenPlayerView* player = shell()->fullScreenPlayer();
    Motion::setEnabled(true); // the player fades wherever it can, as for a user
    const auto open = [&] {
        QTest::keyClick(main->windowHandle(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitForWindowActive(player));
    };
    const auto escape = [&] { QTest::keyClick(player->windowHandle(), Qt::Key_Escape); };

    ASSERT_FALSE(WindowOpacity::isShown()) << "the offscreen platform draws no window fades";
    open();
    EXPECT_DOUBLE_EQ(player->windowOpacity(), 1.0) << "shown whole at once";
    escape();
    EXPECT_FALSE(viewModel().showFullPlayer());
    EXPECT_FALSE(player->isVisible()) << "the player waited for a fade nobody sees";
    EXPECT_DOUBLE_EQ(player->windowOpacity(), 1.0);
    main->activateWindow(); // a window manager's part
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));

    // Under a compositor the same key fades the player out, then it goes.
    WindowOpacity::setShownForTesting(true);
    const auto askAgain = qScopeGuard([] { WindowOpacity::setShownForTesting(std::nullopt); });
    open();
    shell()->finishTransitions();
    escape();
    EXPECT_FALSE(viewModel().showFullPlayer());
    EXPECT_TRUE(test::waitUntil([player] { return !player->isVisible(); }));
    EXPECT_DOUBLE_EQ(player->windowOpacity(), 0.0) << "it went without fading out";
}

// Tab goes round the window's controls: the library's and the panel's
// scrolling columns, which show no focus, are passed by.
TEST_F(MainShellViewTest, TabPassesTheScrollingColumnsBy)
{
    QList<Track> tracks;
    QList<QueueItem> queue;
    for (int i = 0; i < 80; ++i) {
        const QString path = QStringLiteral("/music/%1.flac").arg(i);
        tracks << test::libraryTrack(path, QStringLiteral("Track %1").arg(i));
        queue << test::queueEntry(path, QStringLiteral("Track %1").arg(i));
    }
    viewModel().setTracks(tracks);
    viewModel().setPlaylist(queue);
    SceneWindow* main = showMain();
    QList<QWidget*> reached;
    for (int press = 0; press < 30; ++press) {
        QTest::keyClick(main->windowHandle(), Qt::Key_Tab);
        if (QWidget* focus = QApplication::focusWidget(); focus && !reached.contains(focus))
            reached << focus;
    }
    for (QWidget* column : { static_cast<QWidget*>(shell()->contentView()->scrollArea()),
             static_cast<QWidget*>(shell()->nowPlayingPanel()->scrollArea()) }) {
        EXPECT_FALSE(reached.contains(column)) << column->parentWidget()->metaObject()->className();
    }
}

// The main window opened afresh, with its import button for an empty library:
// no button takes Space, which plays what is queued.
TEST_F(MainShellViewTest, SpaceInTheNewlyOpenedMainWindowPlays)
{
    QTemporaryDir music;
    const QString path = music.filePath(QStringLiteral("a.flac"));
    QFile(path).open(QIODevice::WriteOnly); // the fake engine plays whatever file is there
    viewModel().setPlaylist({ test::queueEntry(path, QStringLiteral("a.flac")) });
    SceneWindow* main = showMain();
    EXPECT_FALSE(AppCommands::isPressedBySpace(QApplication::focusWidget()));
    QTest::keyClick(main->windowHandle(), Qt::Key_Space);
    EXPECT_TRUE(viewModel().isPlaying());
    EXPECT_TRUE(panelsShown().empty()) << "Space pressed the import button";
}

TEST_F(MainShellViewTest, ThePanelSlidesOutAtTheRightEdgeAndTheBrowserWidens)
{
    showMain();
    QApplication::processEvents(); // the first paint, before the slide's clock starts
    Motion::setEnabled(true);
    viewModel().setShowNowPlayingPanel(false);
    // On the way, the panel keeps its width and is cut by the narrowing column.
    ASSERT_TRUE(test::waitUntil([this] { return shell()->nowPlayingColumn()->width() < 331; }));
    const int column = shell()->nowPlayingColumn()->width();
    EXPECT_GT(column, 0);
    EXPECT_LT(column, 331);
    EXPECT_EQ(shell()->nowPlayingPanel()->width(), 330);
    shell()->finishTransitions();
    QApplication::processEvents();
    EXPECT_FALSE(shell()->nowPlayingColumn()->isVisible());
    EXPECT_EQ(shell()->contentView()->width(), 1360 - 231);
}

TEST_F(MainShellViewTest, OverlaysLieOverEverythingInTheirOrderAndTheBezelTakesNoClicks)
{
    showMain();
    viewModel().setShowFullPlayer(true);
    viewModel().setShowMaintenance(true);
    shell()->finishTransitions();
    // The full-screen player is a window of its own, full screen on the main window's screen.
    EXPECT_TRUE(shell()->fullScreenPlayer()->isVisible());
    EXPECT_TRUE(shell()->fullScreenPlayer()->isWindow());
    EXPECT_TRUE(shell()->fullScreenPlayer()->isFullScreen());
    EXPECT_EQ(shell()->fullScreenPlayer()->screen(), shell()->screen());
    EXPECT_TRUE(shell()->maintenanceSheet()->isVisible());

    const QObjectList& children = shell()->children();
    const auto z = [&children](QObject* child) { return children.indexOf(child); };
    EXPECT_LT(z(shell()->dropOverlay()), z(shell()->maintenanceSheet()));
    EXPECT_LT(z(shell()->maintenanceSheet()), z(shell()->bezel()));
    EXPECT_EQ(z(shell()->bezel()), children.size() - 1);
    EXPECT_TRUE(shell()->bezel()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // A click in the middle reaches what lies under the bezel.
    QWidget* sheetView = shell()->maintenanceSheet()->view();
    QWidget* hit = shell()->childAt(shell()->rect().center());
    EXPECT_TRUE(hit == sheetView || sheetView->isAncestorOf(hit));

    viewModel().setShowMaintenance(false);
    viewModel().setShowFullPlayer(false);
    shell()->finishTransitions();
    EXPECT_FALSE(shell()->fullScreenPlayer()->isVisible());
    EXPECT_FALSE(shell()->maintenanceSheet()->isVisible());
}

TEST_F(MainShellViewTest, EscapeDismissesTheMaintenanceSheetThroughTheViewModel)
{
    showMain();
    viewModel().setShowMaintenance(true);
    ASSERT_TRUE(shell()->maintenanceSheet()->isVisible());
    EXPECT_TRUE(test::waitUntil([this] { return shell()->maintenanceSheet()->hasFocus(); }));
    QTest::keyClick(shell()->maintenanceSheet(), Qt::Key_Escape);
    EXPECT_FALSE(viewModel().showMaintenance());
    EXPECT_FALSE(shell()->maintenanceSheet()->isVisible());
    EXPECT_EQ(shell()->maintenanceSheet()->cardGeometry().width(), MaintenanceSheet::kMinimumWidth);
}

TEST_F(MainShellViewTest, OnlyDragsCarryingFilesShowTheDropInvitation)
{
    showMain();
    QMimeData text;
    text.setText(QStringLiteral("just words"));
    EXPECT_FALSE(dragEnter(text));
    EXPECT_FALSE(shell()->isDropTargeted());
    EXPECT_FALSE(shell()->dropOverlay()->isVisible());

    QMimeData web;
    web.setUrls({ QUrl(QStringLiteral("https://example.org/song.mp3")) });
    EXPECT_FALSE(dragEnter(web));
    EXPECT_FALSE(shell()->isDropTargeted());

    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(QStringLiteral("/music/a.flac")) });
    EXPECT_TRUE(dragEnter(files));
    EXPECT_TRUE(shell()->isDropTargeted());
    EXPECT_TRUE(shell()->dropOverlay()->isVisible());
    EXPECT_EQ(shell()->dropOverlay()->geometry(), shell()->rect());
    keep(QStringLiteral("drop-overlay-en"));
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    keep(QStringLiteral("drop-overlay-zh"));

    QDragLeaveEvent leave;
    QApplication::sendEvent(shell(), &leave);
    EXPECT_FALSE(shell()->isDropTargeted());
    EXPECT_FALSE(shell()->dropOverlay()->isVisible());
}

TEST_F(MainShellViewTest, TheWashFollowsTheBackgroundStyle)
{
    struct Case {
        BackgroundStyle style;
        qreal first;
        qreal last;
    };
    for (const Case& c : { Case { BackgroundStyle::dark, 0.16, 0.09 }, Case { BackgroundStyle::oled, 0.16, 0.09 },
             Case { BackgroundStyle::ambient, 0.38, 0.222 } }) {
        viewModel().setThemeBackgroundStyle(c.style);
        const MainShellView::WashStops stops = MainShellView::washStops(viewModel().ambientBackgroundBoost());
        EXPECT_NEAR(stops.first, c.first, 1e-9);
        EXPECT_NEAR(stops.last, c.last, 1e-9);
    }
}

TEST_F(MainShellViewTest, TheBezelGlowsInTheSpectrumTintAndFollowsIt)
{
    showMain();
    viewModel().setSpectrumTintMode(SpectrumTintMode::gold);
    shell()->finishTransitions();
    EXPECT_EQ(shell()->bezel()->tint(), AppTheme::gold());

    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    ChassisBezel::paint(painter, QRectF(0, 0, 400, 300), AppTheme::gold());
    painter.end();
    // The glow from the top-left corner is gold and fades towards the middle.
    const QColor nearCorner = image.pixelColor(20, 20);
    const QColor middle = image.pixelColor(200, 150);
    EXPECT_GT(nearCorner.red(), nearCorner.blue());
    EXPECT_GT(nearCorner.red(), middle.red());
    // The edge: the tinted line over the dark one.
    EXPECT_GT(image.pixelColor(0, 150).red(), image.pixelColor(3, 150).red() / 2);
}

TEST_F(MainShellViewTest, FilesOpenedWithTheApplicationAreImportedTogether)
{
    // Unrecorded, the files go to the view model's import.
    app().openFiles({ QUrl::fromLocalFile(QStringLiteral("/music/none.flac")) }, WindowTable::Origin::user);

    // The import is recorded where the shell hands files to the view model.
    QList<QList<QUrl>> imports;
    shell()->setImport([&imports](const QList<QUrl>& urls) { imports << urls; });
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/music/a.flac"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/music/b.mp3"));
    app().openFiles({ a, b }, WindowTable::Origin::outside);
    EXPECT_EQ(imports, (QList<QList<QUrl>> { { a, b } })) << "one import, as a drop of both";
    app().openFiles({}, WindowTable::Origin::outside);
    EXPECT_EQ(imports.size(), 1) << "a launch without files only brings the window forward";
    EXPECT_TRUE(windows().isOpen(Scene::main));
}

TEST_F(MainShellViewTest, DroppedFilesAreImportedAndTheInvitationEnds)
{
    QTemporaryDir music;
    const QString song = music.filePath(QStringLiteral("dropped.flac"));
    QString error;
    ASSERT_TRUE(test::makeAudioFile(song,
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1") },
        &error))
        << error.toStdString();
    showMain();
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(song) });
    ASSERT_TRUE(dragEnter(files));
    QDropEvent drop(QPointF(600, 300), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shell(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(shell()->isDropTargeted());
    EXPECT_FALSE(shell()->dropOverlay()->isVisible());
    EXPECT_TRUE(test::waitUntil([this] { return viewModel().tracks().size() == 1; }, 20000));
}

TEST_F(MainShellViewTest, FilesWhosePathsAreNotUtf8AreSaidToBeLeftOut)
{
    // Older collections hold names in other encodings, which the library
    // cannot keep: made by ffmpeg under a good name, renamed by their bytes.
    QTemporaryDir music;
    const QString good = music.filePath(QStringLiteral("Old/good.flac"));
    const QString made = music.filePath(QStringLiteral("Old/made.flac"));
    const QByteArray unnamed = QFile::encodeName(music.filePath(QStringLiteral("Old/"))) + "\xff\xfe.flac";
    for (const QString& path : { good, made }) {
        QString error;
        ASSERT_TRUE(test::makeAudioFile(path,
            { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1") },
            &error))
            << error.toStdString();
    }
    ASSERT_EQ(::rename(QFile::encodeName(made).constData(), unnamed.constData()), 0);
    showMain();

    struct Case {
        AppLanguage language;
        QString alone, inFolder;
    };
    const Case cases[] = {
        { AppLanguage::english, "1 file not added: its path is not valid UTF-8",
            "Added 1 to playlist; 1 file not added: its path is not valid UTF-8" },
        { AppLanguage::simplifiedChinese, "1 个文件未加入：路径不是有效的 UTF-8 编码",
            "已在播放列表中；1 个文件未加入：路径不是有效的 UTF-8 编码" },
    };
    for (const Case& c : cases) {
        viewModel().setLanguageSetting(c.language);
        const QString suffix = c.language == AppLanguage::english ? QStringLiteral("en") : QStringLiteral("zh");
        // Alone, opened with the application: the command line hands over the
        // path with U+FFFD for each byte that does not decode.
        viewModel().showStatus(QString(), false);
        app().openFiles({ QUrl::fromLocalFile(QString::fromLocal8Bit(unnamed)) }, WindowTable::Origin::user);
        EXPECT_TRUE(test::waitUntil([&] { return !viewModel().lastImportMessage().isEmpty(); }, 20000));
        EXPECT_EQ(viewModel().lastImportMessage(), c.alone);
        EXPECT_TRUE(viewModel().statusIsError());
        keep(QStringLiteral("unnamed-alone-") + suffix);

        // In its folder, dropped: the good file is added (the second time it is there already).
        viewModel().showStatus(QString(), false);
        QMimeData folder;
        folder.setUrls({ QUrl::fromLocalFile(music.filePath(QStringLiteral("Old"))) });
        ASSERT_TRUE(dragEnter(folder));
        QDropEvent drop(QPointF(600, 300), Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shell(), &drop);
        EXPECT_TRUE(test::waitUntil([&] { return !viewModel().lastImportMessage().isEmpty(); }, 20000));
        EXPECT_EQ(viewModel().lastImportMessage(), c.inFolder);
        // What was added is no success of the whole: the files left out make it a warning.
        EXPECT_TRUE(viewModel().statusIsError());
        QApplication::processEvents();
        EXPECT_EQ(shell()->contentView()->statusView()->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
        EXPECT_TRUE(shell()->nowPlayingPanel()->toast()->isError());
        keep(QStringLiteral("unnamed-in-folder-") + suffix);
    }
    ASSERT_EQ(viewModel().tracks().size(), 1);
    EXPECT_EQ(viewModel().tracks().first().sourceURL(), QUrl::fromLocalFile(good));
    EXPECT_EQ(viewModel().playlist().size(), 1);
    ::unlink(unnamed.constData()); // Qt cannot name it, so the temporary folder could not remove it
}

TEST_F(MainShellViewTest, RendersEmptyAndFullInBothLanguages)
{
    showMain();
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        const QString suffix = language == AppLanguage::english ? QStringLiteral("en") : QStringLiteral("zh");
        viewModel().setTracks({});
        keep(QStringLiteral("empty-") + suffix);
        viewModel().setTracks({ test::libraryTrack(QStringLiteral("/music/a.flac"), QStringLiteral("Alpha")) });
        viewModel().setAmbientColor(QColor(200, 90, 60));
        viewModel().setShowFullPlayer(true);
        shell()->finishTransitions();
        shell()->fullScreenPlayer()->grab().save(
            test::artifactPath(QStringLiteral("main/full-player-") + suffix + QStringLiteral(".png")));
        viewModel().setShowFullPlayer(false);
        viewModel().setShowMaintenance(true);
        keep(QStringLiteral("maintenance-") + suffix);
        viewModel().setShowMaintenance(false);
        keep(QStringLiteral("full-") + suffix);
        viewModel().setAmbientColor(AppTheme::accent());
    }
}

// The hero's title and the artist and album line under it start at one left edge at every width of the window,
// the smallest ones among them, whether the names fit or the line cuts them, in both languages.
TEST_F(MainShellViewTest, TheHerosTitleAndItsNamesLineStartAtOneLeftEdgeAtEveryWidth)
{
    SceneWindow* main = showMain();
    viewModel().setShowNowPlayingPanel(true);
    HeroPlaybackView* hero = shell()->contentView()->heroView();
    // The leftmost column of the area (or a little left of it) where something is drawn on the card.
    const auto firstInkColumn = [](const QImage& picture, const QRect& area) {
        const QColor card = picture.pixelColor(area.topLeft() - QPoint(10, 0));
        for (int x = std::max(0, area.left() - 8); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                if (AppTheme::contrastRatio(picture.pixelColor(x, y), card) > 1.5)
                    return x;
        return -1;
    };
    const struct {
        const char* name;
        QString title, artist, album;
    } tracks[] = {
        { "short-names", QStringLiteral("So What"), QStringLiteral("Miles Davis"), QStringLiteral("Kind of Blue") },
        { "long-names", QStringLiteral("Adagio"),
            QStringLiteral("The Orchestra and Chorus of a Very Long Named Festival Ensemble"),
            QStringLiteral("Complete Recordings of the Late Symphonies and Concertos, Volume Two") },
        { "a-long-artist", QStringLiteral("Naima"), QStringLiteral("Wolfgang Amadeus Mozart and Friends Quartet"),
            QStringLiteral("Giant Steps") },
    };
    for (const auto& track : tracks) {
        viewModel().setPlaylist(
            { test::queueEntry(QStringLiteral("/music/hero.flac"), track.title, track.album, track.artist) });
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
            viewModel().setLanguageSetting(language);
            const QString tag = language == AppLanguage::english ? QStringLiteral("en") : QStringLiteral("zh");
            for (const int width : { 980, 990, 1000, 1012, 1024, 1200, 1600 }) {
                SCOPED_TRACE(testing::Message() << track.name << ", " << width << " px, " << tag.toStdString());
                main->resize(width, 760);
                QApplication::processEvents();
                QApplication::processEvents();
                FittedLabel* title = nullptr;
                for (FittedLabel* label : hero->findChildren<FittedLabel*>())
                    if (label->text() == track.title)
                        title = label;
                ASSERT_NE(title, nullptr);
                const QImage picture = hero->grab().toImage();
                const QRect titleArea(title->mapTo(hero, QPoint()), title->size());
                QWidget* names = hero->artistLink()->parentWidget();
                const QRect namesArea(names->mapTo(hero, QPoint()), names->size());
                const int titleLeft = firstInkColumn(picture, titleArea);
                const int namesLeft = firstInkColumn(picture, namesArea);
                ASSERT_GE(titleLeft, 0);
                ASSERT_GE(namesLeft, 0);
                EXPECT_LE(std::abs(namesLeft - titleLeft), 2)
                    << "the title starts at " << titleLeft << ", the names at " << namesLeft;
                if (width == 1000 || width == 1600) {
                    picture.save(test::artifactPath(QStringLiteral("main/hero-edge-%1-%2-%3.png")
                                                        .arg(QLatin1String(track.name))
                                                        .arg(width)
                                                        .arg(tag)));
                }
            }
        }
    }
}

} // namespace
} // namespace quillmere
