#pragma once

// A corner radius as a view keeps it: either a fixed value or one of the
// theme's three variable radii, looked up anew each time the view paints, so
// that a change of the corner style reshapes open windows at their next paint.
//
//   AlbumArtwork artwork(album, CornerRadius::medium());   // follows the theme
//   ArtworkPlaceholder tile(0);                            // fixed, square corners

#include "theme/AppTheme.h"

#include <QtGlobal>

namespace quillmere {

class CornerRadius {
public:
    enum class Role { fixed, small, medium, large };

    // A fixed radius in logical pixels.
    constexpr CornerRadius(qreal fixed = 0) // NOLINT(google-explicit-constructor): a radius is a number
        : m_role(Role::fixed)
        , m_fixed(fixed)
    {
    }

    static constexpr CornerRadius small() { return CornerRadius(Role::small); }
    static constexpr CornerRadius medium() { return CornerRadius(Role::medium); }
    static constexpr CornerRadius large() { return CornerRadius(Role::large); }

    Role role() const { return m_role; }

    // The radius in logical pixels, read from the theme now for the variable roles.
    qreal value() const
    {
        switch (m_role) {
        case Role::small:
            return AppTheme::radiusSmall();
        case Role::medium:
            return AppTheme::radiusMedium();
        case Role::large:
            return AppTheme::radiusLarge();
        case Role::fixed:
            break;
        }
        return m_fixed;
    }

    friend constexpr bool operator==(const CornerRadius& a, const CornerRadius& b)
    {
        return a.m_role == b.m_role && (a.m_role != Role::fixed || a.m_fixed == b.m_fixed);
    }

private:
    constexpr explicit CornerRadius(Role role)
        : m_role(role)
    {
    }

    Role m_role;
    qreal m_fixed = 0;
};

} // namespace quillmere
