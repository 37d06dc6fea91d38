#pragma once

// Views read the theme's variable part (accent, radii, window background) at
// each paint; this makes one repaint whenever a setting behind it changes,
// and whenever the artwork colour that an ambient accent follows changes.
//
// Thread: main thread.

#include "library/LibraryViewModel.h"

#include <QWidget>

namespace quillmere {

inline void repaintOnThemeChange(LibraryViewModel& library, QWidget* view)
{
    for (auto signal : { &LibraryViewModel::themeAccentModeChanged, &LibraryViewModel::customThemeAccentChanged,
             &LibraryViewModel::themeCornerStyleChanged, &LibraryViewModel::themeBackgroundStyleChanged,
             &LibraryViewModel::ambientColorChanged })
        QObject::connect(&library, signal, view, qOverload<>(&QWidget::update));
}

} // namespace quillmere
