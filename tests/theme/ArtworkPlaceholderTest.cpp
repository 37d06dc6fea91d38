#include "theme/ArtworkPlaceholder.h"

#include "ThemeTestSupport.h"
#include "theme/AppTheme.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using test::colorDistance;
using test::pixelAt;
using test::renderWidget;

const QColor kWindow(255, 0, 255);

TEST(ArtworkPlaceholderTest, GradientRunsFromRaisedPanelToPanelUnderANote)
{
    ArtworkPlaceholder placeholder(CornerRadius::medium());
    placeholder.resize(120, 120);
    const QImage image = renderWidget(placeholder, kWindow);
    test::keepImage(image, QStringLiteral("placeholder"));

    // Near the ends of the diagonal: the two panel colours.
    EXPECT_LE(colorDistance(pixelAt(image, 8, 8), AppTheme::panelRaised()), 2);
    EXPECT_LE(colorDistance(pixelAt(image, 111, 111), AppTheme::panel()), 2);
    // The note in the tertiary text colour at the centre.
    int note = 0;
    for (int y = 40; y < 80; ++y) {
        for (int x = 40; x < 80; ++x)
            note += colorDistance(pixelAt(image, x, y), AppTheme::tertiaryText()) < 12 ? 1 : 0;
    }
    EXPECT_GT(note, 40);
    // Clipped to the rounded corner, bordered with white at 0.16.
    EXPECT_LE(colorDistance(pixelAt(image, 0, 0), kWindow), 1);
    EXPECT_LE(colorDistance(pixelAt(image, 60, 0), test::over(pixelAt(image, 60, 2), Qt::white, 0.16)), 3);
}

TEST(ArtworkPlaceholderTest, ZeroRadiusGivesASquareTileWithItsBorder)
{
    ArtworkPlaceholder placeholder(0);
    placeholder.resize(44, 44);
    const QImage image = renderWidget(placeholder, kWindow);
    EXPECT_LE(colorDistance(pixelAt(image, 0, 0), test::over(AppTheme::panelRaised(), Qt::white, 0.16)), 3);
    EXPECT_LE(colorDistance(pixelAt(image, 43, 43), test::over(AppTheme::panel(), Qt::white, 0.16)), 3);
}

} // namespace
} // namespace quillmere
