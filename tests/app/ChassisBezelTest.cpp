// The window's frame repainted over a part of the window shows there what
// painting the whole frame shows.

#include "app/ChassisBezel.h"

#include "theme/AppTheme.h"
#include "theme/ThemeTestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// Paints the whole frame at every paint, whatever part is repainted.
class WholeFrame : public QWidget {
public:
    explicit WholeFrame(const QColor& tint)
        : m_tint(tint)
    {
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        ChassisBezel::paint(painter, QRectF(rect()), m_tint);
    }

private:
    QColor m_tint;
};

QImage repainted(QWidget& widget, const QRegion& region, qreal ratio = 1)
{
    return test::renderRegion(widget, region, QColor(18, 20, 27), ratio);
}

TEST(ChassisBezelTest, ARepaintOfAnyPartShowsWhatTheWholeFrameShowsThere)
{
    const QSize size(1360, 720);
    const QRegion twoParts = QRegion(40, 500, 200, 30) + QRegion(900, 20, 300, 300);
    const struct {
        const char* name;
        QRegion region;
    } cases[] = {
        { "whole", QRegion(0, 0, size.width(), size.height()) },
        { "middle, away from glows and edges", QRegion(600, 300, 80, 30) },
        { "inside the top-left glow", QRegion(100, 100, 50, 50) },
        { "across the top-left glow's end", QRegion(400, 390, 60, 60) },
        { "inside the bottom-right glow", QRegion(1200, 600, 40, 40) },
        { "the top-left corner", QRegion(0, 0, 30, 30) },
        { "across the right edge", QRegion(1300, 200, 60, 40) },
        { "along the bottom edge", QRegion(0, 700, size.width(), 20) },
        { "the second row from the top only", QRegion(500, 1, 200, 1) },
        { "the second column from the left only", QRegion(1, 300, 1, 100) },
        { "a column the window's height", QRegion(800, 0, 1, size.height()) },
        { "two parts", twoParts },
    };
    for (const QColor& tint : { AppTheme::gold(), QColor(70, 140, 230) }) {
        ChassisBezel bezel(tint);
        WholeFrame whole(tint);
        bezel.resize(size);
        whole.resize(size);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QImage expected = repainted(whole, c.region);
            EXPECT_TRUE(repainted(bezel, c.region) == expected);
        }
    }
}

// A repaint draws the edge lines in bands of device rows, each from a stand-in
// for the part of the outline it crosses; at other sizes and pixel ratios the
// bands fall elsewhere on the corners and sides.
TEST(ChassisBezelTest, ARepaintShowsTheWholeFrameAtOtherSizesAndPixelRatios)
{
    const struct {
        QSize size;
        qreal ratio;
    } cases[] = {
        { { 1360, 720 }, 2 },
        { { 1361, 721 }, 1 },
        { { 800, 500 }, 1.5 },
        { { 301, 203 }, 1.25 },
        { { 60, 40 }, 2 },
    };
    for (const QColor& tint : { AppTheme::gold(), QColor(70, 140, 230) }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " at " << c.ratio);
            ChassisBezel bezel(tint);
            WholeFrame whole(tint);
            bezel.resize(c.size);
            whole.resize(c.size);
            const QRegion all(QRect(QPoint(), c.size));
            EXPECT_TRUE(repainted(bezel, all, c.ratio) == repainted(whole, all, c.ratio));
            const QRegion sides = QRegion(0, 0, 3, c.size.height()) + QRegion(c.size.width() - 5, 10, 5, 30);
            EXPECT_TRUE(repainted(bezel, sides, c.ratio) == repainted(whole, sides, c.ratio));
        }
    }
}

} // namespace
} // namespace quillmere
