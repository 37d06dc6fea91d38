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

// What an accent keeps against the surface it is drawn on: the least asked of
// a control's parts and of large text against what lies beside them.
constexpr qreal kShownContrast = 3.0;
// The strongest tint of an accent that a foreground in the same accent lies
// on: the drop overlay's icon tile (capsules and the playing row are fainter).
constexpr qreal kOwnTintOpacity = 0.14;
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

// `top` at `opacity` over the opaque `bottom`, blended as the painter blends.
QColor over(const QColor& bottom, const QColor& top, qreal opacity)
{
    const auto mix = [opacity](qreal below, qreal above) { return below + (above - below) * opacity; };
    return QColor::fromRgbF(float(mix(bottom.redF(), top.redF())), float(mix(bottom.greenF(), top.greenF())),
        float(mix(bottom.blueF(), top.blueF())));
}

VariablePart& variablePart()
{
    static VariablePart part;
    return part;
}

// The shade of the colour nearest its own lightness, on the way to the end (1: white, 0: black), that the test
// accepts; the end itself must pass it. Along that way the shades at the same hue and saturation only grow lighter
// (or darker), so it is found by halving the interval; each is taken as the 8-bit colour it is drawn with, so that
// what is drawn is what passed.
template <typename Accepts> QColor nearestShade(const QColor& color, float end, Accepts accepts)
{
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    float alpha = 1;
    color.toHsl().getHslF(&hue, &saturation, &lightness, &alpha);
    const auto shade = [&](float value) { return QColor(QColor::fromHslF(hue, saturation, value).rgb()); };
    float from = lightness; // not accepted
    float to = end; // accepted
    for (int step = 0; step < 24; ++step) {
        const float middle = (from + to) / 2;
        if (accepts(shade(middle)))
            to = middle;
        else
            from = middle;
    }
    QColor shown = shade(to);
    shown.setAlphaF(color.alphaF());
    return shown;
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

QColor shownOn(const QColor& color, const QColor& surface)
{
    const auto shows = [&surface](const QColor& shade) { return contrastRatio(shade, surface) >= kShownContrast; };
    if (shows(color))
        return color;
    // Toward white on a surface white stands out from more than black does, else toward black; past the
    // surface's own lightness, not before it: a colour darker than a dark surface it does not show on is lifted
    // to the far side of it.
    const bool lighter = contrastRatio(Qt::white, surface) >= contrastRatio(Qt::black, surface);
    return nearestShade(color, lighter ? 1.0f : 0.0f, [&](const QColor& candidate) {
        const bool beyond
            = lighter ? luminance(candidate) > luminance(surface) : luminance(candidate) < luminance(surface);
        return beyond && shows(candidate);
    });
}

QColor shownOnDark(const QColor& color)
{
    // The surface lightens with the shade that tints it: lifted against the
    // surface the last shade makes until the shade no longer changes. The
    // shades only grow lighter, in 8-bit steps, so this ends within a few rounds.
    QColor shown = color;
    for (int round = 0; round < 64; ++round) {
        const QColor next = shownOn(color, over(panelRaised(), shown, kOwnTintOpacity));
        if (next == shown)
            break;
        shown = next;
    }
    return shown;
}

QColor litBeside(const QColor& color, const QColor& unlit)
{
    const QColor rgb = color.toRgb();
    const qreal chroma
        = std::max({ rgb.redF(), rgb.greenF(), rgb.blueF() }) - std::min({ rgb.redF(), rgb.greenF(), rgb.blueF() });
    const auto lit = [&unlit](const QColor& shade) {
        return luminance(shade) > luminance(unlit) && contrastRatio(shade, unlit) >= kLitContrast;
    };
    if (chroma >= kLitChroma || lit(color))
        return color;
    // Lighter, up to white: lit beside any unlit colour the dark surfaces take.
    return nearestShade(color, 1.0f, lit);
}

QColor contentOn(const QColor& fill)
{
    return contrastRatio(Qt::black, fill) >= kBlackContentContrast ? QColor(Qt::black) : QColor(Qt::white);
}

QColor accent()
{
    return variablePart().accent;
}
QColor shownAccent()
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
