#include "theme/AppTheme.h"

#include "model/ArtworkColor.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// QColor keeps 16-bit components.
constexpr double kComponentTolerance = 1.0 / 65535.0;

void expectSrgb(const QColor& color, double red, double green, double blue, double alpha, const char* name)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(color.spec(), QColor::Rgb);
    EXPECT_NEAR(color.redF(), red, kComponentTolerance);
    EXPECT_NEAR(color.greenF(), green, kComponentTolerance);
    EXPECT_NEAR(color.blueF(), blue, kComponentTolerance);
    EXPECT_NEAR(color.alphaF(), alpha, kComponentTolerance);
}

QRgb composite(const QColor& below, const QColor& above)
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(below);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 1, 1), above);
    painter.end();
    return image.pixel(0, 0);
}

TEST(AppThemeTest, HoldsTheFixedPalette)
{
    struct Case {
        const char* name;
        const QColor& color;
        double red, green, blue, alpha;
    };
    const Case cases[] = {
        { "sidebarBackground", AppTheme::sidebarBackground(), 0.07, 0.075, 0.082, 1 },
        { "panel", AppTheme::panel(), 0.105, 0.112, 0.12, 1 },
        { "panelRaised", AppTheme::panelRaised(), 0.145, 0.154, 0.166, 1 },
        { "controlBackground", AppTheme::controlBackground(), 0.08, 0.086, 0.094, 1 },
        { "primaryText", AppTheme::primaryText(), 0.985, 0.982, 0.96, 1 },
        { "secondaryText", AppTheme::secondaryText(), 0.79, 0.8, 0.78, 1 },
        { "tertiaryText", AppTheme::tertiaryText(), 0.62, 0.64, 0.63, 1 },
        { "warmAccent", AppTheme::warmAccent(), 1.0, 0.52, 0.4, 1 },
        { "gold", AppTheme::gold(), 1.0, 0.78, 0.3, 1 },
        { "defaultAccent", AppTheme::defaultAccent(), 0.42, 0.92, 0.78, 1 },
        { "defaultWindowBackground", AppTheme::defaultWindowBackground(), 0.045, 0.048, 0.052, 1 },
        { "line", AppTheme::line(), 1, 1, 1, 0.16 },
    };
    for (const Case& c : cases)
        expectSrgb(c.color, c.red, c.green, c.blue, c.alpha, c.name);
}

TEST(AppThemeTest, StartsWithTheDefaultTheme)
{
    EXPECT_EQ(AppTheme::accent(), AppTheme::defaultAccent());
    EXPECT_EQ(AppTheme::windowBackground(), AppTheme::defaultWindowBackground());
    EXPECT_EQ(AppTheme::radiusLarge(), 12);
    EXPECT_EQ(AppTheme::radiusMedium(), 9);
    EXPECT_EQ(AppTheme::radiusSmall(), 7);
}

TEST(AppThemeTest, VariablePartTakesNewValuesWhileConstantsStay)
{
    AppTheme::setAccent(AppTheme::gold());
    AppTheme::setRadiusLarge(18);
    AppTheme::setRadiusMedium(14);
    AppTheme::setRadiusSmall(11);
    AppTheme::setWindowBackground(Qt::black);

    EXPECT_EQ(AppTheme::accent(), AppTheme::gold());
    EXPECT_EQ(AppTheme::windowBackground(), QColor(Qt::black));
    EXPECT_EQ(AppTheme::radiusLarge(), 18);
    EXPECT_EQ(AppTheme::radiusMedium(), 14);
    EXPECT_EQ(AppTheme::radiusSmall(), 11);
    // The constants the variable part started from are not aliases of it.
    expectSrgb(AppTheme::defaultAccent(), 0.42, 0.92, 0.78, 1, "defaultAccent");
    expectSrgb(AppTheme::defaultWindowBackground(), 0.045, 0.048, 0.052, 1, "defaultWindowBackground");

    AppTheme::setAccent(AppTheme::defaultAccent());
    AppTheme::setWindowBackground(AppTheme::defaultWindowBackground());
    AppTheme::setRadiusLarge(12);
    AppTheme::setRadiusMedium(9);
    AppTheme::setRadiusSmall(7);
    EXPECT_EQ(AppTheme::accent(), AppTheme::defaultAccent());
    EXPECT_EQ(AppTheme::windowBackground(), AppTheme::defaultWindowBackground());
}

TEST(AppThemeTest, LineLightensWhatLiesBeneath)
{
    // Over black: a dark grey of 16 % white.
    const QRgb overBlack = composite(Qt::black, AppTheme::line());
    EXPECT_NEAR(qRed(overBlack), 41, 1);
    EXPECT_EQ(qRed(overBlack), qGreen(overBlack));
    EXPECT_EQ(qRed(overBlack), qBlue(overBlack));

    // Over the panel: a border clearly lighter than the panel itself.
    const QRgb overPanel = composite(AppTheme::panel(), AppTheme::line());
    const QColor panel = AppTheme::panel();
    EXPECT_NEAR(qRed(overPanel), panel.red() + 0.16 * (255 - panel.red()), 1);
    EXPECT_GT(qRed(overPanel), panel.red() + 30);
}

// A fill nearly as dark as the window (a custom accent such as #0F0F14) is
// lifted to the least lighter shade of its hue that stands out from the
// lightest dark surface by 3 : 1; every fill that shows on the window stays as
// it is, the deepest vivid artwork colour and a dim red among them. What is
// drawn on a fill is black, and white only on a fill that stays too dark for it.
TEST(AppThemeTest, AFillTooDarkForTheWindowIsLiftedToAShadeOfItsHueThatShows)
{
    ASSERT_DOUBLE_EQ(AppTheme::contrastRatio(Qt::black, Qt::white), 21.0);
    ASSERT_DOUBLE_EQ(AppTheme::contrastRatio(AppTheme::panel(), AppTheme::panel()), 1.0);
    struct Case {
        const char* name;
        QColor fill;
        bool lifted;
        QColor content;
    } const cases[] = {
        { "mint", AppTheme::defaultAccent(), false, Qt::black },
        { "gold", AppTheme::gold(), false, Qt::black },
        { "sunset", AppTheme::warmAccent(), false, Qt::black },
        { "white", Qt::white, false, Qt::black },
        { "deepest vivid blue", ArtworkColor::vivid(QColor(0, 0, 255)), false, Qt::black },
        { "dim red", QColor(128, 0, 0), false, Qt::white },
        { "near black", QColor(0x0F, 0x0F, 0x14), true, Qt::black },
        { "black", Qt::black, true, Qt::black },
        { "navy", QColor(0, 0, 128), true, Qt::black },
        { "near black, half opaque", QColor(0x0F, 0x0F, 0x14, 128), true, Qt::black },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor shown = AppTheme::shownOnDark(c.fill);
        EXPECT_EQ(shown.alpha(), c.fill.alpha());
        QColor opaque = shown;
        opaque.setAlpha(255);
        if (!c.lifted) {
            EXPECT_EQ(shown, c.fill);
        } else {
            const double contrast = AppTheme::contrastRatio(opaque, AppTheme::panelRaised());
            EXPECT_GE(contrast, 3.0);
            EXPECT_LT(contrast, 3.05) << "no lighter than it needs to be";
            EXPECT_NEAR(shown.toHsl().hslHue(), c.fill.toHsl().hslHue(), 1);
        }
        EXPECT_EQ(AppTheme::contentOn(opaque), c.content);
    }
}

} // namespace
} // namespace quillmere
