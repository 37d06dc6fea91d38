/*
 * Checks SymbolButton by rendering it into images with the shared theme helpers and reading pixels
 * at fixed points. One test covers the frame side, the accent circle, the glyph, the size hint and
 * the click signal. The other covers the default size hint, dimming while disabled and changing
 * the symbol.
 */
#include "theme/SymbolButton.h"

#include "ThemeTestSupport.h"
#include "theme/AppTheme.h"
#include "theme/Glyphs.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using test::colorDistance;
using test::pixelAt;
using test::renderWidget;

TEST(SymbolButtonTest, DrawsItsSymbolOnAnAccentCircleAndClicks)
{
    SymbolButton button(QStringLiteral("pause.fill"), 18, QColor(0, 0, 0, 199));
    // The frame side sets the size hint, so the button becomes 42 × 42 with its centre at (21,
    // 21).
    button.setFrameSide(42);
    button.setCircle(ThemeColor::accent());
    EXPECT_EQ(button.sizeHint(), QSize(42, 42));
    button.resize(button.sizeHint());

    const QImage image = renderWidget(button, Qt::white);
    test::keepImage(image, QStringLiteral("symbol-button"));
    // (4, 21) lies inside the circle near its left edge, while the corner (0, 0) lies outside it
    // and shows the white background.
    EXPECT_LE(colorDistance(pixelAt(image, 4, 21), AppTheme::accent()), 2);
    EXPECT_LE(colorDistance(pixelAt(image, 0, 0), Qt::white), 1);
    // The pause bars, black at 0.78 over the accent, left and right of the centre.
    const QColor bar = test::over(AppTheme::accent(), Qt::black, 199 / 255.0);
    // x = 17 and x = 25 are four pixels either side of the centre, where the two bars stand; x =
    // 21 is the gap between them.
    EXPECT_LE(colorDistance(pixelAt(image, 17, 21), bar), 3);
    EXPECT_LE(colorDistance(pixelAt(image, 21, 21), AppTheme::accent()), 3);
    EXPECT_LE(colorDistance(pixelAt(image, 25, 21), bar), 3);

    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(21, 21));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(SymbolButtonTest, DimsWhileDisabledAndFollowsItsSymbol)
{
    SymbolButton button(QStringLiteral("heart.fill"), 12, AppTheme::warmAccent());
    // Without a frame side, the size hint is the glyph's box side for an 18-point symbol rounded
    // up in both directions.
    EXPECT_EQ(button.sizeHint(), QSize(qCeil(Glyphs::boxSide(12)), qCeil(Glyphs::boxSide(12))));
    button.resize(button.sizeHint());
    // Renders over black and returns the largest red channel of any pixel, so it measures how
    // strongly the warm symbol is drawn.
    auto strongest = [&button] {
        const QImage image = renderWidget(button, Qt::black);
        int best = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                best = std::max(best, pixelAt(image, x, y).red());
        }
        return best;
    };
    EXPECT_GT(strongest(), 240);
    button.setEnabled(false);
    // A disabled button must drop its strongest red below 120, where the enabled one exceeds 240.
    EXPECT_LT(strongest(), 120);
    button.setEnabled(true);
    button.setSymbol(QStringLiteral("heart"));
    EXPECT_GT(strongest(), 240);
}

} // namespace
} // namespace quillmere
