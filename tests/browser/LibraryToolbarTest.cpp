// The toolbar: its buttons' texts and actions, the tidy-up badge, the search
// field bound to the search text, its focus mirrored into the view model.

#include "BrowserTestSupport.h"

#include "app/MainShellView.h"
#include "browser/BrowseModeTabs.h"
#include "browser/LibraryContentView.h"
#include "browser/LibraryToolbar.h"
#include "platform/DefaultsKeys.h"
#include "player/NowPlayingPanel.h"
#include "player/QueueListView.h"
#include "player/QueueView.h"
#include "theme/CapsuleLabel.h"
#include "theme/SymbolButton.h"

#include <QApplication>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace quillmere::test {
namespace {

// Hosts the toolbar in a plain window next to a second button, so the focus tests can move the
// keyboard focus to a control outside the search field and back.
class LibraryToolbarTest : public ViewModelFixture {
protected:
    void SetUp() override
    {
        launch();
        m_window = std::make_unique<QWidget>();
        // The layout belongs to the window, and addWidget reparents the toolbar and the button to
        // it, so the window's unique_ptr deletes both and the raw pointers below own nothing.
        auto* layout = new QVBoxLayout(m_window.get());
        m_toolbar = new LibraryToolbar(viewModel());
        m_other = new QPushButton(QStringLiteral("elsewhere"));
        layout->addWidget(m_toolbar);
        layout->addWidget(m_other);
        m_window->resize(860, 200);
        m_window->show();
        // The window must be the active one for setFocus to give real keyboard focus; the focus
        // tests check hasFocus and the view model's mirror of focus-in and focus-out.
        m_window->activateWindow();
        QApplication::setActiveWindow(m_window.get());
        settle();
    }

    LibraryToolbar& toolbar() { return *m_toolbar; }
    QPushButton& otherControl() { return *m_other; }

    // Paths for n files that need attention.
    static QSet<QString> missingPaths(int count)
    {
        // QSet drops duplicates, so the index in each path keeps count paths distinct; a count of
        // 0 yields an empty set.
        QSet<QString> paths;
        for (int i = 0; i < count; ++i)
            paths.insert(QStringLiteral("/music/gone/%1.flac").arg(i));
        return paths;
    }

private:
    std::unique_ptr<QWidget> m_window;
    LibraryToolbar* m_toolbar = nullptr;
    QPushButton* m_other = nullptr;
};

// The badge shows the sum of missing files, cloud-pending files and duplicate groups, with no
// badge at zero and "99" as its ceiling, while the tooltip gives the full sum with singular or
// plural wording; for example 100 + 30 + 20 = 150 shows "99" on the badge and 150 in the help.
TEST_F(LibraryToolbarTest, BadgeCountsWhatNeedsAttentionUpTo99)
{
    struct Case {
        int missing, cloud, duplicates;
        std::optional<QString> badge;
        QString help;
    } const cases[] = {
        { 0, 0, 0, std::nullopt, QStringLiteral("Tidy Up Library") },
        { 1, 0, 0, QStringLiteral("1"), QStringLiteral("1 item needs attention") },
        { 0, 2, 1, QStringLiteral("3"), QStringLiteral("3 items need attention") },
        { 99, 0, 0, QStringLiteral("99"), QStringLiteral("99 items need attention") },
        { 100, 30, 20, QStringLiteral("99"), QStringLiteral("150 items need attention") },
    };
    for (const Case& c : cases) {
        // Each case replaces all three inputs rather than adding to them, so the counts never pile
        // up from one case to the next.
        viewModel().setUnavailablePaths(missingPaths(c.missing));
        QSet<QString> cloud;
        for (int i = 0; i < c.cloud; ++i)
            cloud.insert(QStringLiteral("/cloud/%1.m4a").arg(i));
        viewModel().setCloudPendingPaths(cloud);
        viewModel().setDuplicateGroupCount(c.duplicates);
        // The case's help text goes into the failure message to tell which row of the table
        // failed.
        EXPECT_EQ(toolbar().badgeText(), c.badge) << c.help.toStdString();
        EXPECT_EQ(toolbar().tidyUpButton()->toolTip(), c.help);
    }
    // Switching the language with the last case's inputs still set checks that the tooltip is
    // rebuilt with the same count of 150 in the new language.
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    EXPECT_EQ(toolbar().tidyUpButton()->toolTip(), QStringLiteral("150 项待整理"));
}

TEST_F(LibraryToolbarTest, BadgeSitsOverTheTidyUpSymbolsTopTrailingCorner)
{
    viewModel().setUnavailablePaths(missingPaths(7));
    const QRect button = toolbar().tidyUpButton()->geometry();
    const QWidget* badge = nullptr;
    // The badge is picked out as the toolbar's direct child that lets mouse events through, so
    // clicks on it reach the button underneath; if several children matched, the last one found
    // would be used.
    for (const QWidget* child : toolbar().findChildren<QWidget*>()) {
        if (child->parentWidget() == &toolbar() && child->testAttribute(Qt::WA_TransparentForMouseEvents))
            badge = child;
    }
    ASSERT_NE(badge, nullptr);
    // QRect::right() is left + width - 1, so the badge reaches 9 px past the button's last column
    // and starts 7 px above its top.
    EXPECT_EQ(badge->geometry().right(), button.right() + 9);
    EXPECT_EQ(badge->geometry().top(), button.top() - 7);
}

TEST_F(LibraryToolbarTest, ButtonsActOnTheViewModel)
{
    toolbar().tidyUpButton()->click();
    // One click on the tidy-up button is enough to turn on the maintenance view.
    EXPECT_TRUE(viewModel().showMaintenance());

    // The panel toggle is checked against whatever the starting value is, so the test holds either
    // way; each click must flip the value and also write it to the defaults store.
    const bool first = viewModel().showNowPlayingPanel();
    toolbar().panelButton()->click();
    EXPECT_EQ(viewModel().showNowPlayingPanel(), !first);
    EXPECT_EQ(defaults().value(DefaultsKeys::showNowPlayingPanel).toBool(), std::optional(!first));
    toolbar().panelButton()->click();
    EXPECT_EQ(viewModel().showNowPlayingPanel(), first);
    EXPECT_EQ(defaults().value(DefaultsKeys::showNowPlayingPanel).toBool(), std::optional(first));
}

TEST_F(LibraryToolbarTest, TextsFollowTheLanguage)
{
    struct Case {
        AppLanguage language;
        QString import, panel, placeholder, dropHint, dropHelp;
    } const cases[] = {
        { AppLanguage::english, QStringLiteral("Import Music Folder"), QStringLiteral("Toggle Now Playing Panel"),
            QStringLiteral("Search title, artist, album, format"), QStringLiteral("Drop audio files"),
            QStringLiteral("Added files appear in the playlist") },
        { AppLanguage::simplifiedChinese, QStringLiteral("导入音乐文件夹"), QStringLiteral("显示/隐藏正在播放栏"),
            QStringLiteral("搜索标题、艺人、专辑、格式"), QStringLiteral("拖入音频文件"),
            QStringLiteral("文件会自动加入播放列表") },
    };
    for (const Case& c : cases) {
        viewModel().setLanguageSetting(c.language);
        // The import button's tooltip and accessible name are expected to carry the same text.
        EXPECT_EQ(toolbar().importButton()->toolTip(), c.import);
        EXPECT_EQ(toolbar().importButton()->accessibleName(), c.import);
        EXPECT_EQ(toolbar().panelButton()->toolTip(), c.panel);
        EXPECT_EQ(toolbar().searchField()->placeholderText(), c.placeholder);
        EXPECT_EQ(toolbar().dropHint()->text(), c.dropHint);
        EXPECT_EQ(toolbar().dropHint()->toolTip(), c.dropHelp);
    }
}

TEST_F(LibraryToolbarTest, EveryKeystrokeWritesTheSearchText)
{
    // The spy counts writes to the search text, so it tells whether the field writes once per key
    // or only once at the end.
    QSignalSpy writes(&viewModel(), &LibraryViewModel::searchTextChanged);
    QTest::keyClicks(toolbar().searchField(), QStringLiteral("blue"));
    EXPECT_EQ(viewModel().searchText(), QStringLiteral("blue"));
    // Four letters typed give four writes: the text is written on every keystroke.
    EXPECT_EQ(writes.size(), 4);
    QTest::keyClick(toolbar().searchField(), Qt::Key_Backspace);
    EXPECT_EQ(viewModel().searchText(), QStringLiteral("blu"));
    // Return does nothing more.
    QTest::keyClick(toolbar().searchField(), Qt::Key_Return);
    EXPECT_EQ(viewModel().searchText(), QStringLiteral("blu"));

    // The binding runs both ways: a write to the view model shows up in the field.
    viewModel().setSearchText(QStringLiteral("train"));
    EXPECT_EQ(toolbar().searchField()->text(), QStringLiteral("train"));

    // Browsing elsewhere leaves the search as it is.
    viewModel().setMode(LibraryMode::artists);
    viewModel().setSelectedSidebar(SidebarItem::loved);
    viewModel().setSelectedPlaylistID(viewModel().createPlaylist(QStringLiteral("Mix")));
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    EXPECT_EQ(toolbar().searchField()->text(), QStringLiteral("train"));
    EXPECT_EQ(viewModel().searchText(), QStringLiteral("train"));
}

TEST_F(LibraryToolbarTest, ClearButtonShowsForAnyTextAndClearsOnlyTheText)
{
    EXPECT_TRUE(toolbar().clearButton()->isHidden());
    // Only an empty text hides the clear button; spaces are not trimmed away.
    viewModel().setSearchText(QStringLiteral("   "));
    EXPECT_FALSE(toolbar().clearButton()->isHidden()) << "a text of spaces is not empty";

    viewModel().setSearchText(QStringLiteral("miles"));
    // The spy starts after the text is set, so it records only what the clear click does to the
    // focus mirror.
    QSignalSpy focusWrites(&viewModel(), &LibraryViewModel::isSearchFieldFocusedChanged);
    toolbar().clearButton()->click();
    EXPECT_EQ(viewModel().searchText(), QString());
    EXPECT_EQ(toolbar().searchField()->text(), QString());
    EXPECT_TRUE(toolbar().clearButton()->isHidden());
    // Clearing does not pull the focus into the field: no focus write happens and the mirror stays
    // false.
    EXPECT_EQ(focusWrites.size(), 0);
    EXPECT_EQ(viewModel().isSearchFieldFocused(), false);
}

TEST_F(LibraryToolbarTest, FieldFocusIsMirroredAndFindMovesItIntoTheField)
{
    EXPECT_FALSE(viewModel().isSearchFieldFocused()) << "the field never takes the focus by itself";
    // The focus starts on the other control, so the find request below really has to move it.
    otherControl().setFocus();
    settle();

    // The focus request is a counter; raising it by one from its current value is what asks for
    // the field's focus.
    viewModel().setSearchFocusRequest(viewModel().searchFocusRequest() + 1);
    settle();
    EXPECT_TRUE(toolbar().searchField()->hasFocus());
    EXPECT_TRUE(viewModel().isSearchFieldFocused());

    // Find again while focused changes nothing visible.
    QSignalSpy focusWrites(&viewModel(), &LibraryViewModel::isSearchFieldFocusedChanged);
    // A second request while the field already has the focus must leave it there and keep the
    // mirror true.
    viewModel().setSearchFocusRequest(viewModel().searchFocusRequest() + 1);
    settle();
    EXPECT_TRUE(toolbar().searchField()->hasFocus());
    EXPECT_TRUE(viewModel().isSearchFieldFocused());

    // Moving the focus to another control must turn the mirror back to false.
    otherControl().setFocus();
    settle();
    EXPECT_FALSE(viewModel().isSearchFieldFocused());
}

TEST_F(LibraryToolbarTest, ClosingTheWindowGivesTheFocusUp)
{
    toolbar().searchField()->setFocus();
    settle();
    ASSERT_TRUE(viewModel().isSearchFieldFocused());
    // The toolbar's window is the test window, so hiding it takes the focus out of the field and
    // the mirror must follow.
    toolbar().window()->hide();
    settle();
    EXPECT_FALSE(viewModel().isSearchFieldFocused());
}

TEST_F(LibraryToolbarTest, ImportOpensTheChooserForFilesAndFoldersTogether)
{
    toolbar().importButton()->click();
    // The fake open panel records the options of the chooser that was requested, so a value here
    // means the import button asked for one.
    ASSERT_TRUE(openPanel().shown.has_value());
    EXPECT_TRUE(openPanel().shown->canChooseFiles);
    EXPECT_TRUE(openPanel().shown->canChooseDirectories);
    EXPECT_EQ(openPanel().shown->title, QStringLiteral("Import Music Folder"));
    // The chooser is cancelled, so no import follows from this test.
    openPanel().cancel();
}

TEST_F(LibraryToolbarTest, SummaryFollowsTheLibrary)
{
    viewModel().setTracks(fixtureLibrary());
    // The toolbar's summary must equal the view model's summary, both for the six-track fixture
    // library and again after the language changes.
    EXPECT_EQ(toolbar().summary(), viewModel().librarySummary());
    EXPECT_TRUE(toolbar().summary().startsWith(QStringLiteral("6 tracks")));
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    EXPECT_EQ(toolbar().summary(), viewModel().librarySummary());
}

TEST_F(LibraryToolbarTest, LongHeadingStaysOnOneLine)
{
    toolbar().setTitle(QStringLiteral("Library"));
    settle();
    // The height with a short title is the reference; a title of over 200 characters must leave
    // the size hint's height unchanged, showing that it is kept to one line.
    const int height = toolbar().sizeHint().height();
    const QString longName = QStringLiteral("A playlist whose name goes on ") + QString(200, QLatin1Char('W'));
    toolbar().setTitle(longName);
    settle();
    EXPECT_EQ(toolbar().title(), longName);
    EXPECT_EQ(toolbar().sizeHint().height(), height);
    keepBrowserImage(renderView(toolbar()), QStringLiteral("toolbar-long-heading"));
}

// A drag that ends on a point of a window goes to the widget there and, when that one does not
// take it, to its parents, as the window system delivers it. Whether the drop was taken.
bool dropAt(QWidget& target, const QMimeData& mime, Qt::DropAction action)
{
    // Every event is aimed at the centre of the target, with the same action and mime data,
    // following the enter, move and drop order of a real drag.
    const QPoint point = target.rect().center();
    QDragEnterEvent enter(point, action, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    // A refused enter ends the drag there, as on screen, and no move or drop is sent.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(point, action, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &move);
    QDropEvent drop(QPointF(point), action, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    // The result is the drop event's own accepted flag, not the enter's.
    return drop.isAccepted();
}

// Builds the whole main shell rather than a lone toolbar, so drops land on the search field inside
// the real widget tree with its real parents.
class SearchFieldDropTest : public ViewModelFixture {
protected:
    void SetUp() override
    {
        launch();
        m_shell = std::make_unique<MainShellView>(viewModel());
        m_shell->resize(1360, 720);
        m_shell->show();
        settle();
    }

    MainShellView& shell() { return *m_shell; }
    // The search field is reached through the shell's content view and its toolbar.
    QLineEdit& searchField() { return *shell().contentView()->toolbar()->searchField(); }

private:
    std::unique_ptr<MainShellView> m_shell;
};

TEST_F(SearchFieldDropTest, AFileManagersDropImportsTheFileAndTypesNothing)
{
    QTemporaryDir music;
    const QString song = music.filePath(QStringLiteral("dropped on search.flac"));
    QString error;
    // The arguments describe a one-second sine tone as input; on failure the error text is printed
    // with the failed assertion.
    ASSERT_TRUE(makeAudioFile(song,
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1") },
        &error))
        << error.toStdString();
    // Guards the test itself: the field's centre must hit the field and not some widget lying over
    // it, or the drop below would test something else.
    ASSERT_EQ(shell().childAt(searchField().mapTo(&shell(), searchField().rect().center())), &searchField());

    // What a file manager's drag carries: the URL list and the same URL as plain text.
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(song) });
    // The plain-text copy of the URL is what a line edit would paste on its own, so an empty field
    // afterwards shows that the text was not taken.
    files.setText(QUrl::fromLocalFile(song).toString());
    // The drop must be accepted, yet leave both the field and the search text empty.
    EXPECT_TRUE(dropAt(searchField(), files, Qt::CopyAction));
    EXPECT_EQ(searchField().text(), QString());
    EXPECT_EQ(viewModel().searchText(), QString());
    // The import is only awaited, for up to 20000 ms, until exactly one track is present.
    ASSERT_TRUE(waitUntil([this] { return viewModel().tracks().size() == 1; }, 20000));
    EXPECT_EQ(viewModel().tracks().at(0).sourceURL(), QUrl::fromLocalFile(song));
}

TEST_F(SearchFieldDropTest, AQueueRowDroppedOnTheSearchFieldPastesNothing)
{
    QList<QueueItem> queue;
    for (const QString& title : { QStringLiteral("One"), QStringLiteral("Two") })
        queue.append(queueEntry(QStringLiteral("/music/") + title + QStringLiteral(".flac"), title));
    viewModel().setPlaylist(queue);
    settle();
    QueueListView& list = *shell().nowPlayingPanel()->queueView()->listView();
    // Starting at true makes the check below fail if the runner is never called.
    bool taken = true;
    // The runner gets the drag the list builds, drops its data on the search field and reports
    // Move only when the drop was taken, otherwise Ignore.
    list.setDragRunner([&](QDrag& drag) {
        taken = dropAt(searchField(), *drag.mimeData(), Qt::MoveAction);
        return taken ? Qt::MoveAction : Qt::IgnoreAction;
    });
    list.startRowDrag(0);
    EXPECT_FALSE(taken);
    EXPECT_EQ(searchField().text(), QString());
    EXPECT_EQ(viewModel().searchText(), QString());
    // A refused drop must leave the queue with both entries in their order.
    EXPECT_EQ(viewModel().playlist(), queue);
}

} // namespace
} // namespace quillmere::test
