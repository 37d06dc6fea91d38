/*
 * Checks the glyph font and the Glyphs symbol table. Every symbol name maps to a ligature that
 * shapes to exactly one real glyph of that font. Pixmaps come out at the expected size with
 * visible ink, and an unknown name yields an empty ligature and a blank pixmap. Icons carry a
 * normal and a double-size pixmap. One test also paints a labelled sheet of all symbols and keeps
 * it as an image for people to inspect.
 */
#include "theme/Glyphs.h"

#include "ThemeTestSupport.h"
#include "theme/ThemeFonts.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// Counts pixels that are more than half opaque, which makes the count independent of colour.
int inkPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    }
    return count;
}

TEST(GlyphsTest, LoadsTheGlyphFont)
{
    EXPECT_FALSE(ThemeFonts::glyphFontPath().isEmpty());
    EXPECT_EQ(ThemeFonts::glyphFamily(), QStringLiteral("Material Icons"));
}

TEST(GlyphsTest, EveryMappedSymbolShapesToOneGlyphOfTheGlyphFont)
{
    QFont font(ThemeFonts::glyphFamily());
    font.setPixelSize(24);
    const QStringList names = Glyphs::symbolNames();
    ASSERT_FALSE(names.isEmpty());
    QSet<quint32> indexes;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString ligature = Glyphs::ligature(name);
        ASSERT_FALSE(ligature.isEmpty());
        QTextLayout layout(ligature, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // One run means the whole ligature was shaped by a single font, with no fallback splitting
        // it.
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs.constFirst().rawFont().familyName(), QStringLiteral("Material Icons"));
        ASSERT_EQ(runs.constFirst().glyphIndexes().size(), 1);
        // Glyph index 0 is the font's missing-glyph box, so a nonzero index means the ligature
        // really resolved.
        EXPECT_NE(runs.constFirst().glyphIndexes().constFirst(), 0u);
        indexes.insert(runs.constFirst().glyphIndexes().constFirst());
    }
    // Only the speaker symbols share a glyph (three of them draw the same speaker).
    EXPECT_EQ(indexes.size(), names.size() - 2);
}

TEST(GlyphsTest, DrawsEverySymbolAndNothingForAnUnknownName)
{
    const QStringList names = Glyphs::symbolNames();
    const int columns = 4;
    const int cell = 230;
    // Rows are 32 pixels high, so the row count is the symbol count divided by 4 columns, rounded
    // up; for example, 10 names give 3 rows and a height of 96.
    QImage sheet(columns * cell, int((names.size() + columns - 1) / columns) * 32, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(24, 24, 28));
    QPainter painter(&sheet);
    painter.setFont(ThemeFonts::font(12));
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const QPixmap glyph = Glyphs::pixmap(names[i], 20, Qt::white);
        // A requested size of 20 gives a 25 by 25 pixmap.
        EXPECT_EQ(glyph.size(), QSize(25, 25));
        EXPECT_GT(inkPixels(glyph.toImage()), 20);
        const QPoint origin((i % columns) * cell + 4, (i / columns) * 32 + 4);
        painter.drawPixmap(origin, glyph);
        painter.setPen(QColor(220, 220, 220));
        // Each name is written to the right of its glyph, starting 32 pixels past the origin.
        painter.drawText(QRect(origin + QPoint(32, 0), QSize(cell - 36, 25)), Qt::AlignVCenter, names[i]);
    }
    painter.end();
    test::keepImage(sheet, QStringLiteral("glyph-table"));

    EXPECT_TRUE(Glyphs::ligature(u"no.such.symbol").isEmpty());
    EXPECT_EQ(inkPixels(Glyphs::pixmap(u"no.such.symbol", 20, Qt::white).toImage()), 0);
}

TEST(GlyphsTest, IconCarriesPixmapsForOrdinaryAndDenseScreens)
{
    const QIcon icon = Glyphs::icon(u"heart.fill", 12, Qt::red);
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(15, 15)));
    // The 30 by 30 entry is twice the 15 by 15 one and serves screens with a device pixel ratio of
    // 2.
    EXPECT_TRUE(sizes.contains(QSize(30, 30)));
}

} // namespace
} // namespace quillmere
