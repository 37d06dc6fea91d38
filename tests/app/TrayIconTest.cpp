// The tray icon's menu and its player popup: the menu is built anew each time
// it opens, leads with the playback items, carries the application's menus
// where no global menu bar shows them, and its entries play, pause and skip,
// open the tray player and the main window; the popup lies beside the icon and
// on the screen.

#include "AppFixture.h"

#include "app/AppCommands.h"
#include "app/AppDelegate.h"
#include "app/TrayIcon.h"
#include "app/TrayPlayerPopup.h"

#include "library/ViewModelRecords.h"
#include "player/MenuBarPlayerView.h"
#include "theme/SymbolButton.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quillmere {
namespace {

using test::AppFixture;

class TrayIconTest : public AppFixture {
protected:
    QStringList entries()
    {
        QStringList texts;
        for (QAction* entry : app().tray().menu()->actions())
            texts << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
        return texts;
    }
    QAction* entry(const QString& text)
    {
        for (QAction* item : app().tray().menu()->actions()) {
            if (item->text() == text)
                return item;
        }
        return nullptr;
    }
};

TEST_F(TrayIconTest, TheMenuIsBuiltAnewEachTimeItOpens)
{
    // Without a global menu bar the tray menu carries the application's menus.
    EXPECT_EQ(entries(),
        (QStringList { "Play", "Next track", "Previous track", "-", "Show Player", "Show Main Window", "-", "File",
            "Edit", "View", "Playback", "Help", "-", "Quit Quillmere" }));
    QAction* before = entry(QStringLiteral("Show Player"));
    Q_EMIT app().tray().menu()->aboutToShow();
    EXPECT_NE(entry(QStringLiteral("Show Player")), before);
    EXPECT_EQ(entries().size(), 14);

    app().tray().setCarriesMenus(false);
    EXPECT_EQ(entries(),
        (QStringList {
            "Play", "Next track", "Previous track", "-", "Show Player", "Show Main Window", "-", "Quit Quillmere" }));
    EXPECT_EQ(entry(QStringLiteral("Quit Quillmere")), app().commands().action(AppCommands::Command::quit));
}

TEST_F(TrayIconTest, ThePlaybackItemsFollowThePlayerAndDriveIt)
{
    QTemporaryDir music;
    QList<QueueItem> queue;
    for (const char* name : { "a.flac", "b.flac", "c.flac" }) {
        const QString path = music.filePath(QString::fromLatin1(name));
        QFile(path).open(QIODevice::WriteOnly); // the fake engine plays whatever file is there
        queue << test::queueEntry(path, QString::fromLatin1(name));
    }
    viewModel().setPlaylist(queue);
    const auto current = [this] { return viewModel().currentTrack()->title; };
    const auto open = [this] { Q_EMIT app().tray().menu()->aboutToShow(); };

    // Before any window was shown the menu does not reach the view model: "Play", and nothing happens.
    ASSERT_EQ(AppDelegate::library(), nullptr);
    open();
    for (const char* item : { "Play", "Next track", "Previous track" })
        entry(QString::fromLatin1(item))->trigger();
    EXPECT_FALSE(viewModel().isPlaying());
    EXPECT_EQ(viewModel().queuePositionText(), std::nullopt); // no entry was started

    windows().open(Scene::main);
    open();
    entry(QStringLiteral("Play"))->trigger();
    EXPECT_TRUE(viewModel().isPlaying());
    EXPECT_EQ(current(), QStringLiteral("a.flac"));

    // Titles are the state at opening, in English whatever the language.
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    open();
    EXPECT_EQ(entries().mid(0, 3), (QStringList { "Pause", "Next track", "Previous track" }));
    for (QAction* item : app().tray().menu()->actions().mid(0, 3)) {
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        EXPECT_TRUE(item->shortcut().isEmpty()) << item->text().toStdString();
    }

    // Previous from the first entry stays there without repeat; next goes on and wraps round from the last.
    entry(QStringLiteral("Next track"))->trigger();
    EXPECT_EQ(current(), QStringLiteral("b.flac"));
    entry(QStringLiteral("Previous track"))->trigger();
    EXPECT_EQ(current(), QStringLiteral("a.flac"));
    viewModel().playItem(viewModel().playlist().at(2).id(), true);
    entry(QStringLiteral("Next track"))->trigger();
    EXPECT_EQ(current(), QStringLiteral("a.flac"));

    entry(QStringLiteral("Pause"))->trigger();
    EXPECT_FALSE(viewModel().isPlaying());
    open();
    EXPECT_EQ(entries().constFirst(), QStringLiteral("Play"));
}

TEST_F(TrayIconTest, ItsEntriesOpenTheTrayPlayerAndTheMainWindow)
{
    ASSERT_FALSE(windows().isOpen(Scene::main));
    entry(QStringLiteral("Show Main Window"))->trigger();
    EXPECT_TRUE(windows().isOpen(Scene::main));

    entry(QStringLiteral("Show Player"))->trigger();
    TrayPlayerPopup* popup = app().tray().playerPopup();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->width(), TrayPlayerPopup::kWidth);
    EXPECT_TRUE(popup->windowFlags() & Qt::Popup);
    popup->close();
}

TEST_F(TrayIconTest, WithoutATrayHostThereIsNoIcon)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "a tray host runs here";
    EXPECT_FALSE(app().tray().isShown());
    EXPECT_EQ(app().tray().icon(), nullptr);
}

TEST_F(TrayIconTest, ThePopupLiesBesideTheIconAndOnTheScreen)
{
    struct Case {
        const char* name;
        QRect icon;
        QPoint pointer;
        QPoint expected;
    };
    const QRect screen(0, 0, 1920, 1080);
    const QSize popup(280, 138);
    const Case cases[] = {
        { "icon in a top bar: below it, right edges aligned", QRect(1800, 0, 24, 24), {}, QPoint(1544, 28) },
        { "icon in a bottom panel: above it", QRect(1800, 1056, 24, 24), {}, QPoint(1544, 914) },
        { "icon at the left: kept on the screen", QRect(0, 0, 24, 24), {}, QPoint(0, 28) },
        { "place unknown: at the pointer", QRect(), QPoint(600, 400), QPoint(600, 400) },
        { "pointer near the corner: kept on the screen", QRect(), QPoint(1900, 1070), QPoint(1640, 942) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrayPlayerPopup::placement(c.icon, c.pointer, popup, screen), c.expected) << c.name;
}

TEST_F(TrayIconTest, TheTrayPlayersWindowButtonOpensTheMainWindowBesideTheMini)
{
    windows().open(Scene::mini);
    ASSERT_FALSE(windows().isOpen(Scene::main));
    app().tray().showPlayer();
    TrayPlayerPopup* popup = app().tray().playerPopup();
    EXPECT_EQ(popup->height(), popup->view()->sizeHint().height());
    QTest::mouseClick(popup->view()->mainWindowButton(), Qt::LeftButton);
    EXPECT_TRUE(windows().isOpen(Scene::main));
    EXPECT_TRUE(windows().isOpen(Scene::mini));
    EXPECT_TRUE(viewModel().isMiniPlayerOpen());
    EXPECT_FALSE(popup->isVisible());
}

} // namespace
} // namespace quillmere
