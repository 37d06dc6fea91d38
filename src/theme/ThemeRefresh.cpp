/*
 * Re-applies the dark style, then schedules a repaint of every visible widget in every visible
 * top-level window, so that views read the theme anew.
 */
#include "theme/ThemeRefresh.h"

#include "theme/DarkStyle.h"

#include <QApplication>
#include <QWidget>

namespace quillmere {

void refreshAppearance()
{
    // The palette is rebuilt first, so the paints queued next already see it.
    applyDarkStyle();
    repaintAllWindows();
}

void repaintAllWindows()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!window->isVisible())
            continue;
        window->update();
        const QList<QWidget*> children = window->findChildren<QWidget*>();
        for (QWidget* child : children) {
            if (child->isVisible())
                child->update();
        }
    }
}

} // namespace quillmere
