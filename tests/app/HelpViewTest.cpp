// The help window: its sections and texts in both languages, the key column
// taken from the keys bound here, the shortcut panel's rows and hairlines,
// scrolling, the theme's radii and accent, and pictures of the page.

#include "AppFixture.h"

#include "app/HelpSection.h"
#include "app/HelpShortcutList.h"
#include "app/HelpView.h"
#include "app/WindowTable.h"
#include "platform/PreferredLanguages.h"
#include "theme/AppTheme.h"
#include "theme/ThemeTestSupport.h"

#include <QScrollArea>
#include <QScrollBar>

namespace quillmere::test {
namespace {

// Each test starts with the help window open; reads go through help(), which returns whatever the
// window holds at that moment.
class HelpViewTest : public AppFixture {
protected:
    void SetUp() override
    {
        windows().open(Scene::help);
        // Waiting for exposure lets the window lay out and paint once before any test reads sizes,
        // rows or pixels.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows().window(Scene::help)));
    }
    // A test may install a preferred-languages provider; clearing it here keeps it from deciding
    // the language of later tests.
    void TearDown() override { PreferredLanguages::setProvider({}); }

    // The cast is unchecked: it relies on the help scene's content being a HelpView.
    HelpView& help() { return *static_cast<HelpView*>(windows().window(Scene::help)->content()); }

    // With keys true, the shortcut panel's key texts in row order; with false, its labels. Rows
    // are read afresh on each call, so after a language change it returns the new texts.
    QStringList rowsOf(bool keys)
    {
        QStringList texts;
        for (const HelpShortcutList::Row& row : help().shortcutList()->rows())
            texts.append(keys ? row.keys : row.label);
        return texts;
    }

    // The window as shown, and the whole page as it would be without scrolling.
    void keep(const QString& name)
    {
        // A new language's heights reach the scroll area a few posted layout requests later.
        for (int round = 0; round < 3; ++round)
            QApplication::processEvents();
        // For example, keep("help-en") saves app/help-en.png and app/help-en-page.png.
        const QString base = QStringLiteral("app/") + name;
        windows().window(Scene::help)->grab().save(artifactPath(base + QStringLiteral(".png")));
        // The scroll area's inner page, rendered at its full size, shows the rows that are
        // scrolled out of view in the window.
        QWidget* page = help().scrollArea()->widget();
        QImage whole(page->size(), QImage::Format_ARGB32_Premultiplied);
        // The render draws children but not the page's own background, so the background is filled
        // first to give unpainted pixels the window's colour.
        whole.fill(AppTheme::windowBackground());
        page->render(&whole, QPoint(), QRegion(), QWidget::DrawChildren);
        whole.save(artifactPath(base + QStringLiteral("-page.png")));
    }
};

TEST_F(HelpViewTest, KeysAreTheOnesBoundHereAndStayInEveryLanguage)
{
    // The order matters: the comparison is of whole lists, row by row.
    const QStringList keys = {
        QStringLiteral("Space"),
        QStringLiteral("Ctrl+←  /  Ctrl+→"),
        QStringLiteral("Ctrl+↑  /  Ctrl+↓"),
        QStringLiteral("Ctrl+Shift+S"),
        QStringLiteral("Ctrl+Shift+R"),
        QStringLiteral("Ctrl+O"),
        QStringLiteral("Ctrl+I"),
        QStringLiteral("Ctrl+F"),
        QStringLiteral("Ctrl+Alt+N"),
        QStringLiteral("Ctrl+Alt+M"),
        QStringLiteral("Ctrl+Alt+F"),
        QStringLiteral("Esc"),
        QStringLiteral("Ctrl+,"),
    };
    EXPECT_EQ(rowsOf(true), keys);
    EXPECT_EQ(rowsOf(false),
        QStringList({ QStringLiteral("Play/Pause"), QStringLiteral("Previous / next track"), QStringLiteral("Volume"),
            QStringLiteral("Shuffle"), QStringLiteral("Repeat"), QStringLiteral("Add to Library..."),
            QStringLiteral("Import Music Folder"), QStringLiteral("Find"), QStringLiteral("Toggle Now Playing Panel"),
            QStringLiteral("Mini Player"), QStringLiteral("Full-Screen Player"), QStringLiteral("Back to Main Window"),
            QStringLiteral("Settings") }));
    // The keys column fits the longest keys text.
    EXPECT_GE(help().shortcutList()->keyColumnWidth(), 110);
    keep(QStringLiteral("help-en"));

    // Switching to Chinese rebuilds the labels but must leave every key text as it was.
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    EXPECT_EQ(rowsOf(true), keys);
    // The arrows' row names both of its keys' actions.
    EXPECT_EQ(rowsOf(false)[1], QStringLiteral("上一首 / 下一首"));
    // The expected label comes from the same localisation table the view reads, not from a
    // literal.
    EXPECT_EQ(rowsOf(false)[2], L10n::text(L10nKey::volumeLabel, ResolvedLanguage::simplifiedChinese));
    // The version and the window title stay the same whatever the language.
    EXPECT_EQ(help().versionText(), QStringLiteral("v1.0.0 (22)"));
    EXPECT_EQ(windows().window(Scene::help)->windowTitle(), QStringLiteral("Quillmere Help"));
    keep(QStringLiteral("help-zh"));
}

TEST_F(HelpViewTest, SectionsAndTitlesFollowTheLanguageInForce)
{
    // The setting wins over the preferred list unless it is system; then the first preferred
    // language decides. zh-TW resolves to simplified Chinese, while en-GB before zh-CN gives
    // English.
    struct Case {
        AppLanguage setting;
        QStringList preferred;
        ResolvedLanguage shown;
    } const cases[] = {
        { AppLanguage::english, { QStringLiteral("zh-CN") }, ResolvedLanguage::english },
        { AppLanguage::simplifiedChinese, {}, ResolvedLanguage::simplifiedChinese },
        { AppLanguage::system, { QStringLiteral("zh-TW") }, ResolvedLanguage::simplifiedChinese },
        { AppLanguage::system, { QStringLiteral("en-GB"), QStringLiteral("zh-CN") }, ResolvedLanguage::english },
    };
    // Title and body keys in the order the page shows its sections.
    const std::pair<L10nKey, L10nKey> sections[] = {
        { L10nKey::helpImportTitle, L10nKey::helpImportBody },
        { L10nKey::helpPlaybackTitle, L10nKey::helpPlaybackBody },
        { L10nKey::helpModesTitle, L10nKey::helpModesBody },
        { L10nKey::helpCloudTitle, L10nKey::helpCloudBody },
        { L10nKey::helpMaintenanceTitle, L10nKey::helpMaintenanceBody },
    };
    for (const Case& c : cases) {
        // The provider returns its own copy of the list; TearDown removes it.
        const QStringList preferred = c.preferred;
        PreferredLanguages::setProvider([preferred] { return preferred; });
        viewModel().setLanguageSetting(c.setting);
        EXPECT_EQ(help().title(), L10n::text(L10nKey::helpTitle, c.shown));
        EXPECT_EQ(help().shortcutsTitle(), L10n::text(L10nKey::helpShortcutsTitle, c.shown));
        // Stops here if the count is wrong, before the loop indexes past the sections.
        ASSERT_EQ(help().sections().size(), 5);
        for (qsizetype i = 0; i < 5; ++i) {
            EXPECT_EQ(help().sections()[i]->title(), L10n::text(sections[i].first, c.shown));
            EXPECT_EQ(help().sections()[i]->text(), L10n::text(sections[i].second, c.shown));
        }
    }
    // The wand's text promises no download that cannot start here, in either language.
    EXPECT_EQ(L10n::text(L10nKey::helpMaintenanceBody, ResolvedLanguage::english),
        QStringLiteral("The wand button in the toolbar resolves greyed-out tracks: remove missing ones and clean up "
                       "duplicates. Cloud drive files play once the cloud drive has put them on this computer."));
    EXPECT_EQ(L10n::text(L10nKey::helpMaintenanceBody, ResolvedLanguage::simplifiedChinese),
        QStringLiteral(
            "工具栏的魔法棒按钮处理灰色曲目：移除丢失文件、清理重复项。云盘文件在云盘把它们下载到本机后即可播放。"));
    // Icon names in the same section order.
    const QStringList icons = { QStringLiteral("folder.badge.plus"), QStringLiteral("play.circle.fill"),
        QStringLiteral("macwindow.on.rectangle"), QStringLiteral("icloud.and.arrow.down"),
        QStringLiteral("wand.and.sparkles") };
    for (qsizetype i = 0; i < 5; ++i)
        EXPECT_EQ(help().sections()[i]->icon(), icons[i]);
    // The modes and maintenance sections carry fixed tints rather than the accent.
    EXPECT_EQ(help().sections()[2]->tint(), ThemeColor(AppTheme::gold()));
    EXPECT_EQ(help().sections()[4]->tint(), ThemeColor(AppTheme::warmAccent()));
}

TEST_F(HelpViewTest, ThePageScrollsAndEveryBodyLineIsShown)
{
    // Lets pending layout requests finish before sizes are read.
    QApplication::processEvents();
    EXPECT_EQ(windows().window(Scene::help)->size(), HelpView::kSize);
    QScrollBar* bar = help().scrollArea()->verticalScrollBar();
    // A page taller than 560 px and a positive maximum mean the page overflows the window and
    // scrolls vertically; a horizontal maximum of 0 means it never scrolls sideways.
    EXPECT_GT(help().scrollArea()->widget()->height(), 560);
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(help().scrollArea()->horizontalScrollBar()->maximum(), 0);

    // 13 rows, a hairline under each but the last, indented 12 px.
    HelpShortcutList& list = *help().shortcutList();
    ASSERT_EQ(list.rows().size(), 13);
    const QList<QRectF> dividers = list.dividerRects();
    ASSERT_EQ(dividers.size(), 12);
    // Rows count from 0, so row 11 is the twelfth row, the last with a hairline beneath it.
    EXPECT_EQ(dividers.last().top(), list.rowRect(11).bottom());
    EXPECT_EQ(dividers.first().left(), 12);
    // The list ends at the bottom of the thirteenth row, leaving no space after it; int()
    // truncates that bottom.
    EXPECT_EQ(list.height(), int(list.rowRect(12).bottom()));

    // Long bodies wrap and the section grows to hold every line.
    for (HelpSection* section : help().sections()) {
        EXPECT_GE(section->textLineCount(), 2) << section->title().toStdString();
        // A height equal to heightForWidth at the current width means the section was sized to
        // hold its wrapped text.
        EXPECT_EQ(section->height(), section->heightForWidth(section->width()));
    }
}

TEST_F(HelpViewTest, CornerStyleAndAccentReachTheBadgesAndThePanel)
{
    HelpSection& first = *help().sections()[0];
    // The third section is the gold-tinted one.
    HelpSection& modes = *help().sections()[2];
    // Just inside a badge's corner: under the small radius, outside the large one.
    const auto corner = [](HelpSection& section) {
        const QImage image = renderWidget(section, AppTheme::windowBackground());
        // Pixel (1, 1) falls inside the badge under the sharp style and outside it under the round
        // one.
        return pixelAt(image, 1, 1);
    };
    const auto fill = [](HelpSection& section) {
        const QImage image = renderWidget(section, AppTheme::windowBackground());
        // Pixel (4, 15) lies inside the badge's fill under either corner style.
        return pixelAt(image, 4, 15);
    };
    viewModel().setThemeCornerStyle(CornerStyle::sharp);
    // Sharp: the corner pixel is the badge's colour, more than 4 away from the background.
    EXPECT_GT(colorDistance(corner(first), AppTheme::windowBackground()), 4);
    viewModel().setThemeCornerStyle(CornerStyle::round);
    // Round: the background shows through, within a distance of 1.
    EXPECT_LE(colorDistance(corner(first), AppTheme::windowBackground()), 1);

    viewModel().setThemeAccentMode(SpectrumTintMode::mint);
    const QColor mintFill = fill(first);
    // Taken under mint so it can be compared after the accent changes.
    const QColor goldFill = fill(modes);
    // The fill is the accent at 12% over the window background, within a distance of 2.
    EXPECT_LE(colorDistance(mintFill, over(AppTheme::windowBackground(), AppTheme::defaultAccent(), 0.12)), 2);
    viewModel().setThemeAccentMode(SpectrumTintMode::sunset);
    EXPECT_LE(colorDistance(fill(first), over(AppTheme::windowBackground(), AppTheme::warmAccent(), 0.12)), 2);
    EXPECT_EQ(fill(modes), goldFill) << "the gold section keeps its own tint";
}

} // namespace
} // namespace quillmere::test
