// The sidebar: its rows and their order, counts, highlight, texts in both
// languages, the theme's radii and accent, how a long title fits, and that a
// click on a row takes the keys from the search field.

#include "SidebarTestSupport.h"

#include "browser/LibraryContentView.h"
#include "browser/LibraryToolbar.h"
#include "platform/PreferredLanguages.h"
#include "theme/ThemeFonts.h"

#include <QFile>
#include <QLineEdit>

#include <cmath>

namespace quillmere::test {
namespace {

// SidebarViewTest adds only a teardown to the fixture, whose SetUp shows the main window before
// each test.
class SidebarViewTest : public SidebarFixture {
protected:
    // Tests here install their own preferred-languages provider; an empty one is set after each
    // test so a provider from one test does not carry into the next.
    void TearDown() override { PreferredLanguages::setProvider({}); }
};

TEST_F(SidebarViewTest, RowsCountsAndTheLovedBadgeThatComesAndGoes)
{
    // The browse section holds exactly these five items in this order, and browseTitles walks the
    // same list, so items and titles are checked in one fixed order.
    EXPECT_EQ(browse().items(),
        QList<SidebarItem>({ SidebarItem::library, SidebarItem::albums, SidebarItem::artists, SidebarItem::tracks,
            SidebarItem::loved }));
    EXPECT_EQ(browseTitles(),
        QStringList({ QStringLiteral("Library"), QStringLiteral("Albums"), QStringLiteral("Artists"),
            QStringLiteral("Tracks"), QStringLiteral("Loved") }));
    EXPECT_EQ(browseRow(SidebarItem::artists).symbol(), QStringLiteral("person.2"));

    // Empty: four zeros, and no badge at all for the loved tracks.
    for (SidebarItem item : { SidebarItem::library, SidebarItem::albums, SidebarItem::artists, SidebarItem::tracks })
        EXPECT_EQ(browseRow(item).count(), QStringLiteral("0")) << rawValue(item).toStdString();
    // With no loved tracks the loved row has no count at all rather than "0", and its count
    // rectangle is null, so no badge is drawn.
    EXPECT_EQ(browseRow(SidebarItem::loved).count(), std::nullopt);
    EXPECT_TRUE(browseRow(SidebarItem::loved).countRect().isNull());
    // One picture per language; English is set back afterwards so the rest of the test runs in
    // English.
    keep(QStringLiteral("sidebar-empty-en"));
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    keep(QStringLiteral("sidebar-empty-zh"));
    viewModel().setLanguageSetting(AppLanguage::english);

    // fillLibrary gives three tracks, two albums, two artists (Miles Davis twice, John Coltrane
    // once) and one loved path, which is where 3, 2, 2, 3 and 1 come from.
    fillLibrary();
    const std::pair<SidebarItem, QString> counts[] = {
        { SidebarItem::library, QStringLiteral("3") },
        { SidebarItem::albums, QStringLiteral("2") },
        { SidebarItem::artists, QStringLiteral("2") },
        { SidebarItem::tracks, QStringLiteral("3") },
        { SidebarItem::loved, QStringLiteral("1") },
    };
    for (const auto& [item, count] : counts)
        EXPECT_EQ(browseRow(item).count(), count) << rawValue(item).toStdString();

    // Emptying the loved paths removes the loved count again instead of showing 0.
    viewModel().setLovedPaths({});
    EXPECT_EQ(browseRow(SidebarItem::loved).count(), std::nullopt);
}

TEST_F(SidebarViewTest, NoCountsWhileTheStoredLibraryIsRestoredThenTheRealOnes)
{
    // Only these four are compared with the view model's badges once the restore is done.
    const QList<SidebarItem> counted { SidebarItem::library, SidebarItem::albums, SidebarItem::artists,
        SidebarItem::tracks };
    for (AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        const QString name = language == AppLanguage::english ? QStringLiteral("en") : QStringLiteral("zh");
        SCOPED_TRACE(name.toStdString());
        viewModel().setLanguageSetting(language);
        // Stored paths whose files are gone still come back as rows.
        defaults().set(DefaultsKeys::importedAudioPaths,
            DefaultsValue::textList({ QStringLiteral("/gone/a/1.flac"), QStringLiteral("/gone/a/2.flac"),
                QStringLiteral("/gone/b/1.flac") }));
        restartApp();
        app().showMainWindow();
        // No event is handled before the first look: the restore cannot have landed.
        ASSERT_TRUE(viewModel().isRestoringLibrary());
        // While the restore runs, every row, loved included, has no count, and the library's count
        // rectangle is null, so no zero shows before the real numbers arrive.
        for (SidebarItem item : browse().items())
            EXPECT_EQ(browseRow(item).count(), std::nullopt) << rawValue(item).toStdString();
        EXPECT_TRUE(browseRow(SidebarItem::library).countRect().isNull());
        // Grabbed directly instead of through keep, because render calls processEvents first,
        // which could let the restore finish before the picture is taken.
        sidebar().grab().toImage().save(artifactPath(QStringLiteral("app/sidebar-restoring-%1.png").arg(name)));

        // qWaitFor runs the event loop for up to 20000 ms until the restore flag clears; a timeout
        // ends the whole test, not just this language.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !viewModel().isRestoringLibrary(); }, 20000));
        // The three stored paths come back as three rows even though their files are gone, so the
        // library shows 3.
        EXPECT_EQ(browseRow(SidebarItem::library).count(), QStringLiteral("3"));
        for (SidebarItem item : counted) {
            // These counts are compared with sidebarBadge rather than fixed numbers, and each must
            // be present, not absent.
            EXPECT_EQ(browseRow(item).count(), viewModel().sidebarBadge(item)) << rawValue(item).toStdString();
            EXPECT_NE(browseRow(item).count(), std::nullopt) << rawValue(item).toStdString();
        }
        keep(QStringLiteral("sidebar-restored-") + name);
    }
}

TEST_F(SidebarViewTest, HighlightFollowsTheItemUnlessAPlaylistIsSelected)
{
    // Collects every browse item whose row reports itself selected, in browse order: an empty list
    // means no highlight, two entries would mean a double highlight.
    const auto highlighted = [this] {
        QList<SidebarItem> items;
        for (SidebarItem item : browse().items()) {
            if (browseRow(item).isSelected())
                items.append(item);
        }
        return items;
    };
    EXPECT_EQ(highlighted(), QList<SidebarItem>({ SidebarItem::library }));
    viewModel().setSelectedSidebar(SidebarItem::loved);
    EXPECT_EQ(highlighted(), QList<SidebarItem>({ SidebarItem::loved }));

    // A fresh random ID matches no created playlist; the highlight still leaves the browse rows
    // while selectedSidebar stays loved, so clearing the playlist brings it back to loved.
    viewModel().setSelectedPlaylistID(QUuid::createUuid());
    EXPECT_TRUE(highlighted().isEmpty()) << "a selected playlist takes the highlight";
    EXPECT_EQ(viewModel().selectedSidebar(), SidebarItem::loved);
    viewModel().setSelectedPlaylistID(std::nullopt);
    EXPECT_EQ(highlighted(), QList<SidebarItem>({ SidebarItem::loved }));

    // Drawn: the highlighted row's fill is the accent at 0.16 over the backdrop; the others show the backdrop.
    const QImage image = render();
    // Samples 4 px in from the row's left edge at its vertical centre, in sidebar coordinates,
    // from the single grabbed image.
    const auto fillOf = [&](SidebarItem item) {
        const QRect row(browseRow(item).mapTo(&sidebar(), QPoint()), browseRow(item).size());
        return pixelAt(image, row.left() + 4, row.center().y());
    };
    // Albums is not highlighted, so its pixel stands for the backdrop.
    const QColor backdrop = fillOf(SidebarItem::albums);
    // over blends the accent at 0.16 onto the backdrop; a distance of 4 is allowed for rounding,
    // while the unhighlighted library row must match within 1.
    EXPECT_LE(colorDistance(fillOf(SidebarItem::loved), over(backdrop, AppTheme::accent(), 0.16)), 4);
    EXPECT_LE(colorDistance(fillOf(SidebarItem::library), backdrop), 1);
}

TEST_F(SidebarViewTest, ClickingARowChoosesItsSectionAndClearsThePlaylist)
{
    // Each row is paired with the mode it must leave: tracks and loved both lead to songs, library
    // to albums.
    struct Case {
        SidebarItem item;
        LibraryMode mode;
    } const cases[] = {
        { SidebarItem::albums, LibraryMode::albums },
        { SidebarItem::artists, LibraryMode::artists },
        { SidebarItem::tracks, LibraryMode::songs },
        { SidebarItem::loved, LibraryMode::songs },
        { SidebarItem::library, LibraryMode::albums },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.item).toStdString());
        // Before each click the state is set against the expected result (a playlist selected, the
        // loved filter flipped, the other mode), so each check after the click passes only if the
        // click changed it.
        viewModel().setSelectedPlaylistID(QUuid::createUuid());
        viewModel().setShowLovedOnly(c.item != SidebarItem::loved);
        viewModel().setMode(c.mode == LibraryMode::songs ? LibraryMode::albums : LibraryMode::songs);
        // The row's empty right end takes the click as well as its title.
        SidebarRow& row = browseRow(c.item);
        // Clicked 3 px from the right end at mid-height, away from the title.
        QTest::mouseClick(&row, Qt::LeftButton, Qt::NoModifier, QPoint(row.width() - 3, row.height() / 2));
        EXPECT_EQ(viewModel().selectedPlaylistID(), std::nullopt);
        EXPECT_EQ(viewModel().selectedSidebar(), c.item);
        EXPECT_EQ(viewModel().mode(), c.mode);
        EXPECT_EQ(viewModel().showLovedOnly(), c.item == SidebarItem::loved);
        EXPECT_TRUE(row.isSelected());
    }

    // Library again, while an album is open: home again.
    viewModel().setSelectedAlbumID(QStringLiteral("local|someone|something"));
    // A click at the row's centre on library also clears the open album.
    QTest::mouseClick(&browseRow(SidebarItem::library), Qt::LeftButton);
    EXPECT_EQ(viewModel().selectedAlbumID(), std::nullopt);
}

TEST_F(SidebarViewTest, TextsInEachLanguageWithTheFixedIdentity)
{
    // Each case gives the language setting, the system's preferred languages for the provider, and
    // the expected heading, library title and subtitle.
    struct Case {
        AppLanguage setting;
        QStringList preferred;
        QString heading;
        QString library;
        QString subtitle;
    } const cases[] = {
        { AppLanguage::english, {}, QStringLiteral("BROWSE"), QStringLiteral("Library"),
            QStringLiteral("Local Hi-Fi Library") },
        { AppLanguage::simplifiedChinese, {}, L10n::text(L10nKey::browse, ResolvedLanguage::simplifiedChinese),
            L10n::text(L10nKey::library, ResolvedLanguage::simplifiedChinese),
            L10n::text(L10nKey::appSubtitle, ResolvedLanguage::simplifiedChinese) },
        { AppLanguage::system, { QStringLiteral("zh-Hans-CN") },
            L10n::text(L10nKey::browse, ResolvedLanguage::simplifiedChinese),
            L10n::text(L10nKey::library, ResolvedLanguage::simplifiedChinese),
            L10n::text(L10nKey::appSubtitle, ResolvedLanguage::simplifiedChinese) },
        { AppLanguage::system, { QStringLiteral("fr-FR") }, QStringLiteral("BROWSE"), QStringLiteral("Library"),
            QStringLiteral("Local Hi-Fi Library") },
    };
    fillLibrary();
    for (const Case& c : cases) {
        const QStringList preferred = c.preferred;
        // The list is copied so the lambda owns its own value.
        PreferredLanguages::setProvider([preferred] { return preferred; });
        // The setting is applied after the provider, so a system setting resolves against the new
        // list: zh-Hans-CN gives Chinese, fr-FR falls back to English.
        viewModel().setLanguageSetting(c.setting);
        EXPECT_EQ(browse().title(), c.heading);
        EXPECT_EQ(browseRow(SidebarItem::library).title(), c.library);
        EXPECT_EQ(sidebar().identity()->subtitle(), c.subtitle);
        // The playlists heading is always the resolved language's text in upper case.
        EXPECT_EQ(playlists().title(), L10n::text(L10nKey::playlistsSection, viewModel().resolvedLanguage()).toUpper());
    }
    // After the last case the heading is "BROWSE", which differs from the English table text for
    // browse, so the heading is not that raw entry.
    EXPECT_NE(browse().title(), L10n::text(L10nKey::browse, ResolvedLanguage::english)) << "the last case is English";
    // Name and version are static and checked once, outside the language loop.
    EXPECT_EQ(AppIdentityView::productName(), QStringLiteral("Quillmere"));
    EXPECT_EQ(AppIdentityView::versionLabel(), QStringLiteral("v1.0.0 (22)"));

    // A playlist is created so the full pictures include a playlist row.
    viewModel().createPlaylist(QStringLiteral("Late Night"));
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    keep(QStringLiteral("sidebar-full-zh"));
    viewModel().setLanguageSetting(AppLanguage::english);
    keep(QStringLiteral("sidebar-full-en"));
}

TEST_F(SidebarViewTest, CornerStyleReshapesAndAccentRecoloursBadgeAndHighlight)
{
    // A point just inside the corner: covered by the small radius, outside the large one.
    const auto cornerOf = [this](const QImage& image, QWidget* widget, QRectF rect) {
        // Maps the rect's top-left into sidebar coordinates, then moves 1.5 px in both ways; the
        // int casts truncate, so the point lands 1 px in.
        const QPointF corner = widget->mapTo(&sidebar(), rect.topLeft().toPoint()) + QPointF(1.5, 1.5);
        return pixelAt(image, int(corner.x()), int(corner.y()));
    };
    SidebarRow& row = browseRow(SidebarItem::library);
    AppIdentityView& identity = *sidebar().identity();
    const QRectF badge = identity.badgeRect();
    // The backdrop is sampled at the unhighlighted albums row's corner in the starting style.
    const QColor backdrop = cornerOf(render(), &browseRow(SidebarItem::albums), browseRow(SidebarItem::albums).rect());

    viewModel().setThemeCornerStyle(CornerStyle::sharp);
    QImage image = render();
    // Sharp corners fill that point, so the selected row differs from the backdrop by more than 8
    // and the badge by more than 40.
    EXPECT_GT(colorDistance(cornerOf(image, &row, row.rect()), backdrop), 8);
    EXPECT_GT(colorDistance(cornerOf(image, &identity, badge), backdrop), 40);

    viewModel().setThemeCornerStyle(CornerStyle::round);
    image = render();
    // Round corners leave that point outside the shape, so it matches the backdrop within 2.
    EXPECT_LE(colorDistance(cornerOf(image, &row, row.rect()), backdrop), 2);
    EXPECT_LE(colorDistance(cornerOf(image, &identity, badge), backdrop), 2);

    // The badge's gradient starts at the accent.
    const auto badgeStart = [&](const QImage& picture) {
        // 9 px in from the badge's top-left, near where its gradient starts.
        const QPoint at = identity.mapTo(&sidebar(), (badge.topLeft() + QPointF(9, 9)).toPoint());
        return pixelAt(picture, at.x(), at.y());
    };
    viewModel().setThemeAccentMode(SpectrumTintMode::mint);
    const QColor mint = badgeStart(render());
    viewModel().setThemeAccentMode(SpectrumTintMode::gold);
    const QColor gold = badgeStart(render());
    // Relative checks, not exact colours: in gold mode the badge lies nearer gold than it does in
    // mint mode, and mint lies nearer the default accent.
    EXPECT_LT(colorDistance(gold, AppTheme::gold()), colorDistance(mint, AppTheme::gold()));
    EXPECT_LT(colorDistance(mint, AppTheme::defaultAccent()), colorDistance(gold, AppTheme::defaultAccent()));
}

// A plain test with no fixture: rows are built on their own, outside any window.
TEST(SidebarRowTest, LongTitlesShrinkThenTruncateAndPlaylistNamesLoseTheirMiddle)
{
    // Each row gets the given share of the room its title needs at full size.
    struct Case {
        SidebarRow::Style style;
        QString title;
        // Share of the title's natural width the row keeps; 0.5 takes half of it away.
        qreal room;
        // Browse rows may shrink to 0.86 before truncating; playlist rows never scale and truncate
        // instead.
        qreal minScale;
        qreal maxScale;
        bool truncated;
    } const cases[] = {
        { SidebarRow::browseStyle(), QStringLiteral("Tracks"), 1, 1, 1, false },
        { SidebarRow::browseStyle(), QStringLiteral("Tracks and more tracks"), 0.93, 0.86, 0.999, false },
        { SidebarRow::browseStyle(), QStringLiteral("A title far too long for any sidebar at all"), 0.5, 0.86, 0.86,
            true },
        { SidebarRow::playlistStyle(), QStringLiteral("A playlist name far too long for the sidebar"), 0.5, 1, 1,
            true },
    };
    const auto makeRow = [](const SidebarRow::Style& style, const QString& title, qreal room) {
        auto row = std::make_unique<SidebarRow>(QStringLiteral("music.note.list"), style);
        row->setTitle(title);
        row->setCount(QStringLiteral("12"));
        const qreal natural = TextFit::naturalWidth(title, ThemeFonts::font(13, FontWeight::medium));
        // Narrows the hint by floor(natural × (1 − room)); for a natural width of 300 and room 0.5
        // that is 150 px.
        row->resize(row->sizeHint().width() - int(std::floor(natural * (1 - room))), row->sizeHint().height());
        return row;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const auto row = makeRow(c.style, c.title, c.room);
        const TextFit::Fitted fitted = row->fittedTitle();
        EXPECT_GE(fitted.scale, c.minScale);
        EXPECT_LE(fitted.scale, c.maxScale);
        EXPECT_EQ(fitted.truncated, c.truncated);
        // A row titled "X" at the same size must place its count identically, so a long title
        // never squeezes the count.
        auto shortRow = makeRow(c.style, QStringLiteral("X"), 1);
        shortRow->resize(row->size());
        EXPECT_EQ(row->countRect(), shortRow->countRect()) << "the count keeps its size";
        // Middle elision keeps one line with the start "A pl" and the end "sidebar".
        if (c.truncated && c.style.titleRules.truncation == Qt::ElideMiddle) {
            ASSERT_EQ(fitted.lines.size(), 1);
            EXPECT_TRUE(fitted.lines[0].startsWith(QStringLiteral("A pl")));
            EXPECT_TRUE(fitted.lines[0].endsWith(QStringLiteral("sidebar")));
        }
    }
}

// A click in the search field, then on a sidebar row (a browse row, a
// playlist's row): the click takes the keys from the field, so Space plays or
// pauses instead of typing a space into the search.
TEST_F(SidebarViewTest, AClickOnARowTakesTheKeysFromTheSearchFieldAndSpacePlaysOrPauses)
{
    // The temporary directory and its empty file are removed when the test ends.
    QTemporaryDir music;
    const QString path = music.filePath(QStringLiteral("a.flac"));
    QFile(path).open(QIODevice::WriteOnly); // the fake engine plays whatever file is there
    // A one-entry queue gives Space something to play.
    viewModel().setPlaylist({ queueEntry(path, QStringLiteral("a.flac")) });
    const std::optional<QUuid> mix = viewModel().createPlaylist(QStringLiteral("Mix"));
    ASSERT_TRUE(mix);
    QApplication::processEvents();
    QLineEdit* field = app().mainShell()->contentView()->toolbar()->searchField();
    QWindow* window = app().mainWindow()->windowHandle();

    // One browse row and the new playlist's row; row(*mix) may be null, hence the assert.
    for (SidebarRow* row : { &browseRow(SidebarItem::albums), playlists().row(*mix) }) {
        ASSERT_NE(row, nullptr);
        SCOPED_TRACE(row->title().toStdString());
        // The field is focused first, both as a widget and in the view model's flag.
        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_TRUE(field->hasFocus());
        ASSERT_TRUE(viewModel().isSearchFieldFocused());
        QTest::mouseClick(row, Qt::LeftButton);
        EXPECT_FALSE(field->hasFocus());
        EXPECT_FALSE(viewModel().isSearchFieldFocused());

        // The playing state is read before the key, so the check holds whether Space starts or
        // pauses.
        const bool playing = viewModel().isPlaying();
        // Sent to the window, so it reaches whatever holds focus after the row click.
        QTest::keyClick(window, Qt::Key_Space);
        EXPECT_NE(viewModel().isPlaying(), playing) << "Space plays or pauses";
        // Neither the field nor the view model's search text may gain a space.
        EXPECT_TRUE(field->text().isEmpty()) << "typed into the search: \"" << field->text().toStdString() << '"';
        EXPECT_TRUE(viewModel().searchText().isEmpty());
        QApplication::processEvents();
        // The picture is named after which row was clicked.
        app().mainWindow()->grab().save(artifactPath(QStringLiteral("app/sidebar-click-then-space-%1.png")
                                                         .arg(row == playlists().row(*mix) ? "playlist" : "browse")));
    }
}

} // namespace
} // namespace quillmere::test
