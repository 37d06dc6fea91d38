/*
 * Exercises TextFit::fit, which fits a text into a width and returns lines, a scale, a truncated
 * flag and the drawn size. The tests show it shrinking down to a minimum scale first, then
 * wrapping up to a line limit, then truncating with an ellipsis at the end, start or middle. They
 * also cover naturalWidth with tabular digits, leadingCharacters counting user-perceived
 * characters, and the rule that a repeated ask returns the same answer.
 */
#include "theme/TextFit.h"

#include "theme/ThemeFonts.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <optional>

namespace quillmere {
namespace {

// The single horizontal-ellipsis character, so the tests look for one character rather than three
// dots.
const QString kEllipsis = QStringLiteral("\u2026");

// Every width in these tests is measured in this one font, so the expected and fitted widths are
// comparable.
QFont bodyFont()
{
    return ThemeFonts::font(13, FontWeight::bold);
}

// The unscaled advance of the text, before any shrinking.
qreal widthOf(const QString& text)
{
    return QFontMetricsF(bodyFont()).horizontalAdvance(text);
}

TEST(TextFitTest, LeavesATextThatFitsAlone)
{
    const QString text = QStringLiteral("Blue Train");
    // One pixel of slack means the text fits at full scale, so the 0.5 minimum scale must go
    // unused.
    const TextFit::Fitted fitted = TextFit::fit(text, bodyFont(), widthOf(text) + 1, { .minimumScale = 0.5 });
    EXPECT_EQ(fitted.lines, QStringList { text });
    EXPECT_EQ(fitted.scale, 1.0);
    EXPECT_FALSE(fitted.truncated);
    EXPECT_NEAR(fitted.size.width(), widthOf(text), 0.01);
}

TEST(TextFitTest, TruncatesOneLineAtTheEndOrInTheMiddle)
{
    const QString text = QStringLiteral("Supercalifragilistic Expialidocious Overture");
    // Half the natural width forces a cut on a single line.
    const qreal width = widthOf(text) / 2;

    const TextFit::Fitted end = TextFit::fit(text, bodyFont(), width);
    ASSERT_EQ(end.lines.size(), 1);
    EXPECT_TRUE(end.truncated);
    EXPECT_TRUE(end.lines[0].startsWith(QStringLiteral("Super")));
    EXPECT_TRUE(end.lines[0].endsWith(kEllipsis));
    EXPECT_LE(widthOf(end.lines[0]), width);

    const TextFit::Fitted middle = TextFit::fit(text, bodyFont(), width, { .truncation = Qt::ElideMiddle });
    ASSERT_EQ(middle.lines.size(), 1);
    EXPECT_TRUE(middle.lines[0].startsWith(QStringLiteral("Super")));
    EXPECT_TRUE(middle.lines[0].endsWith(QStringLiteral("ture")));
    EXPECT_TRUE(middle.lines[0].contains(kEllipsis));
    EXPECT_LE(widthOf(middle.lines[0]), width);
}

TEST(TextFitTest, ShrinksDownToTheMinimumScaleBeforeTruncating)
{
    const QString text = QStringLiteral("A rather long playlist name");
    const qreal natural = widthOf(text);

    // Fits at 90 %: shrinks, keeps every character.
    const TextFit::Fitted shrunk = TextFit::fit(text, bodyFont(), natural * 0.9, { .minimumScale = 0.86 });
    EXPECT_EQ(shrunk.lines, QStringList { text });
    EXPECT_NEAR(shrunk.scale, 0.9, 0.001);
    EXPECT_FALSE(shrunk.truncated);
    EXPECT_LE(shrunk.size.width(), natural * 0.9 + 0.01);

    // Needs 60 %: stops at 86 % and truncates what still does not fit.
    const TextFit::Fitted truncated = TextFit::fit(text, bodyFont(), natural * 0.6, { .minimumScale = 0.86 });
    EXPECT_NEAR(truncated.scale, 0.86, 0.001);
    EXPECT_TRUE(truncated.truncated);
    ASSERT_EQ(truncated.lines.size(), 1);
    EXPECT_TRUE(truncated.lines[0].endsWith(kEllipsis));
    // The line is drawn at 0.86, so its unscaled width is multiplied by that scale before
    // comparing.
    EXPECT_LE(widthOf(truncated.lines[0]) * 0.86, natural * 0.6 + 0.01);
}

TEST(TextFitTest, WrapsToTwoLinesThenTruncatesTheSecond)
{
    const QString text = QStringLiteral("The Incredibly Long Name Of An Album That Never Seems To End At All");
    // The text is far longer than two lines of 132 px.
    const qreal width = 132;

    const TextFit::Fitted end = TextFit::fit(text, bodyFont(), width, { .maxLines = 2 });
    ASSERT_EQ(end.lines.size(), 2);
    EXPECT_TRUE(end.truncated);
    EXPECT_TRUE(end.lines[0].startsWith(QStringLiteral("The Incredibly")));
    EXPECT_FALSE(end.lines[0].contains(kEllipsis));
    EXPECT_TRUE(end.lines[1].endsWith(kEllipsis));
    for (const QString& line : end.lines)
        EXPECT_LE(widthOf(line), width);
    // Two lines drawn at full scale are two font line-heights tall.
    EXPECT_NEAR(end.size.height(), 2 * QFontMetricsF(bodyFont()).height(), 0.01);

    const TextFit::Fitted middle
        = TextFit::fit(text, bodyFont(), width, { .maxLines = 2, .truncation = Qt::ElideMiddle });
    ASSERT_EQ(middle.lines.size(), 2);
    EXPECT_TRUE(middle.lines.join(QLatin1Char(' ')).contains(kEllipsis));
    EXPECT_TRUE(middle.lines[0].startsWith(QStringLiteral("The")));
    EXPECT_TRUE(middle.lines[1].endsWith(QStringLiteral("All")));

    // A title that needs two lines is not truncated.
    const TextFit::Fitted fits = TextFit::fit(QStringLiteral("Kind of Blue Deluxe"), bodyFont(), 90, { .maxLines = 2 });
    EXPECT_EQ(fits.lines.size(), 2);
    EXPECT_FALSE(fits.truncated);
}

TEST(TextFitTest, TwoLinesTruncatedInTheMiddleBreakBetweenWordsAroundTheEllipsis)
{
    struct Case {
        const char* name;
        QString text;
        QString head, tail; // what must stay of each end
        bool words; // a text of words separated by spaces
    };
    const Case cases[] = {
        { "words", QStringLiteral("A Title Long Enough To Need Two Lines And Then Some More Words"),
            QStringLiteral("A Title"), QStringLiteral("More Words"), true },
        { "Chinese", QStringLiteral("这是一个很长很长的专辑名称需要两行才能显示完整的标题"), QStringLiteral("这是"),
            QStringLiteral("标题"), false },
    };
    // This width is the first four words of the first case, which forces that text onto two lines.
    const qreal width = widthOf(QStringLiteral("A Title Long Enough"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextFit::Fitted fitted
            = TextFit::fit(c.text, bodyFont(), width, { .maxLines = 2, .truncation = Qt::ElideMiddle });
        ASSERT_EQ(fitted.lines.size(), 2);
        EXPECT_TRUE(fitted.truncated);
        const QString shown = fitted.lines.join(QLatin1Char(' '));
        // Joining the lines with a space rebuilds the shown text, and a middle cut across two
        // lines still shows only one ellipsis.
        EXPECT_EQ(shown.count(kEllipsis), 1);
        EXPECT_TRUE(shown.startsWith(c.head)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(c.tail)) << shown.toStdString();
        for (const QString& line : fitted.lines)
            EXPECT_LE(widthOf(line), width + 0.01) << line.toStdString();
        // For spaced text, every shown token must be a whole source word or the ellipsis alone,
        // which proves that no word was cut. The text without spaces only has its two ends
        // checked.
        if (c.words) {
            const QStringList words = c.text.split(QLatin1Char(' '));
            for (const QString& token : shown.split(QLatin1Char(' ')))
                EXPECT_TRUE(token == kEllipsis || words.contains(token))
                    << "cut inside a word: " << token.toStdString();
        }
    }
}

// Wherever a cut falls, the ellipsis never keeps a space on one side only ("A Very …oing On", "A Very …"): it
// stands against the kept letters, or, cut between words, as a word of its own.
TEST(TextFitTest, ACutKeepsNoSpaceAgainstItsEllipsis)
{
    const QString text = QStringLiteral("A Very Long Story That Keeps Going On");
    const struct {
        const char* name;
        TextFit::Rules rules;
    } cases[] = {
        { "one line, at the end", {} },
        { "one line, in the middle", { .truncation = Qt::ElideMiddle } },
        { "one line, at the start", { .truncation = Qt::ElideLeft } },
        { "one line, shrunk first", { .truncation = Qt::ElideMiddle, .minimumScale = 0.8 } },
        { "two lines, at the end", { .maxLines = 2 } },
        { "two lines, in the middle", { .maxLines = 2, .truncation = Qt::ElideMiddle } },
    };
    // The very long words make many widths cut inside a word rather than between words.
    const QString wordy = QStringLiteral("A Very Loooooooooooooooooooooong Story That Keeps Gooooooooooooooooing On");
    int cuts = 0;
    for (const auto& c : cases) {
        for (const QString& whole : { text, wordy }) {
            // The sweep runs in 1 px steps up to the natural width; at that width nothing would be
            // cut.
            for (qreal width = 20; width < widthOf(whole); width += 1) {
                const TextFit::Fitted fitted = TextFit::fit(whole, bodyFont(), width, c.rules);
                for (qsizetype index = 0; index < fitted.lines.size(); ++index) {
                    const QString& line = fitted.lines[index];
                    const qsizetype at = line.indexOf(kEllipsis);
                    if (at < 0)
                        continue;
                    ++cuts;
                    // A line's edge inside the block says nothing: the text wraps there.
                    std::optional<bool> spaceBefore;
                    // The side before the ellipsis is unknown when it starts a line after the
                    // first, because the wrap hides whether a space was there. At the start of the
                    // first line it counts as no space.
                    if (at > 0 || index == 0)
                        spaceBefore = at > 0 && line.at(at - 1).isSpace();
                    std::optional<bool> spaceAfter;
                    // In the same way, the side after is unknown when the ellipsis ends a line
                    // that is not the last.
                    if (at + 1 < line.size() || index == fitted.lines.size() - 1)
                        spaceAfter = at + 1 < line.size() && line.at(at + 1).isSpace();
                    // Where both sides are known, they must match: spaces on both sides, with the
                    // ellipsis as a word of its own, or spaces on neither side.
                    if (spaceBefore && spaceAfter) {
                        ASSERT_EQ(*spaceBefore, *spaceAfter)
                            << c.name << ", " << width << " px: \"" << fitted.lines.join(u'|').toStdString() << "\"";
                    }
                }
            }
        }
    }
    // At least one cut must have been seen, so the sweep actually tested something.
    EXPECT_GT(cuts, 0);
}

TEST(TextFitTest, TabularDigitsShareOneWidth)
{
    const QFont font = ThemeFonts::font(11, FontWeight::semibold);
    // With the tabular flag, "1:11" and "8:08" measure the same, and the narrow ones may widen but
    // never shrink compared with proportional digits.
    EXPECT_NEAR(TextFit::naturalWidth(QStringLiteral("1:11"), font, true),
        TextFit::naturalWidth(QStringLiteral("8:08"), font, true), 0.001);
    EXPECT_GE(TextFit::naturalWidth(QStringLiteral("1:11"), font, true),
        TextFit::naturalWidth(QStringLiteral("1:11"), font, false));
}

// Counts grapheme clusters, not UTF-16 units. A count beyond the text returns the whole text, and
// an empty text returns empty. A letter with a combining accent, a zero-width-joined emoji
// sequence and a surrogate pair each count as one.
TEST(TextFitTest, TakesLeadingUserPerceivedCharacters)
{
    struct Case {
        const char16_t* text;
        int count;
        const char16_t* expected;
    };
    const Case cases[] = {
        { u"Miles Davis", 2, u"Mi" },
        { u"A", 2, u"A" },
        { u"", 2, u"" },
        { u"e\u0301lodie", 2, u"e\u0301l" }, // a combining accent stays with its letter
        { u"\U0001F468\u200D\U0001F469\u200D\U0001F467x", 1, u"\U0001F468\u200D\U0001F469\u200D\U0001F467" },
        { u"\U0001D11Eb", 1, u"\U0001D11E" }, // outside the basic plane
        { u"李白", 2, u"李白" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextFit::leadingCharacters(QString::fromUtf16(c.text), c.count), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(TextFitTest, AFitAskedAgainIsTheFitOfItsOwnFontWidthAndRules)
{
    // Views ask for the same fits at every repaint; each answer must still be
    // the one for what was asked, however close the questions are.
    const QString text = QStringLiteral("Concerto for Two Violins in D minor 1043");
    // One pixel larger than the body font; the last check in this test confirms that this changes
    // the natural width.
    QFont larger = bodyFont();
    larger.setPixelSize(bodyFont().pixelSize() + 1);
    // 70 % of the natural width, so that every ask has to shrink, wrap or truncate.
    const qreal width = widthOf(text) * 0.7;
    const struct {
        QFont font;
        qreal width;
        TextFit::Rules rules;
    } asks[] = {
        { bodyFont(), width, {} },
        { larger, width, {} },
        { ThemeFonts::font(13), width, {} },
        { bodyFont(), width + 20, {} },
        { bodyFont(), width, { .truncation = Qt::ElideMiddle } },
        { bodyFont(), width, { .minimumScale = 0.5 } },
        { bodyFont(), width, { .maxLines = 2 } },
        { bodyFont(), widthOf(text) * 2, {} },
    };
    QList<TextFit::Fitted> first;
    for (const auto& ask : asks)
        first << TextFit::fit(text, ask.font, ask.width, ask.rules);
    for (qsizetype i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        // Each ask differs from every earlier one in exactly one of font, width or rules, and its
        // answer must differ in lines or size.
        for (qsizetype j = 0; j < i; ++j)
            EXPECT_TRUE(first[i].lines != first[j].lines || first[i].size != first[j].size) << "same as " << j;
        // Asking again must reproduce the lines, size and scale exactly.
        const TextFit::Fitted again = TextFit::fit(text, asks[i].font, asks[i].width, asks[i].rules);
        EXPECT_EQ(again.lines, first[i].lines);
        EXPECT_EQ(again.size, first[i].size);
        EXPECT_EQ(again.scale, first[i].scale);
    }
    EXPECT_NE(TextFit::naturalWidth(text, larger), TextFit::naturalWidth(text, bodyFont()));
}

} // namespace
} // namespace quillmere
