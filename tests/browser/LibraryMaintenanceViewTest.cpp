// The tidy-up sheet: which cards and rows show for the cloud, missing and
// duplicate sources, the list limits, the confirmations and what their
// buttons do to the library, the busy cloud card, "Done", the languages, and
// reading the duplicate groups once per opening.

#include "BrowserTestSupport.h"

#include "app/MainShellView.h"
#include "app/MaintenanceSheet.h"
#include "browser/LibraryMaintenanceView.h"
#include "browser/MaintenanceSection.h"
#include "browser/TrackRowMenu.h"
#include "theme/BorderedButton.h"
#include "theme/DarkStyle.h"
#include "theme/FittedLabel.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace quillmere::test {
namespace {

// `count` tracks under /music/missing/, titled "Lost N" by "Nobody".
QList<Track> numberedTracks(const QString& folder, int count)
{
    // Builds `count` tracks numbered from 1, each at /music/<folder>/<i>.flac with title "Lost i",
    // artist "Nobody" and album "Gone"; a count of 0 gives an empty list.
    QList<Track> tracks;
    for (int i = 1; i <= count; ++i)
        tracks.append(fixtureTrack(QStringLiteral("/music/%1/%2.flac").arg(folder).arg(i),
            QStringLiteral("Lost %1").arg(i), QStringLiteral("Nobody"), QStringLiteral("Gone")));
    return tracks;
}

// Collects each track's path into a set, so repeated paths count once; the result feeds the view
// model's path sets such as the unavailable paths.
QSet<QString> pathsOf(const QList<Track>& tracks)
{
    QSet<QString> paths;
    for (const Track& track : tracks)
        paths.insert(pathOf(track));
    return paths;
}

// Groups of two copies each: "Song N - Artist".
QList<QList<Track>> duplicateGroups(int count)
{
    // Group i holds two tracks at /music/dup/i-1.flac and /music/dup/i-2.flac with the same title,
    // artist and album, so duplicateGroups(2) returns four tracks in two groups; these tracks are
    // only handed to the groups source and are never added to the library.
    QList<QList<Track>> groups;
    for (int i = 1; i <= count; ++i) {
        QList<Track> group;
        for (int copy = 1; copy <= 2; ++copy)
            group.append(fixtureTrack(QStringLiteral("/music/dup/%1-%2.flac").arg(i).arg(copy),
                QStringLiteral("Song %1").arg(i), QStringLiteral("Artist"), QStringLiteral("Album")));
        groups.append(group);
    }
    return groups;
}

// Returns the first button of the box that has the given role, or nullptr when the box has no
// button with that role.
QAbstractButton* dialogButton(QMessageBox* box, QMessageBox::ButtonRole role)
{
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == role)
            return button;
    return nullptr;
}

// Each test gets a fresh view over the fixture library, with a duplicate-groups source that
// returns whatever m_groups holds and counts its calls, so tests control the groups apart from the
// library and can check how often the view asks for them.
class LibraryMaintenanceViewTest : public ViewModelFixture {
protected:
    void SetUp() override
    {
        launch();
        viewModel().setTracks(fixtureLibrary());
        m_view = std::make_unique<LibraryMaintenanceView>(viewModel());
        m_view->setPalette(darkPalette()); // the application's look of the standard button
        // The view asks this callable for the groups; every call bumps m_groupReads, which
        // ReadsTheGroupsOncePerOpeningAndAgainAfterALibraryChange compares before and after each
        // step.
        m_view->setDuplicateGroupsSource([this] {
            ++m_groupReads;
            return m_groups;
        });
        m_view->show();
        // Lets queued events and layout run, so the first test step sees the view as it stands
        // once shown.
        settle();
    }

    LibraryMaintenanceView& view() { return *m_view; }
    // Assigning m_groups alone would not reach the view until its next opening, so the hide and
    // show below force one; each call therefore adds one read to m_groupReads.
    void setGroups(QList<QList<Track>> groups)
    {
        m_groups = std::move(groups);
        // The groups are read when the sheet opens.
        m_view->hide();
        m_view->show();
        settle();
    }
    int groupReads() const { return m_groupReads; }

    // Gives "title=count" for each card in the view's order, so one comparison checks which cards
    // show, their order and their counts, e.g. "Missing files=2".
    QStringList sectionTitles()
    {
        QStringList titles;
        for (const MaintenanceSection* section : view().sections())
            titles.append(section->content().title + QLatin1Char('=') + QString::number(section->content().count));
        return titles;
    }

    // adjustSize first, so the kept picture has the view's preferred size rather than the size
    // left by an earlier step.
    void keep(const QString& name)
    {
        m_view->adjustSize();
        keepBrowserImage(renderView(*m_view), name);
    }

private:
    std::unique_ptr<LibraryMaintenanceView> m_view;
    QList<QList<Track>> m_groups;
    // Number of times the view has called the groups source since SetUp built it.
    int m_groupReads = 0;
};

TEST_F(LibraryMaintenanceViewTest, ShowsACardForEachSourceWithWorkElseTheCleanState)
{
    // library is the fixture library set in SetUp; its paths make the cloud and missing sets of
    // the cases below.
    const QList<Track>& library = viewModel().tracks();
    struct Case {
        const char* name;
        QSet<QString> cloud, unavailable;
        int groups;
        QStringList titles;
    } const cases[] = {
        { "nothing to do", {}, {}, 0, {} },
        { "cloud only", { pathOf(library.at(0)), pathOf(library.at(1)) }, {}, 0,
            { QStringLiteral("Cloud drive, not downloaded=2") } },
        { "missing only", {}, { pathOf(library.at(2)) }, 0, { QStringLiteral("Missing files=1") } },
        { "duplicates only", {}, {}, 3, { QStringLiteral("Duplicate tracks=3") } },
        { "all three, in order", { pathOf(library.at(0)) }, { pathOf(library.at(2)), pathOf(library.at(3)) }, 1,
            { QStringLiteral("Cloud drive, not downloaded=1"), QStringLiteral("Missing files=2"),
                QStringLiteral("Duplicate tracks=1") } },
        // Cloud-pending and unavailable at once: counted under the cloud drive only.
        { "in both sets", { pathOf(library.at(4)) }, { pathOf(library.at(4)) }, 0,
            { QStringLiteral("Cloud drive, not downloaded=1") } },
    };
    // Each case sets both path sets, then setGroups reopens the sheet, so the cards come from all
    // three sources of that case and not from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewModel().setCloudPendingPaths(c.cloud);
        viewModel().setUnavailablePaths(c.unavailable);
        setGroups(duplicateGroups(c.groups));
        EXPECT_EQ(sectionTitles(), c.titles);
        // The clean state shows exactly when no card shows.
        EXPECT_EQ(view().isShowingClean(), c.titles.isEmpty());
    }
    // The kept picture shows the last case, the track that is both cloud-pending and unavailable.
    keep(QStringLiteral("maintenance-in-both-sets-en"));
}

TEST_F(LibraryMaintenanceViewTest, ListsSixMissingAndFiveGroupsThenCountsTheRest)
{
    struct Case {
        int missing, groups;
        QString missingOverflow, groupOverflow; // empty: none
    } const cases[] = {
        { 6, 5, {}, {} },
        { 7, 6, QStringLiteral("… +1"), QStringLiteral("… +1") },
        { 12, 9, QStringLiteral("… +6"), QStringLiteral("… +4") },
    };
    // Each list shows six missing rows and five group rows, then one "… +N" row where N is the
    // total less the rows shown: 12 missing gives "… +6" (12 - 6), and 9 groups gives "… +4" (9 -
    // 5).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        const QList<Track> missing = numberedTracks(QStringLiteral("missing"), c.missing);
        // The library is replaced by the numbered tracks, all unavailable; this test never sets
        // cloud-pending paths, so card 0 is the missing card and card 1 the duplicates card.
        viewModel().setTracks(missing);
        viewModel().setUnavailablePaths(pathsOf(missing));
        setGroups(duplicateGroups(c.groups));

        const QStringList missingRows = view().missingRowTexts();
        // Six rows, plus one for the overflow row when the case expects one.
        ASSERT_EQ(missingRows.size(), 6 + (c.missingOverflow.isEmpty() ? 0 : 1));
        EXPECT_EQ(missingRows.first(), QStringLiteral("Lost 1 - Nobody"));
        EXPECT_EQ(missingRows.at(5), QStringLiteral("Lost 6 - Nobody"));
        if (!c.missingOverflow.isEmpty()) {
            EXPECT_EQ(missingRows.last(), c.missingOverflow);
        }
        const QStringList groupRows = view().duplicateRowTexts();
        ASSERT_EQ(groupRows.size(), 5 + (c.groupOverflow.isEmpty() ? 0 : 1));
        EXPECT_EQ(groupRows.first(), QStringLiteral("Song 1 - Artist (x2)"));
        if (!c.groupOverflow.isEmpty()) {
            EXPECT_EQ(groupRows.last(), c.groupOverflow);
        }
        // The cards count everything.
        EXPECT_EQ(view().sections().at(0)->content().count, c.missing);
        EXPECT_EQ(view().sections().at(1)->content().count, c.groups);
    }
    keep(QStringLiteral("maintenance-overflow-en"));
}

TEST_F(LibraryMaintenanceViewTest, TextsFollowTheLanguageGroupsTakeTheirOwnForm)
{
    // Eight missing tracks plus one fixture track that is only cloud-pending, so all three cards
    // show; seven groups put "… +2" (7 - 5) under the group list.
    const QList<Track> missing = numberedTracks(QStringLiteral("missing"), 8);
    QList<Track> library = missing;
    // The appended fixture track is last in the library, and its path alone becomes cloud-pending
    // below.
    library.append(viewModel().tracks().first());
    viewModel().setTracks(library);
    viewModel().setUnavailablePaths(pathsOf(missing));
    viewModel().setCloudPendingPaths({ pathOf(viewModel().tracks().last()) });
    setGroups(duplicateGroups(7));
    // No download starts on this system: the cloud card says what makes the tracks play.
    EXPECT_EQ(view().sections().at(0)->content().hint,
        QStringLiteral("These tracks are safe in the cloud drive. They play once the cloud drive has put them on this "
                       "computer."));
    keep(QStringLiteral("maintenance-all-en"));

    // No reopening is needed here: a language change alone, once settled, redraws titles, hints,
    // buttons and rows.
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    settle();
    EXPECT_EQ(sectionTitles(),
        QStringList(
            { QStringLiteral("在云盘中，未下载=1"), QStringLiteral("文件丢失=8"), QStringLiteral("重复曲目=7") }));
    EXPECT_EQ(view().sections().at(0)->content().hint,
        QStringLiteral("这些歌曲安全地保存在云盘，云盘把文件下载到本机后即可播放。"));
    EXPECT_EQ(view().sections().at(1)->actionButton()->text(), QStringLiteral("全部移除"));
    EXPECT_EQ(view().doneButton()->text(), QStringLiteral("完成"));
    // Group rows take the language's own form, with full-width brackets and ×, while missing rows
    // keep the track's title and artist as they are.
    EXPECT_EQ(view().duplicateRowTexts().first(), QStringLiteral("Song 1 - Artist（×2）"));
    EXPECT_EQ(view().duplicateRowTexts().last(), QStringLiteral("… +2"));
    EXPECT_EQ(view().missingRowTexts().first(), QStringLiteral("Lost 1 - Nobody"));
    keep(QStringLiteral("maintenance-all-zh"));

    // All three sources are emptied, and setGroups({}) reopens the sheet, so no card is left.
    viewModel().setTracks({});
    viewModel().setUnavailablePaths({});
    viewModel().setCloudPendingPaths({});
    setGroups({});
    EXPECT_TRUE(view().isShowingClean());
    keep(QStringLiteral("maintenance-clean-zh"));
    // Switching back to English while clean gives the English clean picture.
    viewModel().setLanguageSetting(AppLanguage::english);
    settle();
    keep(QStringLiteral("maintenance-clean-en"));
}

TEST_F(LibraryMaintenanceViewTest, ATrackWithoutAFileIsListedButNothingRemovesIt)
{
    QList<Track> library = viewModel().tracks();
    // An empty path: a library entry with no file behind it.
    library.append(fixtureTrack({}, QStringLiteral("Nowhere"), QStringLiteral("Nobody"), QStringLiteral("Gone")));
    viewModel().setTracks(library);
    settle();
    // The entry shows as missing even though no unavailable paths were set.
    ASSERT_EQ(view().missingRowTexts(), QStringList { QStringLiteral("Nowhere - Nobody") });
    // Its own remove button is clicked, yet the library keeps its size and the row stays listed.
    QTest::mouseClick(view().missingRemoveButtons().at(0), Qt::LeftButton);
    settle();
    EXPECT_EQ(viewModel().tracks().size(), library.size());
    EXPECT_EQ(view().missingRowTexts(), QStringList { QStringLiteral("Nowhere - Nobody") });
}

TEST_F(LibraryMaintenanceViewTest, RemoveAllAsksFirstAndThenRemovesEveryUnavailablePath)
{
    const QList<Track>& library = viewModel().tracks();
    const QString missingPath = pathOf(library.at(2));
    const QString bothPath = pathOf(library.at(4));
    // bothPath is unavailable and cloud-pending at once, so it counts under the cloud card only;
    // the missing card (card 1) counts just missingPath, hence "1 missing track" in the text
    // below.
    viewModel().setUnavailablePaths({ missingPath, bothPath });
    viewModel().setCloudPendingPaths({ bothPath });
    settle();

    // Cancel changes nothing.
    view().sections().at(1)->actionButton()->click();
    // The click does not remove anything; it opens a message box that the view exposes through
    // confirmation(), which the test answers itself.
    ASSERT_NE(view().confirmation(), nullptr);
    EXPECT_TRUE(view().isConfirmingRemoveMissing());
    EXPECT_EQ(view().confirmation()->text(),
        QStringLiteral("Remove 1 missing track from the library? The entry is removed; no files are deleted."));
    QAbstractButton* cancel = dialogButton(view().confirmation(), QMessageBox::RejectRole);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    cancel->click();
    settle();
    EXPECT_EQ(view().confirmation(), nullptr);
    EXPECT_FALSE(view().isConfirmingRemoveMissing());
    // Six tracks: the fixture library as it was before the first click.
    EXPECT_EQ(viewModel().tracks().size(), 6);

    view().sections().at(1)->actionButton()->click();
    ASSERT_NE(view().confirmation(), nullptr);
    QAbstractButton* remove = dialogButton(view().confirmation(), QMessageBox::DestructiveRole);
    EXPECT_EQ(remove->text(), QStringLiteral("Remove All"));
    remove->click();
    tasks().runAll(); // the library left is made off the main thread
    settle();
    // The cloud-pending copy goes too: the whole unavailable set is removed.
    EXPECT_EQ(viewModel().tracks().size(), 4);
    // Neither removed path is left in the library.
    for (const Track& track : viewModel().tracks())
        EXPECT_FALSE(pathOf(track) == missingPath || pathOf(track) == bothPath);
    // Clean because the unavailable set is gone and m_groups was never filled in this test.
    EXPECT_TRUE(view().isShowingClean());
}

TEST_F(LibraryMaintenanceViewTest, RemoveDuplicatesAsksFirstAndKeepsOneCopyOfEach)
{
    // One made-up group and no unavailable or cloud paths, so the duplicates card is the only
    // card, card 0.
    setGroups(duplicateGroups(1));
    view().sections().at(0)->actionButton()->click();
    ASSERT_NE(view().confirmation(), nullptr);
    EXPECT_TRUE(view().isConfirmingRemoveDuplicates());
    EXPECT_EQ(view().confirmation()->text(),
        QStringLiteral("Remove extra copies in 1 duplicate group? One copy of each is kept; no files are deleted."));
    // Cancel closes the confirmation and removes nothing.
    dialogButton(view().confirmation(), QMessageBox::RejectRole)->click();
    settle();
    EXPECT_FALSE(view().isConfirmingRemoveDuplicates());

    // The real groups: two copies of So What, the first one missing.
    QList<Track> library = viewModel().tracks();
    // A second copy of library.at(0): same title, artist and album at a new path, appended last.
    Track copy = fixtureTrack(
        QStringLiteral("/music/copies/so-what.flac"), library.at(0).title, library.at(0).artist, library.at(0).album);
    library.append(copy);
    viewModel().setTracks(library);
    // The original copy is the unavailable one, so it shows on the missing card as well.
    viewModel().setUnavailablePaths({ pathOf(library.at(0)) });
    // The counting source is replaced by the view model's own grouping, so the group comes from
    // the library above; it is read when the sheet next opens.
    view().setDuplicateGroupsSource([this] { return viewModel().duplicateTrackGroups(); });
    ASSERT_EQ(viewModel().duplicateTrackGroups().size(), 1);
    // Cards are now missing and duplicates; the last one is the duplicates card.
    view().sections().last()->actionButton()->click();
    dialogButton(view().confirmation(), QMessageBox::DestructiveRole)->click();
    tasks().runAll();
    settle();
    // The available copy is kept.
    ASSERT_EQ(viewModel().tracks().size(), 6);
    EXPECT_EQ(pathOf(viewModel().tracks().last()), pathOf(copy));
}

// A removal is made off the main thread. "Remove Duplicates" confirmed before the removal shows never keeps the
// copy it takes: one copy of the song stays, with its loved mark, rating, plays and loudness.
TEST_F(LibraryMaintenanceViewTest, RemoveDuplicatesWhileARemovalIsMadeKeepsACopyThatStays)
{
    // Two copies of one song at different paths; the second is the one that must stay.
    const Track first = fixtureTrack(QStringLiteral("/music/copies/1.flac"), QStringLiteral("Twice"),
        QStringLiteral("Artist"), QStringLiteral("Album"));
    const Track second = fixtureTrack(QStringLiteral("/music/copies/2.flac"), QStringLiteral("Twice"),
        QStringLiteral("Artist"), QStringLiteral("Album"));
    const QString kept = pathOf(second);
    // Two ways of starting the removal of `first` while the duplicates removal is then confirmed:
    // the missing card's row button, or the track menu's entry.
    for (const bool missing : { true, false }) {
        SCOPED_TRACE(missing ? "the sheet's button beside a missing copy" : "the track menu's Remove from Library");
        settle(); // the window system's reports of the last case (the application active again) come first
        // Six fixture tracks plus the two copies: eight in all.
        viewModel().setTracks(fixtureLibrary() + QList { first, second });
        // In the sheet case both copies are unavailable, so both are listed as missing; in the
        // menu case nothing is.
        viewModel().setUnavailablePaths(missing ? QSet { pathOf(first), kept } : QSet<QString> {});
        // The loved mark, rating, play count and loudness are given to `kept` only, so finding
        // them afterwards shows which copy survived with its data.
        viewModel().setLovedPaths(PathSet::fromList({ kept }));
        viewModel().setTrackRatings(PathTable<qint64>::fromHash({ { kept, 4 } }));
        viewModel().setPlayCounts(PathTable<qint64>::fromHash({ { kept, 3 } }));
        viewModel().setTrackLoudness(PathTable<QList<double>>::fromHash({ { kept, { -14, -1 } } }));
        view().setDuplicateGroupsSource([this] { return viewModel().duplicateTrackGroups(); });
        // Reopens the sheet; m_groups is no longer read, since the source set just above asks the
        // view model.
        setGroups({});
        ASSERT_EQ(view().duplicateRowTexts().size(), 1);

        if (missing) {
            ASSERT_EQ(view().missingRowTexts().size(), 2);
            QTest::mouseClick(view().missingRemoveButtons().first(), Qt::LeftButton);
        } else {
            QMenu* menu = makeTrackRowMenu(viewModel(), first, &view());
            const QList<QAction*> actions = menu->actions();
            const auto remove = std::find_if(actions.cbegin(), actions.cend(),
                [](const QAction* action) { return action->text() == QStringLiteral("Remove from Library"); });
            ASSERT_NE(remove, actions.cend());
            (*remove)->trigger();
        }
        // The first removal is still being made; the duplicates removal is confirmed before
        // tasks().runAll() finishes it.
        ASSERT_TRUE(viewModel().isRemovingTracks());
        view().sections().last()->actionButton()->click();
        ASSERT_NE(view().confirmation(), nullptr);
        dialogButton(view().confirmation(), QMessageBox::DestructiveRole)->click();
        tasks().runAll();
        settle();

        QStringList left;
        for (const Track& track : viewModel().tracks())
            left.append(pathOf(track));
        // Eight less `first`, taken by the first removal: seven. The duplicates removal must not
        // also take `kept`.
        EXPECT_EQ(left.size(), 7);
        EXPECT_EQ(left.filter(QStringLiteral("/copies/")), QStringList { kept });
        EXPECT_TRUE(viewModel().lovedPaths().contains(kept));
        EXPECT_EQ(viewModel().trackRatings().value(kept), 4);
        EXPECT_EQ(viewModel().playCounts().value(kept), 3);
        EXPECT_EQ(viewModel().trackLoudness().value(kept), (QList<double> { -14, -1 }));
        // No group is left once one copy of the song remains.
        EXPECT_EQ(viewModel().duplicateGroupCount(), 0);
    }
}

// A confirmation opened by mistake and answered with Return keeps every entry:
// Cancel has the focus and takes Return. Only the removal's own button removes,
// clicked or reached with Tab.
TEST_F(LibraryMaintenanceViewTest, ReturnOnAConfirmationKeepsEveryEntryAndOnlyTheRemoveButtonRemoves)
{
    // library.at(0) gets a second copy at a new path, making one duplicate group.
    QList<Track> library = viewModel().tracks();
    const Track original = library.at(0);
    library.append(
        fixtureTrack(QStringLiteral("/music/copies/so-what.flac"), original.title, original.artist, original.album));
    viewModel().setTracks(library);
    // library.at(2) is the missing entry; no path is cloud-pending, so two cards show: missing
    // first, duplicates last.
    const QString missingPath = pathOf(library.at(2));
    viewModel().setUnavailablePaths({ missingPath });
    view().setDuplicateGroupsSource([this] { return viewModel().duplicateTrackGroups(); });
    view().hide(); // the groups are read when the sheet opens
    view().show();
    settle();
    // The key clicks below go to the active window, so the view must be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
    ASSERT_EQ(view().sections().size(), 2);

    struct Case {
        const char* name;
        bool missing;
        bool confirmByKeys; // Tab to the removal and Space, else a click on it
        AppLanguage language;
    };
    // One case per confirmation: the missing removal in English confirmed with Tab and Space, the
    // duplicates removal in Chinese confirmed with a click.
    for (const Case& c : { Case { "missing-en", true, true, AppLanguage::english },
             Case { "duplicates-zh", false, false, AppLanguage::simplifiedChinese } }) {
        SCOPED_TRACE(c.name);
        viewModel().setLanguageSetting(c.language);
        // Track count before this case's two openings; the first must keep it, the second must
        // lower it by one.
        const qsizetype before = viewModel().tracks().size();
        // Opens the case's confirmation and waits until it is the active window, so the keys that
        // follow reach its buttons.
        const auto open = [&] {
            MaintenanceSection* section = c.missing ? view().sections().first() : view().sections().last();
            QTest::mouseClick(section->actionButton(), Qt::LeftButton);
            QMessageBox* box = view().confirmation();
            EXPECT_TRUE(box && QTest::qWaitForWindowActive(box));
            // The application coming to the front looks at the files again and finds this queue's
            // none missing: the file is missing again, as the look a user's library makes finds it.
            viewModel().setUnavailablePaths({ missingPath });
            return box;
        };

        QMessageBox* box = open();
        ASSERT_NE(box, nullptr);
        keepBrowserImage(box->grab().toImage(), QStringLiteral("maintenance-confirm-") + QString::fromLatin1(c.name));
        // Return goes to the focused button, which must be Cancel.
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        tasks().runAll();
        settle();
        EXPECT_EQ(view().confirmation(), nullptr) << "Return left the confirmation open";
        EXPECT_EQ(viewModel().tracks().size(), before) << "Return removed entries";

        box = open();
        ASSERT_NE(box, nullptr);
        QAbstractButton* remove = dialogButton(box, QMessageBox::DestructiveRole);
        if (c.confirmByKeys) {
            // Up to four Tabs, stopping as soon as the removal button has the focus; the assertion
            // below fails if it was never reached.
            for (int tab = 0; tab < 4 && QApplication::focusWidget() != remove; ++tab)
                QTest::keyClick(box->windowHandle(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), remove) << "Tab does not reach the removal";
            // Space presses the focused removal button.
            QTest::keyClick(box->windowHandle(), Qt::Key_Space);
        } else {
            QTest::mouseClick(remove, Qt::LeftButton);
        }
        tasks().runAll();
        settle();
        EXPECT_EQ(view().confirmation(), nullptr);
        // The missing case takes the missing entry, and the duplicates case one of the two copies:
        // one entry each.
        EXPECT_EQ(viewModel().tracks().size(), before - 1);
    }
    // The missing entry went, and one of the two copies.
    qsizetype copies = 0;
    // Counts the tracks that share the original's title and artist.
    for (const Track& track : viewModel().tracks()) {
        EXPECT_NE(pathOf(track), missingPath);
        copies += track.title == original.title && track.artist == original.artist;
    }
    EXPECT_EQ(copies, 1);
}

TEST_F(LibraryMaintenanceViewTest, CloudCardIsBusyWhileDownloadsRunAndDoneCloses)
{
    const QList<Track>& library = viewModel().tracks();
    // One cloud-pending track, one missing track and one group: cards cloud, missing, duplicates
    // in that order.
    viewModel().setCloudPendingPaths({ pathOf(library.at(0)) });
    viewModel().setUnavailablePaths({ pathOf(library.at(1)) });
    setGroups(duplicateGroups(1));
    // While a download runs only the cloud card shows busy and disables its button; the other two
    // stay usable.
    viewModel().setCloudDownloadInFlight(true);
    settle();
    ASSERT_EQ(view().sections().size(), 3);
    EXPECT_TRUE(view().sections().at(0)->isShowingBusy());
    EXPECT_FALSE(view().sections().at(0)->actionButton()->isEnabled());
    for (int index : { 1, 2 }) {
        EXPECT_FALSE(view().sections().at(index)->isShowingBusy());
        EXPECT_TRUE(view().sections().at(index)->actionButton()->isEnabled());
    }
    keep(QStringLiteral("maintenance-downloading-en"));
    viewModel().setCloudDownloadInFlight(false);
    settle();
    EXPECT_TRUE(view().sections().at(0)->actionButton()->isEnabled());

    // Done clears the view model's flag that shows the sheet.
    viewModel().setShowMaintenance(true);
    EXPECT_EQ(view().doneButton()->text(), QStringLiteral("Done"));
    view().doneButton()->click();
    EXPECT_FALSE(viewModel().showMaintenance());
    // Escape, with no confirmation open, closes it the same way.
    viewModel().setShowMaintenance(true);
    QTest::keyClick(&view(), Qt::Key_Escape);
    EXPECT_FALSE(viewModel().showMaintenance());
}

// "Done" wears the bezel of the program's other buttons, in both languages:
// drawn as a bordered button of the same text is, not in the platform style.
TEST_F(LibraryMaintenanceViewTest, DoneLooksLikeTheProgramsOtherButtons)
{
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        settle();
        QAbstractButton* done = view().doneButton();
        // A bordered button with the same text, parent and geometry as Done; Done must match its
        // size hint and be drawn pixel for pixel the same.
        BorderedButton reference(
            done->text(), {}, AppTheme::primaryText(), BorderedButton::Style::bordered, done->parentWidget());
        reference.setGeometry(done->geometry());
        reference.show();
        done->clearFocus(); // the view alone is a window, and its first control took the focus
        EXPECT_EQ(done->size(), reference.sizeHint());
        const QImage drawn = done->grab().toImage();
        const QImage expected = reference.grab().toImage();
        EXPECT_EQ(drawn, expected) << "Done is drawn in another style";
        // On a mismatch both pictures are saved so the difference can be looked at.
        if (drawn != expected) {
            drawn.save(artifactPath(QStringLiteral("browser/maintenance-done-drawn.png")));
            expected.save(artifactPath(QStringLiteral("browser/maintenance-done-expected.png")));
        }
        // No card shows in this test, so these are clean-sheet pictures.
        keep(QStringLiteral("maintenance-clean-") + (language == AppLanguage::english ? "en" : "zh"));
    }
}

TEST_F(LibraryMaintenanceViewTest, ReadsTheGroupsOncePerOpeningAndAgainAfterALibraryChange)
{
    // opened counts the reads so far, the ones from SetUp included.
    setGroups(duplicateGroups(2));
    const int opened = groupReads();
    // A language change, a new cloud-pending path and a running download do not make the view read
    // the groups again.
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    viewModel().setCloudPendingPaths({ pathOf(viewModel().tracks().at(0)) });
    viewModel().setCloudDownloadInFlight(true);
    settle();
    EXPECT_EQ(groupReads(), opened);
    // A library change while the sheet is open reads the groups once more.
    viewModel().setTracks(fixtureLibrary());
    settle();
    EXPECT_EQ(groupReads(), opened + 1);

    // Closed, the sheet reads nothing; the next opening reads once, without a confirmation left over.
    view().sections().last()->actionButton()->click();
    // The duplicates confirmation is open when the sheet is hidden.
    EXPECT_TRUE(view().isConfirmingRemoveDuplicates());
    // Hiding the sheet also drops the open confirmation.
    view().hide();
    settle();
    EXPECT_FALSE(view().isConfirmingRemoveDuplicates());
    // A library change while the sheet is hidden reads nothing.
    viewModel().setTracks({});
    settle();
    EXPECT_EQ(groupReads(), opened + 1);
    // Showing the sheet again reads the groups once.
    view().show();
    settle();
    EXPECT_EQ(groupReads(), opened + 2);
}

TEST_F(LibraryMaintenanceViewTest, ARemovalChangesTheListInPlaceAndKeepsItsScrollPosition)
{
    // Twelve missing tracks, one cloud-pending track and seven groups make the content taller than
    // the scroll area.
    const QList<Track> missing = numberedTracks(QStringLiteral("missing"), 12);
    QList<Track> library = missing;
    library.append(fixtureLibrary().first());
    viewModel().setTracks(library);
    viewModel().setUnavailablePaths(pathsOf(missing));
    viewModel().setCloudPendingPaths({ pathOf(library.last()) });
    setGroups(duplicateGroups(7));
    view().adjustSize();
    settle();
    QScrollBar* bar = view().scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the cards and lists are taller than the area";
    // The card pointers are kept to check after the removal that the same cards are still shown.
    const QList<MaintenanceSection*> cards = view().sections();

    // Scrolled down to where the first missing row sits at the top.
    QWidget* remove = view().missingRemoveButtons().first();
    // The row's top in the scroll area's content; the bar is set ten pixels above it, no further
    // than its maximum.
    const int rowTop = remove->mapTo(view().scrollArea()->widget(), QPoint()).y();
    bar->setValue(std::min(bar->maximum(), rowTop - 10));
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    // Removes Lost 1 through its own row button.
    QTest::mouseClick(remove, Qt::LeftButton);
    tasks().runAll();
    settle();
    EXPECT_EQ(viewModel().tracks().size(), library.size() - 1);
    // Eleven missing are left: rows Lost 2 to Lost 7, then "… +5" (11 - 6).
    EXPECT_EQ(view().missingRowTexts().first(), QStringLiteral("Lost 2 - Nobody"));
    EXPECT_EQ(view().missingRowTexts().last(), QStringLiteral("… +5"));
    EXPECT_EQ(view().sections(), cards) << "the cards are the same, not made anew";
    EXPECT_EQ(bar->value(), scrolled) << "the list stays where it was";
}

TEST_F(LibraryMaintenanceViewTest, InTheMainWindowTheCardsFitTheAreaAndTheHintsShowWhole)
{
    // Three missing tracks, the first fixture track made cloud-pending below (index 3 in this
    // library), and two copies of "Twice", so all three cards show.
    const QList<Track> missing = numberedTracks(QStringLiteral("missing"), 3);
    QList<Track> library = missing;
    library.append(fixtureLibrary().first());
    // Two copies of one song: a duplicate group.
    library.append(fixtureTrack(QStringLiteral("/music/dup/1.flac"), QStringLiteral("Twice"), QStringLiteral("Artist"),
        QStringLiteral("Album")));
    library.append(fixtureTrack(QStringLiteral("/music/dup/2.flac"), QStringLiteral("Twice"), QStringLiteral("Artist"),
        QStringLiteral("Album")));
    viewModel().setTracks(library);
    viewModel().setUnavailablePaths(pathsOf(missing));
    viewModel().setCloudPendingPaths({ pathOf(library.at(3)) });
    applyDarkStyle(); // the program's look for the standard controls, so the pictures show what a user sees
    // The sheet shown inside the main window at a fixed size, opened through the view model's
    // flag.
    MainShellView shell(viewModel());
    shell.resize(1360, 720);
    shell.show();
    viewModel().setShowMaintenance(true);
    settle();
    // The view held by the shell's maintenance sheet, which the checks below measure in both
    // languages.
    LibraryMaintenanceView& sheet = *shell.maintenanceSheet()->view();
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        SCOPED_TRACE(languageName(language).toStdString());
        viewModel().setLanguageSetting(language);
        settle();
        ASSERT_EQ(sheet.sections().size(), 3);
        const QWidget* viewport = sheet.scrollArea()->viewport();
        // The content is as wide as the viewport, so nothing scrolls sideways.
        EXPECT_EQ(sheet.scrollArea()->widget()->width(), viewport->width());
        for (MaintenanceSection* card : sheet.sections()) {
            SCOPED_TRACE(card->content().title.toStdString());
            // Each card's right edge lies within the viewport.
            EXPECT_LE(card->mapTo(viewport, QPoint(card->width(), 0)).x(), viewport->width())
                << "its right border shows";
            const FittedLabel* hint = card->hintLabel();
            // The hint is at least as tall as its text needs at its width, so no line is cut.
            EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << "every line of the hint shows";
            // Each card's bottom edge lies at or below the viewport's top.
            EXPECT_GE(card->mapTo(viewport, QPoint(0, card->height())).y(), 0);
        }
        shell.grab().save(artifactPath(
            QStringLiteral("browser/maintenance-in-window-") + languageName(language) + QStringLiteral(".png")));
    }
}

TEST_F(LibraryMaintenanceViewTest, BackgroundFollowsTheBackgroundSetting)
{
    for (const BackgroundStyle style : { BackgroundStyle::oled, BackgroundStyle::dark }) {
        viewModel().setThemeBackgroundStyle(style);
        // Drawn over magenta: the pixel at (4, 4) must be the window background of the chosen
        // style, so the view paints its own background and lets none of the magenta through.
        const QImage image = renderWidget(view(), Qt::magenta);
        EXPECT_EQ(pixelAt(image, 4, 4).rgb(), AppTheme::windowBackground().rgb()) << rawValue(style).toStdString();
    }
}

// A global, because the message handler below is a plain function pointer, and a capturing lambda
// cannot be turned into one.
QStringList g_warnings;

TEST_F(LibraryMaintenanceViewTest, OpeningCleanOrFullLogsNoNegativeSize)
{
    g_warnings.clear();
    // qInstallMessageHandler returns the handler it replaces; it is put back after the loop.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { g_warnings.append(message); });
    for (const bool full : { false, true }) {
        // The full case has one unavailable path, so the missing card shows; the clean case has
        // none.
        viewModel().setUnavailablePaths(full ? QSet<QString> { pathOf(viewModel().tracks().at(0)) } : QSet<QString> {});
        MainShellView shell(viewModel());
        shell.resize(1360, 720);
        shell.show();
        viewModel().setShowMaintenance(true);
        settle();
        viewModel().setShowMaintenance(false);
        settle();
    }
    qInstallMessageHandler(previous);
    // On failure the message lists every warning caught, not only the negative-size ones.
    EXPECT_TRUE(g_warnings.filter(QStringLiteral("Negative size")).isEmpty()) << g_warnings.join('\n').toStdString();
}

} // namespace
} // namespace quillmere::test
