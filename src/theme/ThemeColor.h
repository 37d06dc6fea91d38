#pragma once

// A colour as a view keeps it: a fixed colour, or the theme's accent or
// window background (optionally at an opacity), looked up anew at each paint
// so that an accent change recolours open windows at their next paint. The
// accent is the one the views draw, lifted where it would not show on the
// dark surfaces (AppTheme::shownAccent); the colour of a glyph on a fill of
// it is looked up the same way.
//
//   CapsuleLabel hint(text, "arrow.down.doc", ThemeColor::accent());
//   ThemeColor selection = ThemeColor::accent(0.16);
//   play->setCircle(ThemeColor::accent());  // its glyph: ThemeColor::onAccentFill(0.78)

#include "theme/AppTheme.h"

#include <QColor>

namespace quillmere {

// The colour at a fraction of its own opacity: withOpacity(accent, 0.5) is
// the accent half as opaque as it is.
inline QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

class ThemeColor {
public:
    enum class Role { fixed, accent, litAccent, onAccentFill, windowBackground };

    ThemeColor(const QColor& fixed = QColor()) // NOLINT(google-explicit-constructor): any colour will do
        : m_fixed(fixed)
    {
    }
    ThemeColor(Qt::GlobalColor fixed) // NOLINT(google-explicit-constructor)
        : m_fixed(fixed)
    {
    }

    static ThemeColor accent(qreal opacity = 1.0) { return ThemeColor(Role::accent, opacity); }
    static ThemeColor onAccentFill(qreal opacity = 1.0) { return ThemeColor(Role::onAccentFill, opacity); }
    // The accent of a control that is on, beside the colour the control has while off
    // (AppTheme::litBeside(AppTheme::shownAccent(), unlit)).
    static ThemeColor litAccent(const QColor& unlit)
    {
        ThemeColor color(Role::litAccent, 1.0);
        color.m_fixed = unlit;
        return color;
    }
    static ThemeColor windowBackground(qreal opacity = 1.0) { return ThemeColor(Role::windowBackground, opacity); }

    Role role() const { return m_role; }

    // The colour now: the theme's value for the variable roles, times the opacity.
    QColor value() const
    {
        QColor color = m_fixed;
        switch (m_role) {
        case Role::fixed:
            return color;
        case Role::accent:
            color = AppTheme::shownAccent();
            break;
        case Role::litAccent:
            color = AppTheme::litBeside(AppTheme::shownAccent(), m_fixed);
            break;
        case Role::onAccentFill:
            color = AppTheme::contentOn(AppTheme::shownAccent());
            break;
        case Role::windowBackground:
            color = AppTheme::windowBackground();
            break;
        }
        return withOpacity(color, m_opacity);
    }

    friend bool operator==(const ThemeColor& a, const ThemeColor& b)
    {
        return a.m_role == b.m_role && a.m_fixed == b.m_fixed && a.m_opacity == b.m_opacity;
    }

private:
    ThemeColor(Role role, qreal opacity)
        : m_role(role)
        , m_opacity(opacity)
    {
    }

    Role m_role = Role::fixed;
    QColor m_fixed;
    qreal m_opacity = 1.0;
};

} // namespace quillmere
