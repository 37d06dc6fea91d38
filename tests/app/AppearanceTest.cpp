// Appearance changes in the running application: a change of accent, corner
// style, background or (following the artwork) ambient colour shows at once
// on every surface of the open main window, as the screen holds it, and in
// the palette of the standard controls.

#include "AppFixture.h"

#include "library/ViewModelRecords.h"

#include "app/HelpShortcutList.h"
#include "app/HelpView.h"
#include "app/MainShellView.h"
#include "app/MaintenanceSheet.h"
#include "app/SidebarRow.h"
#include "app/SidebarSection.h"
#include "app/SidebarView.h"
#include "app/WindowTable.h"
#include "browser/AlbumGridView.h"
#include "browser/ArtistGridView.h"
#include "browser/EmptyLibraryView.h"
#include "browser/HeroPlaybackView.h"
#include "browser/ImportStatusView.h"
#include "browser/LibraryContentView.h"
#include "browser/LibraryMaintenanceView.h"
#include "browser/LibraryToolbar.h"
#include "browser/TrackColumns.h"
#include "browser/TrackListView.h"
#include "browser/TrackTableView.h"
#include "player/NowPlayingPanel.h"
#include "player/PlayerBar.h"
#include "player/PlayerSlider.h"
#include "theme/AppTheme.h"
#include "theme/CapsuleLabel.h"
#include "theme/SymbolButton.h"
#include "theme/ThemeTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>

#include <functional>

namespace quillmere {
namespace {

using test::AppFixture;

struct Surface {
    const char* name;
    QWidget* widget;
};

// Whether two pictures of one place differ by more than the rounding of a
// gradient painted in pieces or whole.
bool differs(const QImage& a, const QImage& b)
{
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (test::colorDistance(QColor(rowA[x]), QColor(rowB[x])) > 3)
                return true;
        }
    }
    return false;
}

class AppearanceTest : public AppFixture {
protected:
    void SetUp() override
    {
        showMain();
        app().mainWindow()->resize(1360, 860);
        QList<Track> tracks;
        for (int i = 1; i <= 6; ++i)
            tracks.append(test::taggedTrack(QStringLiteral("/music/a/%1.flac").arg(i), QStringLiteral("Song %1").arg(i),
                i <= 3 ? QStringLiteral("Miles Davis") : QStringLiteral("John Coltrane"),
                i <= 3 ? QStringLiteral("Kind of Blue") : QStringLiteral("Blue Train")));
        viewModel().setTracks(tracks);
        viewModel().setAlbums({ test::albumTile(QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis")),
            test::albumTile(QStringLiteral("Blue Train"), QStringLiteral("John Coltrane")) });
        viewModel().setSelectedAlbumID(viewModel().albums().at(0).id());
        QueueItem playing = test::queueEntry(QStringLiteral("/music/a/1.flac"), QStringLiteral("Song 1"),
            QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis"), true);
        viewModel().setPlaylist({ playing });
        viewModel().setProgress(0.5);
        viewModel().showStatus(QStringLiteral("Added 6 to playlist"), false);
        shell()->finishTransitions();
        waitForPaints();
    }

    MainShellView* shell() { return app().mainShell(); }
    QWidget* window() { return app().mainWindow(); }

    // The window as the screen shows it now.
    QImage onScreen() { return window()->screen()->grabWindow(window()->winId()).toImage(); }

    // The window as it paints from the theme as it is now.
    QImage painted() { return window()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QRect inWindow(QWidget* widget) { return QRect(widget->mapTo(window(), QPoint()), widget->size()); }

    // The surfaces whose screen pixels differ from what they paint now.
    QStringList staleSurfaces(const std::vector<Surface>& surfaces)
    {
        const QImage screen = onScreen().convertToFormat(QImage::Format_RGB32);
        const QImage now = painted();
        QStringList stale;
        for (const Surface& surface : surfaces) {
            const QRect rect = inWindow(surface.widget);
            if (differs(screen.copy(rect), now.copy(rect)))
                stale.append(QString::fromLatin1(surface.name));
        }
        return stale;
    }

    void waitForPaints()
    {
        for (int pass = 0; pass < 5; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    std::vector<Surface> libraryState()
    {
        LibraryContentView* content = shell()->contentView();
        viewModel().setShowMaintenance(false);
        viewModel().selectBrowseMode(LibraryMode::albums);
        waitForPaints();
        return { { "hero card", content->heroView() }, { "status banner", content->statusView() },
            { "album grid", content->albumGrid() }, { "track table", content->trackTable() },
            { "search box", content->toolbar()->searchField()->parentWidget() }, { "toolbar", content->toolbar() },
            { "player bar", shell()->playerBar() }, { "now-playing panel", shell()->nowPlayingPanel() } };
    }

    std::vector<Surface> artistsAndSheetState()
    {
        viewModel().selectBrowseMode(LibraryMode::artists);
        viewModel().setUnavailablePaths({ QStringLiteral("/music/a/6.flac") });
        viewModel().setShowMaintenance(true);
        shell()->finishTransitions();
        waitForPaints();
        return { { "tidy-up sheet", shell()->maintenanceSheet() },
            { "artist grid", shell()->contentView()->artistGrid() }, { "player bar", shell()->playerBar() },
            { "now-playing panel", shell()->nowPlayingPanel() } };
    }

    std::vector<Surface> emptyState()
    {
        viewModel().setShowMaintenance(false);
        viewModel().setTracks({});
        waitForPaints();
        return { { "empty library card", shell()->contentView()->emptyLibraryView() },
            { "player bar", shell()->playerBar() } };
    }
};

// The colour a tint at `opacity` was made of, read back from the tint as
// painted (`tinted`) over what lies beneath it (`beneath`).
QColor untinted(const QColor& tinted, const QColor& beneath, qreal opacity)
{
    const auto channel = [opacity](int over, int under) {
        return std::clamp(int(std::lround(under + (over - under) / opacity)), 0, 255);
    };
    return QColor(channel(tinted.red(), beneath.red()), channel(tinted.green(), beneath.green()),
        channel(tinted.blue(), beneath.blue()));
}

struct Change {
    const char* name;
    std::function<void(LibraryViewModel&)> apply;
};

const Change kChanges[] = {
    { "corners round", [](LibraryViewModel& vm) { vm.setThemeCornerStyle(CornerStyle::round); } },
    { "accent gold", [](LibraryViewModel& vm) { vm.setThemeAccentMode(SpectrumTintMode::gold); } },
    { "background pure black", [](LibraryViewModel& vm) { vm.setThemeBackgroundStyle(BackgroundStyle::oled); } },
    { "corners sharp", [](LibraryViewModel& vm) { vm.setThemeCornerStyle(CornerStyle::sharp); } },
    { "accent follows the artwork", [](LibraryViewModel& vm) { vm.setThemeAccentMode(SpectrumTintMode::ambient); } },
    { "the artwork's colour",
        [](LibraryViewModel& vm) {
            const QColor blue(40, 90, 230);
            vm.setAmbientColor(vm.ambientColor() == blue ? QColor(230, 180, 40) : blue);
        } },
    { "background dark", [](LibraryViewModel& vm) { vm.setThemeBackgroundStyle(BackgroundStyle::dark); } },
};

TEST_F(AppearanceTest, EveryChangeReachesEverySurfaceOnScreenAtOnce)
{
    viewModel().setAmbientColor(QColor(220, 60, 40));
    const std::pair<const char*, std::function<std::vector<Surface>()>> states[] = {
        { "library", [this] { return libraryState(); } },
        { "artists and tidy-up sheet", [this] { return artistsAndSheetState(); } },
        { "empty library", [this] { return emptyState(); } },
    };
    for (const auto& [stateName, state] : states) {
        SCOPED_TRACE(stateName);
        viewModel().setThemeCornerStyle(CornerStyle::standard);
        viewModel().setThemeAccentMode(SpectrumTintMode::mint);
        const std::vector<Surface> surfaces = state();
        ASSERT_TRUE(test::waitUntil([&] { return staleSurfaces(surfaces).isEmpty(); }))
            << staleSurfaces(surfaces).join(QStringLiteral(", ")).toStdString();
        for (const Change& change : kChanges) {
            SCOPED_TRACE(change.name);
            const QImage before = onScreen();
            change.apply(viewModel());
            shell()->finishTransitions();
            EXPECT_NE(painted(), before.convertToFormat(QImage::Format_RGB32)) << "the change shows";
            EXPECT_TRUE(test::waitUntil([&] { return staleSurfaces(surfaces).isEmpty(); }))
                << "still as before: " << staleSurfaces(surfaces).join(QStringLiteral(", ")).toStdString();
        }
    }
}

TEST_F(AppearanceTest, AccentFollowingTheArtworkRecoloursTheStandardControls)
{
    viewModel().setThemeAccentMode(SpectrumTintMode::ambient);
    viewModel().setAmbientColor(QColor(220, 60, 40));
    waitForPaints();
    PlayerSlider* progress = shell()->playerBar()->progressSlider();
    // A point of the progress fill, left of the thumb at the middle.
    const QPoint fill = progress->mapTo(window(), QPoint(progress->width() / 4, progress->height() / 2));
    const QColor warm = onScreen().pixelColor(fill);
    const QColor warmAccent = AppTheme::accent();

    viewModel().setAmbientColor(QColor(40, 90, 230));
    ASSERT_NE(AppTheme::accent(), warmAccent);
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), AppTheme::shownAccent())
        << "the palette of the slider fills and equalizer faders";
    EXPECT_TRUE(test::waitUntil([&] {
        const QColor now = onScreen().pixelColor(fill);
        return now.blue() > now.red() && now != warm;
    })) << "the progress fill on screen takes the new accent";
    onScreen().save(test::artifactPath(QStringLiteral("main/appearance-follow-artwork.png")));
}

// A custom accent as dark as the window: each mark drawn in the accent stands
// out by 3 : 1 from what lies beside it, in both languages. The equalizer's
// button while on, the hero's capsule (its text on its own tint), the playing
// row's bar, its play marker and its format, and the help window's keys; the
// sidebar's selection, a faint tint over the sidebar, is a tint of a colour
// that does.
TEST_F(AppearanceTest, ANearBlackAccentStandsOutWhereverItIsDrawn)
{
    constexpr double kLeast = 3.0;
    viewModel().setThemeAccentMode(SpectrumTintMode::custom);
    viewModel().setCustomThemeAccent(QColor(0x0F, 0x0F, 0x14));
    viewModel().setEqEnabled(true);
    windows().open(Scene::help);
    auto* help = static_cast<HelpView*>(windows().window(Scene::help)->content());
    LibraryContentView* content = shell()->contentView();
    TrackListView* tracks = content->trackTable()->listView();
    const auto beside = [](const char* what, const QColor& colour) {
        return std::string(what) + " beside " + colour.name().toStdString();
    };

    for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        const QString tag = language == AppLanguage::english ? QStringLiteral("en") : QStringLiteral("zh");
        SCOPED_TRACE(tag.toStdString());
        viewModel().setLanguageSetting(language);
        waitForPaints();
        const QImage top = painted();
        top.save(test::artifactPath(QStringLiteral("main/accent-near-black-%1.png").arg(tag)));

        // The equalizer's button: its symbol on the bar, beside the bar above it.
        const QRect equalizer = inWindow(shell()->playerBar()->equalizerButton());
        const QColor bar = test::logicalPixel(top, equalizer.topLeft() - QPoint(0, 3));
        EXPECT_GE(test::strongestContrast(top, equalizer, bar), kLeast) << beside("equalizer", bar);

        // The capsule's text on the capsule's fill, left of the text at mid height.
        const QRect capsule = inWindow(content->heroView()->capsule());
        const QColor chip = test::logicalPixel(top, QPoint(capsule.left() + 5, capsule.center().y()));
        EXPECT_GE(test::strongestContrast(top, capsule.adjusted(9, 4, -9, -4), chip), kLeast)
            << beside("capsule text", chip);

        // The selected row's fill, clear of its outline and its title, against an unselected row's.
        SidebarSection* browse = shell()->sidebar()->browseSection();
        const QRect library = inWindow(browse->row(SidebarItem::library));
        const QRect albums = inWindow(browse->row(SidebarItem::albums));
        const int x = library.left() + library.width() / 2;
        const QColor backdrop = test::logicalPixel(top, QPoint(x, albums.top() + 4));
        const QColor selection = untinted(test::logicalPixel(top, QPoint(x, library.top() + 4)), backdrop, 0.16);
        EXPECT_GE(test::contrastRatio(selection, backdrop), kLeast) << beside(qPrintable(selection.name()), backdrop);

        // The playing row: its bar at the left edge, its marker and its format on the row.
        content->scrollArea()->ensureWidgetVisible(tracks, 0, 40);
        waitForPaints();
        const QImage rows = painted();
        rows.save(test::artifactPath(QStringLiteral("main/accent-near-black-tracks-%1.png").arg(tag)));
        const QRect row = tracks->rowRect(0).translated(inWindow(tracks).topLeft());
        const TrackColumns::Cells cells = TrackColumns::cells(row, TrackColumns::kQualityCellWidth);
        const QColor background = test::logicalPixel(rows, QPoint(row.left() + 3, row.top() + 2));
        const QColor barColor = test::logicalPixel(rows, QPoint(row.left(), row.center().y()));
        EXPECT_GE(test::contrastRatio(barColor, background), kLeast) << beside(qPrintable(barColor.name()), background);
        const QRect marker(int(cells.title.left()), row.top(), 18, row.height());
        EXPECT_GE(test::strongestContrast(rows, marker, background), kLeast) << beside("marker", background);
        EXPECT_GE(test::strongestContrast(rows, cells.quality.toRect(), background), kLeast)
            << beside("format", background);
        content->scrollArea()->ensureVisible(0, 0);

        // The help window's key column on the window's background.
        HelpShortcutList* keys = help->shortcutList();
        const QImage list = test::renderWidget(*keys, AppTheme::windowBackground());
        list.save(test::artifactPath(QStringLiteral("main/accent-near-black-help-keys-%1.png").arg(tag)));
        EXPECT_GE(test::strongestContrast(list, QRect(0, 0, int(keys->keyColumnWidth()) + 12, keys->height()),
                      AppTheme::windowBackground()),
            kLeast)
            << beside("keys", AppTheme::windowBackground());
    }
}

} // namespace
} // namespace quillmere
