/*
 * Checks FittedLabel's sizing and painting. The natural size comes from the font's metrics. The
 * label may shrink to zero width and then reports itself truncated. With a two-line rule, its
 * height follows the width it is offered. The second test paints the label in the theme accent and
 * counts matching pixels before and after AppTheme::setAccent, which shows the colour is looked up
 * from the theme at each paint.
 */
#include "theme/FittedLabel.h"

#include "ThemeTestSupport.h"
#include "theme/AppTheme.h"
#include "theme/ThemeFonts.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(FittedLabelTest, NaturalSizeAndTruncationFollowTheRules)
{
    const QFont font = ThemeFonts::font(15, FontWeight::bold);
    FittedLabel label(QStringLiteral("Everything Everywhere All at Once"), font, AppTheme::primaryText());
    // The natural width is the reference for the resizes below: exactly that width leaves the text
    // whole, and half of it must truncate.
    const int natural = label.sizeHint().width();
    EXPECT_EQ(label.sizeHint().height(), qCeil(QFontMetricsF(font).height()));
    EXPECT_EQ(label.minimumSizeHint().width(), 0);

    label.resize(natural, label.sizeHint().height());
    EXPECT_FALSE(label.isTruncated());
    label.resize(natural / 2, label.sizeHint().height());
    EXPECT_TRUE(label.isTruncated());

    // Two lines allowed: the height follows the width offered.
    label.setRules({ .maxLines = 2, .truncation = Qt::ElideMiddle });
    EXPECT_TRUE(label.hasHeightForWidth());
    // With ten pixels to spare, one line of font height is enough.
    EXPECT_EQ(label.heightForWidth(natural + 10), qCeil(QFontMetricsF(font).height()));
    // At two thirds of the natural width the text wraps, so the height is two lines, rounded up as
    // a whole.
    EXPECT_EQ(label.heightForWidth(natural * 2 / 3), qCeil(2 * QFontMetricsF(font).height()));
    // At a quarter of the width the text would need more lines, but the height stays capped at
    // maxLines, which is 2.
    EXPECT_EQ(label.heightForWidth(natural / 4), qCeil(2 * QFontMetricsF(font).height()));
}

TEST(FittedLabelTest, AccentTextFollowsTheThemeAtTheNextPaint)
{
    FittedLabel label(QStringLiteral("1959 - FLAC"), ThemeFonts::font(20, FontWeight::black), ThemeColor::accent());
    label.resize(label.sizeHint());
    // Counts pixels within distance 8 of the given colour, painted over black so that the
    // background never matches.
    auto accentPixels = [&label](const QColor& accent) {
        const QImage image = test::renderWidget(label, Qt::black);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += test::colorDistance(test::pixelAt(image, x, y), accent) < 8 ? 1 : 0;
        }
        return count;
    };
    EXPECT_GT(accentPixels(AppTheme::defaultAccent()), 20);
    AppTheme::setAccent(AppTheme::warmAccent());
    EXPECT_GT(accentPixels(AppTheme::warmAccent()), 20);
    // No pixels of the old accent remain, so nothing painted earlier was reused.
    EXPECT_EQ(accentPixels(AppTheme::defaultAccent()), 0);
    // AppTheme is shared by every test in the process, so the default accent is put back.
    AppTheme::setAccent(AppTheme::defaultAccent());
}

} // namespace
} // namespace quillmere
