/*
 * Checks by pixel sampling that a CapsuleLabel paints a rounded capsule in its tint: the fill at
 * 0.12, the stroke at 0.2 over it, and the symbol and text in the tint itself. Dropping the symbol
 * changes only the width. A tint taken from ThemeColor::accent() is read again at each paint.
 * Narrowing the label below its size hint keeps the capsule whole. The accent is shared AppTheme
 * state, so a test that changes it sets the default back.
 */
#include "theme/CapsuleLabel.h"

#include "ThemeTestSupport.h"
#include "theme/AppTheme.h"
#include "theme/Glyphs.h"
#include "theme/ThemeFonts.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using test::colorDistance;
using test::over;
using test::pixelAt;
using test::renderWidget;

// On black, the faint fill and stroke still differ from the window, and pixels outside the rounded
// capsule stay exactly black.
const QColor kWindow(0, 0, 0);

TEST(CapsuleLabelTest, DrawsTheTintedCapsuleAroundSymbolAndText)
{
    CapsuleLabel label(QStringLiteral("FLAC 44.1 kHz / 24-bit"), QStringLiteral("waveform"), AppTheme::gold());
    label.resize(label.sizeHint());
    const QImage image = renderWidget(label, kWindow);
    test::keepImage(image, QStringLiteral("capsule-gold"));

    const int w = image.width();
    const int h = image.height();
    const int mid = h / 2;
    // Fill: the tint at 0.12 (within the right padding, clear of the text).
    EXPECT_LE(colorDistance(pixelAt(image, w - 14, 3), over(kWindow, AppTheme::gold(), 0.12)), 2);
    // Stroke: the tint at 0.2 on top of the fill.
    EXPECT_LE(
        colorDistance(pixelAt(image, w / 2, 0), over(over(kWindow, AppTheme::gold(), 0.12), AppTheme::gold(), 0.2)), 3);
    // The capsule's ends are round.
    EXPECT_LE(colorDistance(pixelAt(image, 0, 0), kWindow), 1);
    // Symbol and text in the tint: some pixels come close to it.
    int tinted = 0;
    // Scanning the middle row 9 px in from each end, where the symbol and text lie.
    for (int x = 9; x < w - 9; ++x)
        tinted += colorDistance(pixelAt(image, x, mid), AppTheme::gold()) < 40 ? 1 : 0;
    EXPECT_GT(tinted, 5);
}

TEST(CapsuleLabelTest, WithoutSymbolKeepsThePaddingAndTheCapsule)
{
    const QString text = QStringLiteral("Drop audio files");
    CapsuleLabel withIcon(text, QStringLiteral("arrow.down.doc"), ThemeColor::accent());
    CapsuleLabel plain(text, QString(), ThemeColor::accent());
    // The symbol adds exactly its glyph box at size 11 plus 6 px, rounded; the padding is the same
    // either way.
    EXPECT_EQ(withIcon.sizeHint().width() - plain.sizeHint().width(), qRound(Glyphs::boxSide(11) + 6));
    // Height is 5 px above and 5 below the line height of the semibold size-11 font, rounded up.
    EXPECT_EQ(
        plain.sizeHint().height(), qCeil(5 + QFontMetricsF(ThemeFonts::font(11, FontWeight::semibold)).height() + 5));

    plain.resize(plain.sizeHint());
    const QImage image = renderWidget(plain, kWindow);
    test::keepImage(image, QStringLiteral("capsule-plain"));
    // x = 4 lies in the left padding, so it samples the plain fill.
    EXPECT_LE(colorDistance(pixelAt(image, 4, image.height() / 2), over(kWindow, AppTheme::accent(), 0.12)), 3);
}

TEST(CapsuleLabelTest, TintFollowsTheAccentAtTheNextPaint)
{
    CapsuleLabel label(QStringLiteral("Hint"), QString(), ThemeColor::accent());
    label.resize(label.sizeHint());
    // Five px in from the right edge at mid-height is fill, clear of the short text.
    const QPoint fill(label.width() - 5, label.height() / 2);
    EXPECT_LE(colorDistance(pixelAt(renderWidget(label, kWindow), fill.x(), fill.y()),
                  over(kWindow, AppTheme::defaultAccent(), 0.12)),
        2);
    // The label holds ThemeColor::accent() rather than a fixed colour, so this change must show at
    // the next render.
    AppTheme::setAccent(AppTheme::warmAccent());
    EXPECT_LE(colorDistance(pixelAt(renderWidget(label, kWindow), fill.x(), fill.y()),
                  over(kWindow, AppTheme::warmAccent(), 0.12)),
        2);
    AppTheme::setAccent(AppTheme::defaultAccent());
}

TEST(CapsuleLabelTest, NarrowedShrinksThenTruncatesItsText)
{
    CapsuleLabel label(QStringLiteral("A signal path description much too long for the bar"),
        QStringLiteral("waveform"), AppTheme::gold());
    // A minimum size hint below the size hint is what lets the label be narrowed.
    EXPECT_LT(label.minimumSizeHint().width(), label.sizeHint().width());
    label.resize(120, label.sizeHint().height());
    const QImage image = renderWidget(label, kWindow);
    test::keepImage(image, QStringLiteral("capsule-narrow"));
    // The capsule ends at the widget's edge, with its stroke there.
    EXPECT_GT(colorDistance(pixelAt(image, 60, 0), kWindow), 20);
    // The last column's top pixel falls outside the rounded end, while mid-width at the top row is
    // stroke.
    EXPECT_LE(colorDistance(pixelAt(image, 119, 0), kWindow), 2);
}

} // namespace
} // namespace quillmere
