#include "theme/AppTheme.h"
#include "theme/ThemeColor.h"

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

// A colour of a case table: an accent, or a surface an accent lies on, dark or light.
struct Swatch {
    const char* name;
    QColor color;
    bool dark;
};

// The surfaces of the windows an accent lies on, and light ones to show the other way.
const Swatch kSurfaces[] = {
    { "dark and ambient background", AppTheme::defaultWindowBackground(), true },
    { "black background", QColor(Qt::black), true },
    { "sidebar", AppTheme::sidebarBackground(), true },
    { "control", AppTheme::controlBackground(), true },
    { "panel", AppTheme::panel(), true },
    { "raised panel", AppTheme::panelRaised(), true },
    { "white", QColor(Qt::white), false },
    { "primary text", AppTheme::primaryText(), false },
};

// An accent drawn on a surface keeps 3 : 1 against it. Dark accents are
// lifted toward white on each dark surface (the window background of the dark
// and ambient styles, the black one, the sidebar, controls and panels), light
// ones toward black on the light surfaces (white, the primary text); each to
// the least shade of its own hue that shows, and every accent that shows
// already is returned as the very same colour.
TEST(AppThemeTest, AnAccentIsShownOnASurfaceByThreeToOneAndKeptWhereItAlreadyIs)
{
    ASSERT_DOUBLE_EQ(AppTheme::contrastRatio(Qt::black, Qt::white), 21.0);
    ASSERT_DOUBLE_EQ(AppTheme::contrastRatio(AppTheme::panel(), AppTheme::panel()), 1.0);
    ASSERT_NEAR(AppTheme::contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
    const Swatch accents[] = {
        { "#000000", QColor(0x00, 0x00, 0x00), true },
        { "#0F0F14", QColor(0x0F, 0x0F, 0x14), true },
        { "#1A1A1A", QColor(0x1A, 0x1A, 0x1A), true },
        { "#383838", QColor(0x38, 0x38, 0x38), true },
        { "#2B3A5A", QColor(0x2B, 0x3A, 0x5A), true },
        { "#FFFFFF", QColor(0xFF, 0xFF, 0xFF), false },
        { "#FFFF00", QColor(0xFF, 0xFF, 0x00), false },
    };
    for (const Swatch& accent : accents) {
        for (const Swatch& surface : kSurfaces) {
            SCOPED_TRACE(std::string(accent.name) + " on " + surface.name);
            const QColor shown = AppTheme::shownOn(accent.color, surface.color);
            const double contrast = AppTheme::contrastRatio(shown, surface.color);
            EXPECT_GE(contrast, 3.0) << shown.name().toStdString();
            if (accent.dark != surface.dark) {
                EXPECT_EQ(shown, accent.color) << shown.name().toStdString();
                continue;
            }
            EXPECT_LT(AppTheme::contrastRatio(accent.color, surface.color), 3.0) << "a case that needs the lift";
            EXPECT_LT(contrast, 3.1) << "no further than it needs to go: " << shown.name().toStdString();
            if (surface.dark)
                EXPECT_GT(shown.lightnessF(), surface.color.lightnessF()) << shown.name().toStdString();
            else
                EXPECT_LT(shown.lightnessF(), surface.color.lightnessF()) << shown.name().toStdString();
            if (accent.color.hslHue() >= 0) {
                EXPECT_NEAR(shown.hslHue(), accent.color.hslHue(), 2) << shown.name().toStdString();
                EXPECT_NEAR(shown.hslSaturationF(), accent.color.hslSaturationF(), 0.05) << shown.name().toStdString();
            } else {
                EXPECT_EQ(shown.red(), shown.green()) << "a grey stays grey";
                EXPECT_EQ(shown.green(), shown.blue()) << "a grey stays grey";
            }
        }
    }
}

// The accent the views draw: the user's own colour wherever it shows on every
// dark surface and on its own faint tint (the named accents, a vivid artwork
// colour that is light enough), else one lifted shade of it that does,
// whatever the background style; a half opaque accent keeps its opacity. What
// is drawn on a fill of it is black, and white only on a fill too dark for black.
TEST(AppThemeTest, TheAccentTheViewsDrawShowsOnEveryDarkSurface)
{
    const std::pair<const char*, QColor> kept[] = {
        { "mint", AppTheme::defaultAccent() },
        { "gold", AppTheme::gold() },
        { "sunset", AppTheme::warmAccent() },
        { "vivid orange", ArtworkColor::vivid(QColor(255, 128, 0)) },
        { "white", QColor(Qt::white) },
    };
    const std::pair<const char*, QColor> lifted[] = {
        { "near black", QColor(0x0F, 0x0F, 0x14) },
        { "deepest vivid blue", ArtworkColor::vivid(QColor(0, 0, 255)) },
        { "near black, half opaque", QColor(0x0F, 0x0F, 0x14, 128) },
    };
    const auto check = [](const char* name, const QColor& accent, bool keeps) {
        SCOPED_TRACE(name);
        AppTheme::setAccent(accent);
        const QColor shown = AppTheme::shownAccent();
        EXPECT_EQ(shown.alpha(), accent.alpha());
        if (keeps)
            EXPECT_EQ(shown, accent);
        else
            EXPECT_NE(shown.rgb(), accent.rgb());
        for (const Swatch& surface : kSurfaces) {
            if (surface.dark) {
                EXPECT_GE(AppTheme::contrastRatio(shown, surface.color), 3.0) << surface.name;
            }
        }
        // Its text on its own faint tint, as a capsule's over the lightest panel.
        const QColor tinted = QColor(composite(AppTheme::panelRaised(), withOpacity(shown, 0.14)));
        EXPECT_GE(AppTheme::contrastRatio(shown, tinted), 3.0) << "on " << tinted.name().toStdString();
        EXPECT_EQ(AppTheme::contentOn(shown), QColor(Qt::black));
    };
    for (const QColor& background : { AppTheme::defaultWindowBackground(), QColor(Qt::black) }) {
        SCOPED_TRACE(background.name().toStdString());
        AppTheme::setWindowBackground(background);
        for (const auto& [name, accent] : kept)
            check(name, accent, true);
        for (const auto& [name, accent] : lifted)
            check(name, accent, false);
    }
    AppTheme::setAccent(AppTheme::defaultAccent());
    AppTheme::setWindowBackground(AppTheme::defaultWindowBackground());
    EXPECT_EQ(AppTheme::contentOn(QColor(128, 0, 0)), QColor(Qt::white)) << "a dim red fill";
}

} // namespace
} // namespace quillmere
