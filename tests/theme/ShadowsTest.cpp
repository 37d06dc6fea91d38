#include "theme/Shadows.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillmere {
namespace {

// One channel of a premultiplied image, as an alpha image.
QImage channel(const QImage& image, int shift)
{
    QImage result(image.size(), QImage::Format_Alpha8);
    for (int y = 0; y < image.height(); ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* target = result.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            target[x] = uchar((source[x] >> shift) & 0xff);
    }
    return result;
}

// The colour blur sums the four channels side by side; each channel must come
// out as the one-channel blur makes it (rounding aside), nothing may leak over
// the edges or between rows, and no colour may exceed its alpha.
TEST(ShadowsTest, ColourBlurAgreesWithTheAlphaBlurOnEveryChannel)
{
    struct Case {
        QSize size;
        qreal sigma;
    };
    for (const Case& c : { Case { { 40, 30 }, 2.5 }, Case { { 17, 61 }, 6 }, Case { { 9, 9 }, 20 } }) {
        SCOPED_TRACE(c.sigma);
        QImage image(c.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.fillRect(QRect(0, 0, 4, 4), QColor(255, 40, 0, 200));
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(20, 200, 255, 150), 2.3));
            painter.drawLine(QPointF(3, c.size.height() - 2), QPointF(c.size.width() - 1, 5));
        }
        const QImage original = image;
        Shadows::blurPremultiplied(image, c.sigma);
        ASSERT_EQ(image.size(), c.size);

        for (const int shift : { 0, 8, 16, 24 }) {
            QImage expected = channel(original, shift);
            Shadows::blurAlpha(expected, c.sigma);
            const QImage actual = channel(image, shift);
            int worst = 0;
            for (int y = 0; y < c.size.height(); ++y)
                for (int x = 0; x < c.size.width(); ++x)
                    worst = std::max(worst, std::abs(actual.constScanLine(y)[x] - expected.constScanLine(y)[x]));
            EXPECT_LE(worst, 2) << "channel at bit " << shift;
        }
        for (int y = 0; y < c.size.height(); ++y) {
            for (int x = 0; x < c.size.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                ASSERT_LE(std::max({ qRed(pixel), qGreen(pixel), qBlue(pixel) }), qAlpha(pixel)) << x << "," << y;
            }
        }
    }
}

TEST(ShadowsTest, ColourBlurSpreadsAPointEvenlyAndLeavesOtherFormatsAlone)
{
    QImage image(21, 21, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(10, 10, qRgba(255, 255, 255, 255));
    Shadows::blurPremultiplied(image, 2);
    EXPECT_LT(qAlpha(image.pixel(10, 10)), 255);
    EXPECT_GT(qAlpha(image.pixel(10, 10)), qAlpha(image.pixel(12, 10)));
    EXPECT_GT(qAlpha(image.pixel(12, 10)), 0);
    for (const QPoint p : { QPoint(8, 10), QPoint(10, 8), QPoint(10, 12) })
        EXPECT_EQ(image.pixel(p), image.pixel(12, 10));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);

    QImage opaque(8, 8, QImage::Format_RGB32);
    opaque.fill(Qt::red);
    const QImage before = opaque;
    Shadows::blurPremultiplied(opaque, 2);
    EXPECT_EQ(opaque, before);
}

// The alpha blur works only where the non-zero samples can reach. A lone 1 in
// a far corner averages away in the first pass, yet it makes the blur cover
// the whole image: both blurs must agree to the last sample, whether the shape
// lies in the middle or against an edge, and the reach reported must hold
// every sample left non-zero.
TEST(ShadowsTest, AlphaBlurOfASmallShapeIsTheBlurOfTheWholeImage)
{
    struct Case {
        QRect shape;
        qreal sigma;
    };
    const QSize size(150, 110);
    for (const Case& c : { Case { { 60, 40, 30, 12 }, 4 }, Case { { 0, 45, 40, 20 }, 8 },
             Case { { 70, 90, 25, 20 }, 1.5 }, Case { { 58, 50, 1, 1 }, 4 } }) {
        SCOPED_TRACE(c.sigma);
        QImage shape(size, QImage::Format_Alpha8);
        shape.fill(0);
        for (int y = c.shape.top(); y <= c.shape.bottom(); ++y)
            for (int x = c.shape.left(); x <= c.shape.right(); ++x)
                shape.scanLine(y)[x] = uchar(255 - (x * 7 + y * 13) % 120);
        QImage whole = shape;
        for (const QPoint corner : { QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1) })
            whole.scanLine(corner.y())[corner.x()] = 1;

        const QRect reach = Shadows::blurAlpha(shape, c.sigma);
        EXPECT_EQ(Shadows::blurAlpha(whole, c.sigma), whole.rect());
        ASSERT_TRUE(reach.contains(c.shape));
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                ASSERT_EQ(shape.constScanLine(y)[x], whole.constScanLine(y)[x]) << x << "," << y;
                if (!reach.contains(x, y)) {
                    ASSERT_EQ(shape.constScanLine(y)[x], 0) << x << "," << y;
                }
            }
        }
    }

    QImage empty(20, 20, QImage::Format_Alpha8);
    empty.fill(0);
    EXPECT_TRUE(Shadows::blurAlpha(empty, 4).isEmpty());
}

} // namespace
} // namespace quillmere
