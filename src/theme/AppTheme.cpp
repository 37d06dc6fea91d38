#include "theme/AppTheme.h"

#include "theme/ResolvedTheme.h"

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

QColor accent()
{
    return variablePart().accent;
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
