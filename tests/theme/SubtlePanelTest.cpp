#include "theme/SubtlePanel.h"

#include "ThemeTestSupport.h"
#include "theme/AppTheme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using test::colorDistance;
using test::over;
using test::pixelAt;
using test::renderRegion;
using test::renderWidget;

const QColor kWindow(5, 5, 5);

QColor border()
{
    return over(AppTheme::panel(), Qt::white, 0.16);
}

TEST(SubtlePanelTest, FillsWithThePanelColourAndDrawsAHairlineBorder)
{
    SubtlePanel panel(CornerRadius::medium());
    panel.resize(200, 120);
    const QImage image = renderWidget(panel, kWindow);
    test::keepImage(image, QStringLiteral("panel-standard"));

    EXPECT_LE(colorDistance(pixelAt(image, 100, 60), AppTheme::panel()), 1);
    EXPECT_LE(colorDistance(pixelAt(image, 100, 0), border()), 2);
    EXPECT_LE(colorDistance(pixelAt(image, 0, 60), border()), 2);
    EXPECT_LE(colorDistance(pixelAt(image, 199, 60), border()), 2);
    EXPECT_LE(colorDistance(pixelAt(image, 100, 119), border()), 2);
    EXPECT_LE(colorDistance(pixelAt(image, 100, 2), AppTheme::panel()), 1);
    // Rounded corner: the window shows through.
    EXPECT_LE(colorDistance(pixelAt(image, 0, 0), kWindow), 1);
}

TEST(SubtlePanelTest, CornerRadiusFollowsTheCornerStyleAtTheNextPaint)
{
    SubtlePanel panel(CornerRadius::medium());
    panel.resize(120, 120);
    // (3, 3) lies within a 9 px corner's curve but outside a 14 px one.
    EXPECT_GT(colorDistance(pixelAt(renderWidget(panel, kWindow), 3, 3), kWindow), 10);
    AppTheme::setRadiusMedium(14);
    const QImage round = renderWidget(panel, kWindow);
    test::keepImage(round, QStringLiteral("panel-round"));
    EXPECT_LE(colorDistance(pixelAt(round, 3, 3), kWindow), 1);
    AppTheme::setRadiusMedium(9);
}

TEST(SubtlePanelTest, ZeroRadiusGivesSquareCornersWithTheBorder)
{
    SubtlePanel panel(0);
    panel.resize(60, 40);
    const QImage image = renderWidget(panel, kWindow);
    EXPECT_LE(colorDistance(pixelAt(image, 0, 0), border()), 2);
    EXPECT_LE(colorDistance(pixelAt(image, 59, 39), border()), 2);
}

TEST(SubtlePanelTest, BorderStaysAboveContentAndTransparentContentShowsThePanel)
{
    QWidget window;
    auto* windowLayout = new QVBoxLayout(&window);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    windowLayout->addWidget(content);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* opaque = new QWidget;
    opaque->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(200, 30, 30));
    opaque->setPalette(palette);
    auto* clear = new QLabel;
    layout->addWidget(opaque);
    layout->addWidget(clear);

    SubtlePanel* panel = subtlePanel(content, 0);
    EXPECT_EQ(content->parentWidget(), panel);
    EXPECT_EQ(windowLayout->indexOf(panel), 0);

    window.resize(100, 100);
    window.layout()->activate();
    const QImage image = renderWidget(window, kWindow);
    test::keepImage(image, QStringLiteral("panel-over-content"));
    // The opaque child fills the top half, yet the border is drawn over it.
    EXPECT_LE(colorDistance(pixelAt(image, 50, 10), QColor(200, 30, 30)), 1);
    EXPECT_LE(colorDistance(pixelAt(image, 50, 0), over(QColor(200, 30, 30), Qt::white, 0.16)), 2);
    // The transparent child shows the panel.
    EXPECT_LE(colorDistance(pixelAt(image, 50, 80), AppTheme::panel()), 1);
}

// Paints the panel and its whole border in one stroke at every paint.
class WholePanel : public QWidget {
public:
    explicit WholePanel(qreal radius)
        : m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        SubtlePanel::paintBackground(painter, QRectF(rect()), m_radius);
        SubtlePanel::paintBorder(painter, QRectF(rect()), m_radius);
    }

private:
    qreal m_radius;
};

// The border is drawn a few device rows at a time, each band from the part of
// the outline it crosses; whatever part is repainted, at whatever size and
// pixel ratio, it shows what one stroke of the whole outline shows there.
TEST(SubtlePanelTest, ARepaintOfAnyPartShowsTheBorderOfOneStroke)
{
    const struct {
        QSize size;
        qreal ratio;
        qreal radius;
    } cases[] = {
        { { 640, 700 }, 1, 12 }, { { 641, 701 }, 2, 9 }, { { 333, 517 }, 1.5, 7 }, { { 300, 203 }, 1.25, 12 },
        { { 90, 30 }, 2, 9 }, { { 200, 400 }, 1, 0 },
        { { 120, 20000 }, 1, 9 }, // a panel far taller than the window, around a long list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " at " << c.ratio << ", radius "
                                        << c.radius);
        SubtlePanel panel(c.radius);
        WholePanel whole(c.radius);
        panel.resize(c.size);
        whole.resize(c.size);
        const QRect all(QPoint(), c.size);
        const QRegion parts[] = {
            all,
            QRegion(0, 0, c.size.width(), 20),
            QRegion(c.size.width() - 3, 5, 3, c.size.height() - 10) + QRegion(10, c.size.height() - 7, 40, 7),
            QRegion(1, c.size.height() / 3, 1, c.size.height() / 3),
            QRegion(0, c.size.height() / 2 + 3, c.size.width(), 40),
        };
        for (const QRegion& part : parts)
            EXPECT_TRUE(renderRegion(panel, part, kWindow, c.ratio) == renderRegion(whole, part, kWindow, c.ratio));
    }
}

} // namespace
} // namespace quillmere
