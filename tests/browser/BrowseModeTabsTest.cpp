// The browse-mode tabs: labels by language, the selected and hovered looks,
// and the hover hand-over between neighbouring tabs.

#include "BrowserTestSupport.h"

#include "browser/BrowseModeTabs.h"
#include "platform/PreferredLanguages.h"

#include <QTest>

namespace quillmere::test {
namespace {

// Drives a BrowseModeTabs widget over the fixture's view model. SetUp launches the model, builds
// the tabs at their size hint, shows them and settles the event loop, so the first layout and
// paint have run before any test reads geometry or pixels. Tests then change the model's language
// or mode, or send synthetic mouse-move and leave events, and read back tab text, tab rectangles,
// the hovered mode or rendered pixel colours. TearDown clears the preferred-language provider so a
// replacement set by one test does not carry into the next.
class BrowseModeTabsTest : public ViewModelFixture {
protected:
    void SetUp() override
    {
        launch();
        m_tabs = std::make_unique<BrowseModeTabs>(viewModel());
        m_tabs->resize(m_tabs->sizeHint());
        m_tabs->show();
        settle();
    }
    void TearDown() override { PreferredLanguages::setProvider({}); }

    BrowseModeTabs& tabs() { return *m_tabs; }

    // A point inside the tab's capsule, clear of its text.
    QPoint fillPoint(LibraryMode mode) const
    {
        const QRectF tab = m_tabs->tabRect(mode);
        // 8 px in from the tab's left edge at its vertical centre: inside the rounded fill but
        // left of the label, so the sampled pixel is fill colour and not glyph.
        return QPoint(int(tab.left() + 8), int(tab.center().y()));
    }

    // Renders afresh on each call, so the colour reflects the hover and selection state as of the
    // last event sent.
    QColor fillAt(LibraryMode mode) { return renderView(*m_tabs).pixelColor(fillPoint(mode)); }

    void moveTo(const QPointF& point)
    {
        // Neither button is held, so this is a plain hover move; the global position is mapped
        // from the widget so both coordinates name the same spot.
        QMouseEvent move(
            QEvent::MouseMove, point, m_tabs->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // Sent synchronously, so hoveredMode and the next render see the move without settling.
        QCoreApplication::sendEvent(m_tabs.get(), &move);
    }

private:
    std::unique_ptr<BrowseModeTabs> m_tabs;
};

TEST_F(BrowseModeTabsTest, LabelsInEachLanguageAndTabsSizedByTheirText)
{
    struct Case {
        AppLanguage setting;
        QStringList preferred;
        QStringList labels;
    } const cases[] = {
        { AppLanguage::english, {}, { QStringLiteral("Albums"), QStringLiteral("Tracks"), QStringLiteral("Artists") } },
        { AppLanguage::simplifiedChinese, {},
            { QStringLiteral("专辑"), QStringLiteral("歌曲"), QStringLiteral("艺人") } },
        { AppLanguage::system, { QStringLiteral("zh-CN") },
            { QStringLiteral("专辑"), QStringLiteral("歌曲"), QStringLiteral("艺人") } },
        { AppLanguage::system, { QStringLiteral("de-DE") },
            { QStringLiteral("Albums"), QStringLiteral("Tracks"), QStringLiteral("Artists") } },
    };
    for (const Case& c : cases) {
        // Copied into the lambda by value so the provider stays valid after this loop iteration
        // ends, until TearDown clears it.
        const QStringList preferred = c.preferred;
        PreferredLanguages::setProvider([preferred] { return preferred; });
        // Set after the provider so the system setting resolves against this case's list; the
        // de-DE case shows an unmatched preference falls back to English.
        viewModel().setLanguageSetting(c.setting);
        QStringList labels;
        // Labels are gathered in allCases order and compared in that order with the case's three
        // labels.
        for (LibraryMode mode : allCases<LibraryMode>())
            labels.append(tabs().tabText(mode));
        EXPECT_EQ(labels, c.labels);
    }
    viewModel().setLanguageSetting(AppLanguage::english);
    // Each tab is as wide as its label: they do not share the width equally.
    EXPECT_NE(tabs().tabRect(LibraryMode::songs).width(), tabs().tabRect(LibraryMode::albums).width());
    // Tabs sit side by side with a 2 px gap: the songs tab starts two pixels past the right edge
    // of the albums tab.
    EXPECT_EQ(tabs().tabRect(LibraryMode::songs).left(), tabs().tabRect(LibraryMode::albums).right() + 2);
    keepBrowserImage(renderView(tabs()), QStringLiteral("tabs-en"));
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    // The Chinese labels change the widths, so the size hint is applied again before the picture
    // is kept.
    tabs().resize(tabs().sizeHint());
    keepBrowserImage(renderView(tabs()), QStringLiteral("tabs-zh"));
}

TEST_F(BrowseModeTabsTest, SelectedTabFollowsTheModeAndKeepsItsFillWhenHovered)
{
    const QColor selected = over(AppTheme::controlBackground(), AppTheme::accent(), 0.22);
    const QColor hovered = over(AppTheme::controlBackground(), Qt::white, 0.06);
    const QColor plain = AppTheme::controlBackground();

    viewModel().setMode(LibraryMode::songs);
    EXPECT_LE(colorDistance(fillAt(LibraryMode::songs), selected), 3);
    EXPECT_LE(colorDistance(fillAt(LibraryMode::albums), plain), 3);

    moveTo(fillPoint(LibraryMode::albums));
    EXPECT_LE(colorDistance(fillAt(LibraryMode::albums), hovered), 3);
    moveTo(fillPoint(LibraryMode::songs));
    EXPECT_LE(colorDistance(fillAt(LibraryMode::songs), selected), 3) << "the hover fill never replaces the selection";
    EXPECT_LE(colorDistance(fillAt(LibraryMode::albums), plain), 3);
}

TEST_F(BrowseModeTabsTest, HoverPassesStraightToTheNeighbourAndEndsOnLeaving)
{
    EXPECT_EQ(tabs().hoveredMode(), std::nullopt);
    moveTo(tabs().tabRect(LibraryMode::albums).center());
    EXPECT_EQ(tabs().hoveredMode(), LibraryMode::albums);
    moveTo(tabs().tabRect(LibraryMode::songs).center());
    EXPECT_EQ(tabs().hoveredMode(), LibraryMode::songs);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&tabs(), &leave);
    EXPECT_EQ(tabs().hoveredMode(), std::nullopt);
}

} // namespace
} // namespace quillmere::test
