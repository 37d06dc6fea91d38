#pragma once

// Colours taken from album artwork: the ambient colour of the playing item
// (which tints the theme and the spectrum when they follow the artwork) and a
// vivid variant of any colour for accents on the dark background.
//
// Functions without state. ambientColor() decodes an image and belongs on a
// worker thread; vivid() is cheap and is called on the main thread.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QUrl>

#include <optional>

namespace quillmere::ArtworkColor {

// The mean colour of the artwork with its hue kept, saturation clamped to
// 0.40...0.85 and brightness to 0.45...0.78, opaque. The bytes are decoded when
// present (and the URL is then not tried, even when the bytes are no image);
// otherwise the image file at the URL. None without a usable image.
std::optional<QColor> ambientColor(const std::optional<QByteArray>& artworkData, const std::optional<QUrl>& coverURL);

// The same hue with saturation clamped to 0.62...0.90 and brightness raised to
// at least 0.86, opaque. An invalid colour is returned unchanged.
QColor vivid(const QColor& color);

// The mean colour of 64 samples at the centres of an 8 × 8 grid of equal
// cells (integer pixel coordinates, alpha ignored), opaque; none for an empty
// image.
std::optional<QColor> averageColor(const QImage& image);

} // namespace quillmere::ArtworkColor
