/*
 * Tests the artwork colour helpers. averageColor samples an eight-by-eight grid of cell centres
 * and returns nothing for a null image. ambientColor decodes given bytes, or reads the file only
 * when no bytes are given, and holds saturation and value within fixed bounds. vivid makes an
 * opaque variant of a colour.
 */
#include "model/ArtworkColor.h"

#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using namespace ArtworkColor;

// A one-pixel image must average to its own colour.
QImage filled(const QColor& color, int size = 8)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// hsvHueF is -1 for achromatic colours, so the hue is compared after clamping at 0. Alpha must be
// exactly 1: every result is opaque.
void expectHsv(const QColor& color, double hue, double saturation, double value)
{
    EXPECT_NEAR(std::max(0.0f, color.hsvHueF()), hue, 0.002);
    EXPECT_NEAR(color.hsvSaturationF(), saturation, 0.002);
    EXPECT_NEAR(color.valueF(), value, 0.002);
    EXPECT_EQ(color.alphaF(), 1.0f);
}

TEST(ArtworkColorTest, AveragesTheCentresOfAnEightByEightGrid)
{
    const std::optional<QColor> single = averageColor(filled(QColor(10, 200, 30), 1));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->rgb(), QColor(10, 200, 30).rgb());

    // 16 × 16 is sampled at 1, 3, ..., 15: only those pixels are white.
    QImage grid(16, 16, QImage::Format_RGB32);
    grid.fill(Qt::black);
    for (int x = 1; x < 16; x += 2) {
        for (int y = 1; y < 16; y += 2)
            grid.setPixelColor(x, y, Qt::white);
    }
    const std::optional<QColor> average = averageColor(grid);
    ASSERT_TRUE(average);
    EXPECT_EQ(average->rgb(), QColor(Qt::white).rgb());

    // Half the sampled columns red, half blue: the mean of the two.
    QImage halves(100, 40, QImage::Format_RGB32);
    halves.fill(Qt::red);
    for (int x = 50; x < 100; ++x) {
        for (int y = 0; y < 40; ++y)
            halves.setPixelColor(x, y, Qt::blue);
    }
    const std::optional<QColor> mixed = averageColor(halves);
    ASSERT_TRUE(mixed);
    EXPECT_NEAR(mixed->redF(), 0.5, 0.01);
    EXPECT_NEAR(mixed->blueF(), 0.5, 0.01);
    // A null image has no pixels to sample, so there is no colour.
    EXPECT_FALSE(averageColor(QImage()));
}

TEST(ArtworkColorTest, ClampsTheAmbientColourOfTheArtwork)
{
    const auto ambient
        = [](const QColor& color) { return ambientColor(test::encodedImage(filled(color)), std::nullopt); };
    // The cases imply saturation bounds of 0.40 to 0.85 and value bounds of 0.45 to 0.78. Red at
    // full saturation and value drops to 0.85 and 0.78. White and black rise from saturation 0 to
    // 0.40. Grey 128 already lies within the value bounds, so it keeps 128/255 ≈ 0.502.
    expectHsv(*ambient(Qt::red), 0.0, 0.85, 0.78);
    expectHsv(*ambient(Qt::white), 0.0, 0.40, 0.78);
    expectHsv(*ambient(Qt::black), 0.0, 0.40, 0.45);
    expectHsv(*ambient(QColor(128, 128, 128)), 0.0, 0.40, 128.0 / 255.0);
    expectHsv(*ambient(QColor::fromHsvF(0.6f, 0.6f, 0.6f)), 0.6, 0.6, 0.6);
}

TEST(ArtworkColorTest, TriesTheBytesFirstAndTheFileOnlyWithoutBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cover.png"));
    ASSERT_TRUE(filled(Qt::blue).save(path));
    const QUrl url = QUrl::fromLocalFile(path);

    const std::optional<QColor> fromFile = ambientColor(std::nullopt, url);
    ASSERT_TRUE(fromFile);
    EXPECT_NEAR(fromFile->hsvHueF(), 240.0 / 360.0, 0.002);
    // Undecodable bytes yield nothing even though the file is a valid image: bytes that are
    // present, empty ones included, stop the fall-back to the file.
    EXPECT_FALSE(ambientColor(QByteArray("not an image"), url));
    EXPECT_FALSE(ambientColor(QByteArray(), url));
    EXPECT_FALSE(ambientColor(std::nullopt, QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.png")))));
    EXPECT_FALSE(ambientColor(std::nullopt, std::nullopt));
}

TEST(ArtworkColorTest, MakesVividOpaqueVariants)
{
    // Black becomes 0.62 saturation and 0.86 value, and full saturation is capped at 0.90. A
    // colour already in range keeps its HSV but loses its transparency.
    expectHsv(vivid(Qt::black), 0.0, 0.62, 0.86);
    expectHsv(vivid(QColor::fromHsvF(0.3f, 1.0f, 1.0f)), 0.3, 0.90, 1.0);
    expectHsv(vivid(QColor::fromHsvF(0.5f, 0.7f, 0.9f, 0.5f)), 0.5, 0.7, 0.9);
    EXPECT_FALSE(vivid(QColor()).isValid());
}

} // namespace
} // namespace quillmere
