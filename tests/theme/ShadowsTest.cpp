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

} // namespace
} // namespace quillmere
