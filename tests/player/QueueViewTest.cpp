// The play queue view: its header in every state and both languages, the
// rows' looks and help texts by state and availability, a click playing a
// row, the row menu, and drag reordering: the queue follows the pointer row
// by row, only the queue's own drag with the id it recorded reorders, the
// record goes when the drag ends, and dropped files go on to the main
// window's import.

#include "PlayerTestSupport.h"

#include "library/PlaybackFixture.h"

#include "app/DropOverlay.h"
#include "app/MainShellView.h"
#include "player/NowPlayingPanel.h"
#include "player/QueueListView.h"
#include "player/QueueRow.h"
#include "player/QueueRowMenu.h"
#include "player/QueueView.h"
#include "theme/FittedLabel.h"

#include <QDrag>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

namespace quillmere::test {
namespace {

using Availability = LibraryViewModel::TrackAvailabilityState;

// Fixture on the launched playback view model: each test gets a shown 294×600 QueueView, and
// helpers read titles, row centres and tooltips from its list.
class QueueViewTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        launch();
        m_view = std::make_unique<QueueView>(viewModel());
        m_view->resize(294, 600);
        m_view->show();
        settle();
    }
    void TearDown() override
    {
        // The tooltip is application-wide; one left showing by helpAt would make a later test read
        // stale text.
        QToolTip::hideText();
        m_view.reset();
    }

    QueueView& view() { return *m_view; }
    QueueListView& list() { return *m_view->listView(); }
    const QueueItem& entry(int row) { return viewModel().playlist().at(row); }
    QPoint rowCentre(int row) { return list().rowRect(row).center(); }

    // Sends a synthetic ToolTip help event to the list at the row's centre and reads the global
    // tooltip; an empty string means the row showed no help.
    QString helpAt(int row)
    {
        const QPoint point = rowCentre(row);
        QHelpEvent help(QEvent::ToolTip, point, list().mapToGlobal(point));
        QCoreApplication::sendEvent(&list(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // The queue's titles in order, used to see the effect of reorders.
    QStringList titles()
    {
        QStringList result;
        for (const QueueItem& item : viewModel().playlist())
            result.append(item.title);
        return result;
    }

    // Sends a drag event of `type` with the payload at the centre of a row; whether the queue took it.
    bool sendDrag(QEvent::Type type, const QMimeData* payload, int row)
    {
        const QPoint point = rowCentre(row);
        // Enter and move events derive from QDropEvent, so one pointer can hold whichever kind
        // `type` asks for.
        std::unique_ptr<QDropEvent> event;
        if (type == QEvent::DragEnter)
            event = std::make_unique<QDragEnterEvent>(point, Qt::MoveAction, payload, Qt::LeftButton, Qt::NoModifier);
        else if (type == QEvent::DragMove)
            event = std::make_unique<QDragMoveEvent>(point, Qt::MoveAction, payload, Qt::LeftButton, Qt::NoModifier);
        else
            event = std::make_unique<QDropEvent>(point, Qt::MoveAction, payload, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&list(), event.get());
        // Reports whether the list's handler accepted this event.
        return event->isAccepted();
    }

private:
    std::unique_ptr<QueueView> m_view;
};

// Checks the header for each queue state: a plain count, or a one-based "position / total" in the
// accent colour while an entry plays, and a source label shown only when the queue is not empty.
TEST_F(QueueViewTest, HeaderCountsOrLocatesAndNamesTheSource)
{
    struct Case {
        const char* name;
        QList<QueueItem> queue;
        QString position;
        bool accent;
        std::optional<QString> source;
    };
    QList<QueueItem> playing = fixtureQueue(3);
    // Index 1 playing out of 3 entries is shown as "2 / 3".
    playing[1].isPlaying = true;
    const Case cases[] = {
        { "empty", {}, QStringLiteral("0 items"), false, std::nullopt },
        { "nothing played yet", fixtureQueue(3), QStringLiteral("3 items"), false,
            QStringLiteral("Playing from: Library") },
        { "an entry playing", playing, QStringLiteral("2 / 3"), true, QStringLiteral("Playing from: Library") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewModel().setPlaylist(c.queue);
        EXPECT_EQ(view().titleLabel()->text(), QStringLiteral("Up Next"));
        EXPECT_EQ(view().positionLabel()->text(), c.position);
        EXPECT_EQ(view().positionLabel()->color().role() == ThemeColor::Role::accent, c.accent);
        // The empty queue hides the source label entirely.
        EXPECT_EQ(view().sourceLabel()->isVisible(), c.source.has_value());
        if (c.source) {
            EXPECT_EQ(view().sourceLabel()->text(), *c.source);
        }
    }
    // The source label is the "Playing from" prefix, a colon, then the queue's source name.
    viewModel().setQueueSourceLabel(QStringLiteral("Kind of Blue"));
    EXPECT_EQ(view().sourceLabel()->text(), QStringLiteral("Playing from: Kind of Blue"));
    // Changing the language retranslates the title and the prefix, but the source name is kept as
    // it is.
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    EXPECT_EQ(view().titleLabel()->text(), L10n::text(L10nKey::playlist, ResolvedLanguage::simplifiedChinese));
    EXPECT_EQ(view().sourceLabel()->text(),
        L10n::text(L10nKey::playingFrom, ResolvedLanguage::simplifiedChinese) + QStringLiteral(": Kind of Blue"));
}

TEST_F(QueueViewTest, EmptyQueueShowsOnlyTheDropHint)
{
    // An empty queue is exactly one hint tall, and no point on it maps to a row.
    EXPECT_EQ(list().height(), int(QueueRow::hintHeight()));
    EXPECT_EQ(list().rowAt(QPoint(10, 10)), std::nullopt);
    viewModel().setPlaylist(fixtureQueue(1));
    settle();
    // A single row is exactly one row height, with no divider added below it.
    EXPECT_EQ(list().height(), int(QueueRow::height())) << "one row and no divider";
    EXPECT_EQ(list().rowAt(QPoint(10, 10)), 0);
}

TEST_F(QueueViewTest, RowsLookAndHelpByPlayStateAndAvailability)
{
    QueueItem current = queueEntry(QStringLiteral("/q/a.flac"), QStringLiteral("A"));
    current.isPlaying = true;
    const QueueItem other = queueEntry(QStringLiteral("/q/b.flac"), QStringLiteral("B"));
    struct Case {
        const char* name;
        QueueItem item;
        bool playing;
        Availability availability;
        QString symbol;
        QColor color;
        qreal opacity;
    } const cases[] = {
        { "current, playing", current, true, Availability::available, QStringLiteral("speaker.wave.2.fill"),
            AppTheme::accent(), 1 },
        { "current, paused", current, false, Availability::available, QStringLiteral("play.circle"), AppTheme::accent(),
            1 },
        { "current, paused, in the cloud", current, false, Availability::cloudPending,
            QStringLiteral("icloud.and.arrow.down"), AppTheme::accent(), 0.72 },
        { "other, playback running", other, true, Availability::available, QStringLiteral("play.circle"),
            AppTheme::secondaryText(), 1 },
        { "missing", other, true, Availability::missing, QStringLiteral("exclamationmark.circle"),
            AppTheme::tertiaryText(), 0.45 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The symbol depends on whether the entry is current and playback runs; any availability
        // other than available overrides it with a cloud or warning symbol.
        EXPECT_EQ(QueueRow::stateSymbol(c.item, c.playing, c.availability), c.symbol);
        EXPECT_EQ(QueueRow::symbolColor(c.item, c.availability), c.color);
        // Opacity depends on availability alone: 1 when available, 0.72 while in the cloud, 0.45
        // when missing.
        EXPECT_DOUBLE_EQ(QueueRow::opacity(c.availability), c.opacity);
    }

    QList<QueueItem> queue = fixtureQueue(3);
    // An entry with no source URL, which the help text treats like a missing file.
    queue.append(queueEntry({}, QStringLiteral("No File")));
    queue[0].isPlaying = true;
    viewModel().setPlaylist(queue);
    // Marks row 1 as in the cloud and row 2 as unavailable, by the paths of their files.
    viewModel().setCloudPendingPaths({ trackPath(*queue[1].sourceURL()) });
    viewModel().setUnavailablePaths({ trackPath(*queue[2].sourceURL()) });
    settle();
    EXPECT_EQ(helpAt(0), QStringLiteral("Play this track"));
    EXPECT_EQ(helpAt(1), QStringLiteral("In the cloud drive — not downloaded"));
    EXPECT_EQ(helpAt(2), QStringLiteral("File unavailable (moved or deleted)"));
    EXPECT_EQ(helpAt(3), QStringLiteral("File unavailable (moved or deleted)")) << "no file looks missing";

    const QImage picture = renderView(view());
    keepPlayerImage(picture, QStringLiteral("queue-states-en"));
    // The current row: the accent bar along its leading edge and the faint tint across it.
    const QRect first = list().rowRect(0).translated(list().mapTo(&view(), QPoint()));
    // One pixel inside the current row's leading edge must be within 24 of the accent colour.
    EXPECT_LT(colorDistance(pixelAt(picture, first.left() + 1, first.center().y()), AppTheme::accent()), 24);
    // The same spot near the top of row 0 and of row 1 must differ, which shows that the tint
    // covers only the current row.
    EXPECT_GT(colorDistance(pixelAt(picture, first.left() + 150, first.top() + 3),
                  pixelAt(picture, first.left() + 150,
                      list().rowRect(1).translated(list().mapTo(&view(), QPoint())).top() + 3)),
        0);
}

TEST_F(QueueViewTest, ClickPlaysTheRowAndAgainPausesIt)
{
    viewModel().setPlaylist(queueOf({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("missing c") }));
    settle();
    // Clicking row 1 makes "b" current, loads its file on the silent engine and moves the header
    // to "2 / 3".
    QTest::mouseClick(&list(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(currentTitle(), QStringLiteral("b"));
    EXPECT_TRUE(viewModel().isPlaying());
    EXPECT_TRUE(engine().calls.contains(QStringLiteral("load ") + file(QStringLiteral("b"))));
    EXPECT_EQ(view().positionLabel()->text(), QStringLiteral("2 / 3"));
    keepPlayerImage(renderView(view()), QStringLiteral("queue-playing-en"));

    // Clicking the current row again pauses it and keeps it current.
    QTest::mouseClick(&list(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_FALSE(viewModel().isPlaying()) << "the current row pauses";
    EXPECT_EQ(currentTitle(), QStringLiteral("b"));

    // Pressed on one row and let go on another is no click.
    QTest::mousePress(&list(), Qt::LeftButton, {}, rowCentre(0));
    QTest::mouseRelease(&list(), Qt::LeftButton, {}, rowCentre(2));
    EXPECT_EQ(currentTitle(), QStringLiteral("b"));

    // A missing file's row still asks to play; the view model reports the file.
    QTest::mouseClick(&list(), Qt::LeftButton, {}, rowCentre(2));
    EXPECT_FALSE(viewModel().isPlaying());
    EXPECT_FALSE(viewModel().lastImportMessage().isEmpty());
}

TEST_F(QueueViewTest, OwnDragMovesTheEntryRowByRowAsItPasses)
{
    struct Case {
        const char* name;
        int dragged;
        std::vector<int> passes; // rows entered, in order; the drop lands on the last
        QStringList order;
    };
    // Trace for "down two rows": Song 0 enters row 1, giving 1,0,2,3, then enters row 2, giving
    // 1,2,0,3.
    const Case cases[] = {
        { "over its own row", 1, { 1 }, { "Song 0", "Song 1", "Song 2", "Song 3" } },
        { "onto the next row", 1, { 1, 2 }, { "Song 0", "Song 2", "Song 1", "Song 3" } },
        { "down two rows", 0, { 0, 1, 2 }, { "Song 1", "Song 2", "Song 0", "Song 3" } },
        { "up to the top", 3, { 3, 2, 1, 0 }, { "Song 3", "Song 0", "Song 1", "Song 2" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewModel().setPlaylist(fixtureQueue(4));
        settle();
        const QUuid dragged = entry(c.dragged).id();
        bool allTaken = true;
        // Starts as the dragged id, so a runner that never ran fails the nullopt check below.
        std::optional<QUuid> recordedAfterDrop = dragged;
        // The runner takes the place of running the drag and is called inside startRowDrag, so the
        // enter, move and drop events are delivered synchronously.
        list().setDragRunner([&](QDrag& drag) {
            allTaken = sendDrag(QEvent::DragEnter, drag.mimeData(), c.passes.front());
            for (int row : c.passes)
                allTaken = sendDrag(QEvent::DragMove, drag.mimeData(), row) && allTaken;
            allTaken = sendDrag(QEvent::Drop, drag.mimeData(), c.passes.back()) && allTaken;
            // Read inside the runner just after the drop, which shows that the drop itself clears
            // the record, not the end of the drag.
            recordedAfterDrop = list().draggedItemID();
            return Qt::MoveAction;
        });
        list().startRowDrag(c.dragged);
        EXPECT_TRUE(allTaken);
        EXPECT_EQ(titles(), c.order);
        EXPECT_EQ(recordedAfterDrop, std::nullopt) << "the drop clears the record";
        EXPECT_EQ(list().draggedItemID(), std::nullopt);
    }
}

TEST_F(QueueViewTest, RowMenuLovesAddsToPlaylistsAndStaysHarmlessWithoutAFile)
{
    QList<QueueItem> queue = fixtureQueue(1);
    queue.append(queueEntry({}, QStringLiteral("No File")));
    viewModel().setPlaylist(queue);
    const QString path = trackPath(*queue[0].sourceURL());

    // With a null parent the menu is owned only by the unique_ptr.
    std::unique_ptr<QMenu> menu(makeQueueRowMenu(viewModel(), entry(0), nullptr));
    QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Loved"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Add to Playlist"));
    // With no playlists yet, the submenu entry is disabled.
    EXPECT_FALSE(items[1]->isEnabled()) << "no playlists yet";
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), QStringLiteral("Remove from Library"));
    items[0]->trigger();
    EXPECT_TRUE(viewModel().lovedPaths().contains(path));

    // The menu is rebuilt here because it reflects the playlists that exist when it is made.
    const QUuid mix = *viewModel().createPlaylist(QStringLiteral("Mix & Match"));
    menu.reset(makeQueueRowMenu(viewModel(), entry(0), nullptr));
    items = menu->actions();
    EXPECT_EQ(items[0]->text(), QStringLiteral("Loved")) << "the same title when loved";
    ASSERT_TRUE(items[1]->isEnabled());
    QAction* add = items[1]->menu()->actions().value(0);
    ASSERT_NE(add, nullptr);
    // Qt reads a single & in action text as a shortcut mark, so a literal ampersand appears
    // doubled.
    EXPECT_EQ(add->text(), QStringLiteral("Mix && Match"));
    add->trigger();
    EXPECT_EQ(viewModel().playlists().at(0).trackPaths, QStringList { path });
    EXPECT_EQ(viewModel().playlists().at(0).id, mix);

    // For the entry with no file, loving, adding to the playlist and removing change nothing: the
    // playlist keeps one path and the queue keeps both entries.
    std::unique_ptr<QMenu> fileless(makeQueueRowMenu(viewModel(), entry(1), nullptr));
    fileless->actions()[0]->trigger();
    fileless->actions()[1]->menu()->actions()[0]->trigger();
    fileless->actions()[3]->trigger();
    EXPECT_EQ(viewModel().playlists().at(0).trackPaths, QStringList { path });
    EXPECT_EQ(viewModel().playlist().size(), 2);
}

TEST_F(QueueViewTest, DragRecordsTheEntryOnlyWhileItRuns)
{
    viewModel().setPlaylist(fixtureQueue(4));
    settle();
    const QUuid dragged = entry(0).id();
    std::optional<QUuid> recordedDuring;
    QString payload;
    bool acceptedOwn = false;
    list().setDragRunner([&](QDrag& drag) {
        // While the drag runs, the list holds the dragged entry's id.
        recordedDuring = list().draggedItemID();
        payload = drag.mimeData()->text();
        QDragEnterEvent enter(rowCentre(1), Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(&list(), &enter);
        acceptedOwn = enter.isAccepted();
        // Ends as if let go outside any drop target.
        return Qt::IgnoreAction; // let go outside any target
    });
    list().startRowDrag(0);
    EXPECT_EQ(recordedDuring, dragged);
    EXPECT_TRUE(acceptedOwn) << "the queue takes its own drag";
    // The payload is the id in upper case without braces: 32 hex digits and 4 hyphens, 36
    // characters in all.
    EXPECT_EQ(payload, dragged.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(payload.size(), 36);
    EXPECT_EQ(list().draggedItemID(), std::nullopt) << "a drag that ends anywhere is forgotten";
    const QStringList afterDrag = titles();
    // Reordering happens as rows are entered, so the enter on row 1 alone moved Song 0 there even
    // though nothing was dropped.
    EXPECT_EQ(afterDrag.at(1), QStringLiteral("Song 0")) << "entering the next row moved it there";

    // The same payload arriving afterwards (another window, another program) reorders nothing.
    std::unique_ptr<QMimeData> stale(QueueListView::dragPayload(dragged));
    // With the record cleared, an identical payload is refused on enter and on drop.
    QDragEnterEvent late(rowCentre(2), Qt::MoveAction, stale.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&list(), &late);
    EXPECT_FALSE(late.isAccepted());
    QDropEvent drop(rowCentre(2), Qt::MoveAction, stale.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&list(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(titles(), afterDrag);
}

TEST_F(QueueViewTest, FilesDroppedOnTheQueueGoToTheWindowsImport)
{
    // The full shell hosts the queue in its now-playing panel, so file drags can go through to the
    // window beneath the list.
    MainShellView shell(viewModel());
    shell.resize(1360, 720);
    shell.show();
    viewModel().setPlaylist(fixtureQueue(3));
    settle();
    QueueListView& queue = *shell.nowPlayingPanel()->queueView()->listView();
    QTemporaryDir folder;
    QMimeData files;
    // An empty temporary folder, dropped as a local file URL.
    files.setUrls({ QUrl::fromLocalFile(folder.path()) });
    const QPoint point = queue.rowRect(1).center();
    QDragEnterEvent enter(point, Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&queue, &enter);
    // The list does not reorder for files; the window takes the drag and shows its drop overlay.
    EXPECT_TRUE(enter.isAccepted()) << "taken by the window beneath";
    EXPECT_TRUE(shell.dropOverlay()->isVisible());
    QDropEvent drop(point, Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&queue, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(viewModel().playlist().size(), 3) << "no reorder";
    // The import reports its result later, so the test waits for the message; the folder holds no
    // audio, so the message is about that.
    EXPECT_TRUE(waitUntil([&] { return !viewModel().lastImportMessage().isEmpty(); }))
        << "the folder went to the import, which reports it holds no audio";
}

} // namespace
} // namespace quillmere::test
