#include "library/SettingColor.h"

namespace quillmere {

std::optional<ColorComponents> srgbComponents(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    // The 16-bit components as exact reals: reading them back gives the same colour.
    const QRgba64 rgb = color.toRgb().rgba64();
    return ColorComponents { rgb.red() / 65535.0, rgb.green() / 65535.0, rgb.blue() / 65535.0 };
}

QColor colorFromComponents(const ColorComponents& components)
{
    return QColor::fromRgbF(
        static_cast<float>(components[0]), static_cast<float>(components[1]), static_cast<float>(components[2]), 1.0f);
}

} // namespace quillmere
