/*
 * Checks that ThemeFonts::font gives the requested pixel size, matched family, numeric weight and
 * monospaced design. drawingFamilies lays out a text and returns the font family of each glyph
 * run, so it shows which family actually draws each script. Mixed text must therefore use both the
 * Latin family and the Chinese one.
 */
#include "theme/ThemeFonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// The families that actually draw `text` in `font`, in order.
QStringList drawingFamilies(const QString& text, const QFont& font)
{
    // glyphRuns has runs only after a line has been created between beginLayout and endLayout.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    // Each glyph run is drawn in one font, so a change of family starts a new run.
    for (const QGlyphRun& run : layout.glyphRuns())
        families << run.rawFont().familyName();
    return families;
}

TEST(ThemeFontsTest, SetsLatinInInterAndChineseInWenQuanYi)
{
    const QFont font = ThemeFonts::font(13, FontWeight::semibold);
    EXPECT_EQ(font.pixelSize(), 13);
    // QFontInfo reports the family that was matched, not the one asked for, so this fails if the
    // expected family is not available.
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Inter"));
    EXPECT_EQ(drawingFamilies(QStringLiteral("Blue Train"), font), QStringList { QStringLiteral("Inter") });
    EXPECT_EQ(drawingFamilies(QStringLiteral("正在播放"), font), QStringList { QStringLiteral("WenQuanYi Micro Hei") });
    const QStringList mixed = drawingFamilies(QStringLiteral("Miles 戴维斯"), font);
    EXPECT_TRUE(mixed.contains(QStringLiteral("Inter")));
    EXPECT_TRUE(mixed.contains(QStringLiteral("WenQuanYi Micro Hei")));
}

TEST(ThemeFontsTest, MatchesEachWeightAndTheMonospacedDesign)
{
    struct Case {
        FontWeight weight;
        int expected;
    };
    // Each weight must match the numeric weight listed beside it, from 400 for regular to 900 for
    // black.
    for (const Case c : { Case { FontWeight::regular, 400 }, Case { FontWeight::medium, 500 },
             Case { FontWeight::semibold, 600 }, Case { FontWeight::bold, 700 }, Case { FontWeight::black, 900 } }) {
        EXPECT_EQ(QFontInfo(ThemeFonts::font(12, c.weight)).weight(), c.expected) << c.expected;
    }
    const QFont mono = ThemeFonts::font(12, FontWeight::semibold, FontDesign::monospaced);
    EXPECT_EQ(QFontInfo(mono).family(), QStringLiteral("WenQuanYi Micro Hei Mono"));
    const QFontMetricsF metrics(mono);
    // Equal advances for four narrow letters and four wide ones show that the font is monospaced.
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("WWWW")));
}

} // namespace
} // namespace quillmere
