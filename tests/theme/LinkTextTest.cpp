/*
 * Checks LinkText, a one-line label that runs an action when clicked. Hover is driven by sending
 * enter and leave events directly. Each state is rendered over black and the ink is measured per
 * colour: grey while idle, accent with a wide underline row while hovered, and grey again after
 * leaving. Further tests check that the hover colour is read from the current accent, that a click
 * runs the action once under a hand cursor, and that long text is elided in the middle.
 */
#include "theme/LinkText.h"

#include "ThemeTestSupport.h"
#include "theme/AppTheme.h"
#include "theme/ThemeFonts.h"

#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using test::colorDistance;
using test::pixelAt;
using test::renderWidget;

// Black never falls within the match distance of the colours tested, so the background is never
// counted as ink.
const QColor kWindow(0, 0, 0);

// Pixels of a colour close to `color`, and the lowest row holding any of them.
struct Ink {
    int count = 0;
    int lowestRow = -1;
    // An underline shows up as a single row whose run is nearly as wide as the text, which glyphs
    // alone never give.
    int widestRun = 0; // longest run of such pixels on one row
};

Ink inkOf(const QImage& image, const QColor& color)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            // A distance below 30 lets antialiased edges close to the colour count as ink.
            if (colorDistance(pixelAt(image, x, y), color) < 30) {
                ++ink.count;
                // Rows are scanned top to bottom, so the last match left here is the lowest row.
                ink.lowestRow = y;
                ink.widestRun = std::max(ink.widestRun, ++run);
            } else {
                run = 0;
            }
        }
    }
    return ink;
}

void hover(QWidget& widget)
{
    // Local, window and screen positions are all set to (5, 5), inside the widget.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&widget, &enter);
}

void leave(QWidget& widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &event);
}

TEST(LinkTextTest, TurnsAccentAndUnderlinedOnlyWhileHovered)
{
    const QColor grey(150, 150, 150);
    int clicks = 0;
    LinkText link(QStringLiteral("Miles Davis"), ThemeFonts::font(14, FontWeight::semibold), grey, [&] { ++clicks; });
    // Ten extra pixels of width keep the text from truncating, so the underline can span it all.
    link.resize(link.sizeHint().width() + 10, link.sizeHint().height());

    const QImage plain = renderWidget(link, kWindow);
    test::keepImage(plain, QStringLiteral("link-plain"));
    EXPECT_GT(inkOf(plain, grey).count, 20);
    EXPECT_EQ(inkOf(plain, AppTheme::accent()).count, 0);
    const Ink plainInk = inkOf(plain, grey);

    hover(link);
    EXPECT_TRUE(link.isHovering());
    const QImage hovered = renderWidget(link, kWindow);
    test::keepImage(hovered, QStringLiteral("link-hovered"));
    const Ink accentInk = inkOf(hovered, AppTheme::accent());
    EXPECT_EQ(inkOf(hovered, grey).count, 0);
    EXPECT_GT(accentInk.count, plainInk.count);
    // The underline: a row of accent below the text, nearly as wide as the text.
    EXPECT_GE(accentInk.lowestRow, plainInk.lowestRow);
    EXPECT_GT(accentInk.widestRun, link.sizeHint().width() * 3 / 4);

    leave(link);
    EXPECT_FALSE(link.isHovering());
    EXPECT_EQ(inkOf(renderWidget(link, kWindow), AppTheme::accent()).count, 0);
    // Hovering and leaving never count as a click.
    EXPECT_EQ(clicks, 0);
}

TEST(LinkTextTest, HoverColourFollowsTheAccentAtTheNextPaint)
{
    LinkText link(QStringLiteral("Kind of Blue"), ThemeFonts::font(14), Qt::gray, nullptr);
    link.resize(link.sizeHint());
    hover(link);
    // The accent changes while the link is hovered, with no repaint request in between.
    AppTheme::setAccent(AppTheme::gold());
    EXPECT_GT(inkOf(renderWidget(link, kWindow), AppTheme::gold()).count, 20);
    AppTheme::setAccent(AppTheme::defaultAccent());
}

TEST(LinkTextTest, ClickRunsTheActionOnceAndThePointerIsAHand)
{
    int clicks = 0;
    LinkText link(QStringLiteral("Open album"), ThemeFonts::font(12), Qt::white, [&] { ++clicks; });
    link.resize(link.sizeHint());
    // The click lands 5 pixels in from the left, on the text, at half the height.
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(5, link.height() / 2));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    // The hand shape is set on the widget itself, not pushed as an application-wide override
    // cursor.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(LinkTextTest, LongTextIsTruncatedInTheMiddle)
{
    LinkText link(QStringLiteral("Wolfgang Amadeus Mozart and the Academy of St Martin in the Fields"),
        ThemeFonts::font(12), Qt::white, nullptr);
    // The minimum width is under 30 pixels, so layouts may squeeze the link far below its text
    // width.
    EXPECT_LT(link.minimumSizeHint().width(), 30);
    link.resize(120, link.sizeHint().height());
    const QImage image = renderWidget(link, kWindow);
    test::keepImage(image, QStringLiteral("link-truncated"));
    // Text reaches both ends of the narrow link.
    EXPECT_GT(inkOf(image.copy(0, 0, 15, image.height()), Qt::white).count, 3);
    EXPECT_GT(inkOf(image.copy(105, 0, 15, image.height()), Qt::white).count, 3);
}

} // namespace
} // namespace quillmere
