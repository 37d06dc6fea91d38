#pragma once

// Colour settings as they are stored: the red, green and blue components in
// sRGB as reals from 0 to 1, without opacity.
//
// The reals are kept beside the QColor a setting shows, because a QColor holds
// 16-bit components: a colour read back from the settings is written again
// with exactly the numbers it was read with, so it never drifts from launch to
// launch.

#include <QColor>

#include <array>
#include <optional>

namespace quillmere {

using ColorComponents = std::array<double, 3>;

// The sRGB components of a colour given in any spec, opacity dropped; none for an invalid colour.
std::optional<ColorComponents> srgbComponents(const QColor& color);

// The opaque sRGB colour of the components.
QColor colorFromComponents(const ColorComponents& components);

} // namespace quillmere
