#include "theme/AppTheme.h"

#include "theme/ResolvedTheme.h"

#include <algorithm>
#include <cmath>

namespace quillmere::AppTheme {

namespace {

QColor srgb(double red, double green, double blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
}

struct VariablePart {
    QColor accent = defaultAccent();
    QColor windowBackground = defaultWindowBackground();
    qreal radiusLarge = 12;
    qreal radiusMedium = 9;
    qreal radiusSmall = 7;
};

// A fill standing out from the window background by less than this does not
// show there: it is a custom colour nearly as dark as the window (the vivid
// artwork colours and the named accents stand out by 2 : 1 or more).
constexpr qreal kTooDarkContrast = 1.5;
// What a fill lifted from too dark keeps against the lightest dark surface:
// the least asked of a control's parts against what lies beside them.
constexpr qreal kLiftedContrast = 3.0;
// Black content keeps to every named and vivid accent (the deepest vivid blue
// gives it 2.2 : 1); on a fill darker than that it turns white.
constexpr qreal kBlackContentContrast = 2.0;

qreal linear(qreal channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The relative luminance of an opaque sRGB colour (0 black ... 1 white).
qreal luminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

VariablePart& variablePart()
{
    static VariablePart part;
    return part;
}

} // namespace

const QColor& sidebarBackground()
{
    static const QColor color = srgb(0.07, 0.075, 0.082);
    return color;
}

const QColor& panel()
{
    static const QColor color = srgb(0.105, 0.112, 0.12);
    return color;
}

const QColor& panelRaised()
{
    static const QColor color = srgb(0.145, 0.154, 0.166);
    return color;
}

const QColor& controlBackground()
{
    static const QColor color = srgb(0.08, 0.086, 0.094);
    return color;
}

const QColor& primaryText()
{
    static const QColor color = srgb(0.985, 0.982, 0.96);
    return color;
}

const QColor& secondaryText()
{
    static const QColor color = srgb(0.79, 0.8, 0.78);
    return color;
}

const QColor& tertiaryText()
{
    static const QColor color = srgb(0.62, 0.64, 0.63);
    return color;
}

const QColor& warmAccent()
{
    static const QColor color = srgb(1.0, 0.52, 0.4);
    return color;
}

const QColor& gold()
{
    static const QColor color = srgb(1.0, 0.78, 0.3);
    return color;
}

const QColor& defaultAccent()
{
    static const QColor color = srgb(0.42, 0.92, 0.78);
    return color;
}

const QColor& defaultWindowBackground()
{
    static const QColor color = srgb(0.045, 0.048, 0.052);
    return color;
}

const QColor& line()
{
    static const QColor color = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.16f);
    return color;
}

qreal contrastRatio(const QColor& a, const QColor& b)
{
    const qreal first = luminance(a);
    const qreal second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor shownOnDark(const QColor& fill)
{
    if (contrastRatio(fill, windowBackground()) >= kTooDarkContrast)
        return fill;
    const auto shows = [](const QColor& color) { return contrastRatio(color, panelRaised()) >= kLiftedContrast; };
    // Lighter at the same hue and saturation: the least lightness that shows
    // (white always does), found by halving the interval.
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    float alpha = 1;
    fill.toHsl().getHslF(&hue, &saturation, &lightness, &alpha);
    float dark = lightness;
    float light = 1;
    for (int step = 0; step < 16; ++step) {
        const float middle = (dark + light) / 2;
        if (shows(QColor::fromHslF(hue, saturation, middle)))
            light = middle;
        else
            dark = middle;
    }
    return QColor::fromHslF(hue, saturation, light, alpha).toRgb();
}

QColor contentOn(const QColor& fill)
{
    return contrastRatio(Qt::black, fill) >= kBlackContentContrast ? QColor(Qt::black) : QColor(Qt::white);
}

QColor accent()
{
    return variablePart().accent;
}
QColor accentFill()
{
    return shownOnDark(accent());
}
QColor windowBackground()
{
    return variablePart().windowBackground;
}
qreal radiusLarge()
{
    return variablePart().radiusLarge;
}
qreal radiusMedium()
{
    return variablePart().radiusMedium;
}
qreal radiusSmall()
{
    return variablePart().radiusSmall;
}

void apply(const ResolvedTheme& theme)
{
    setAccent(theme.accent);
    setRadiusLarge(theme.radiusLarge);
    setRadiusMedium(theme.radiusMedium);
    setRadiusSmall(theme.radiusSmall);
    setWindowBackground(theme.windowBackground);
}

void setAccent(const QColor& color)
{
    variablePart().accent = color;
}
void setWindowBackground(const QColor& color)
{
    variablePart().windowBackground = color;
}
void setRadiusLarge(qreal radius)
{
    variablePart().radiusLarge = radius;
}
void setRadiusMedium(qreal radius)
{
    variablePart().radiusMedium = radius;
}
void setRadiusSmall(qreal radius)
{
    variablePart().radiusSmall = radius;
}

} // namespace quillmere::AppTheme
