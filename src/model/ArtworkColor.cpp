/*
 * Derives colours from cover art. The image is decoded from embedded bytes or from a local regular
 * file, converted to sRGB, and averaged over a fixed grid of samples. The mean is then clamped in
 * saturation and brightness through HSV. vivid() applies the same HSV clamp, with higher bounds,
 * to any colour.
 */
#include "model/ArtworkColor.h"

#include "platform/FileStatus.h"

#include <QColorSpace>

#include <algorithm>

namespace quillmere::ArtworkColor {
namespace {

// Samples per side of the grid, so averageColor() reads kGrid × kGrid = 64 pixels.
constexpr int kGrid = 8;

// Replaces a value at or below the lower bound by the lower bound and one above
// the upper bound by the upper bound.
double clamped(double value, double lower, double upper)
{
    return std::clamp(value, lower, upper);
}

// The image in sRGB, which stands for the display's RGB here.
QImage inDisplayRgb(QImage image)
{
    // An image with no valid colour space is returned unconverted and is taken to be sRGB already.
    const QColorSpace space = image.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    return image;
}

QColor withHsv(
    const QColor& rgb, double saturationLow, double saturationHigh, double brightnessLow, double brightnessHigh)
{
    float hue = 0;
    float saturation = 0;
    float brightness = 0;
    rgb.getHsvF(&hue, &saturation, &brightness);
    // Qt reports hue -1 for greys. Setting it to 0 keeps fromHsvF's hue in range, and the
    // saturation clamp then applies with that hue.
    if (hue < 0) // achromatic
        hue = 0;
    return QColor::fromHsvF(hue, static_cast<float>(clamped(saturation, saturationLow, saturationHigh)),
        static_cast<float>(clamped(brightness, brightnessLow, brightnessHigh)), 1.0f);
}

} // namespace

std::optional<QColor> averageColor(const QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    if (image.isNull() || width < 1 || height < 1)
        return std::nullopt;
    double red = 0;
    double green = 0;
    double blue = 0;
    int count = 0;
    for (int i = 0; i < kGrid; ++i) {
        for (int j = 0; j < kGrid; ++j) {
            // These are cell centres. For a width of 160, width/16 is 10 and each cell is 20 wide,
            // giving x = 10, 30, …, 150.
            const int x = width / 16 + (i * width) / kGrid;
            const int y = height / 16 + (j * height) / kGrid;
            if (!image.valid(x, y))
                continue;
            const QColor sample = image.pixelColor(x, y).toRgb();
            // Samples that fail either check are left out of the count rather than counted as
            // black.
            if (!sample.isValid())
                continue;
            red += sample.redF();
            green += sample.greenF();
            blue += sample.blueF();
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    // Alpha is never summed, so the mean is opaque whatever the image's transparency.
    return QColor::fromRgbF(
        static_cast<float>(red / count), static_cast<float>(green / count), static_cast<float>(blue / count), 1.0f);
}

std::optional<QColor> ambientColor(const std::optional<QByteArray>& artworkData, const std::optional<QUrl>& coverURL)
{
    QImage image;
    if (artworkData) {
        image = QImage::fromData(*artworkData);
    } else if (coverURL) {
        // A folder or a pipe named like an image would make the decoder fail or wait forever.
        if (!coverURL->isLocalFile() || !fileStatus(coverURL->toLocalFile()).isRegularFile)
            return std::nullopt;
        image = QImage(coverURL->toLocalFile());
    } else {
        return std::nullopt;
    }
    if (image.isNull())
        return std::nullopt;
    const std::optional<QColor> average = averageColor(inDisplayRgb(image));
    if (!average)
        return std::nullopt;
    return withHsv(*average, 0.40, 0.85, 0.45, 0.78);
}

QColor vivid(const QColor& color)
{
    const QColor rgb = color.toRgb();
    if (!color.isValid() || !rgb.isValid())
        return color;
    return withHsv(rgb, 0.62, 0.90, 0.86, 1.0);
}

} // namespace quillmere::ArtworkColor
