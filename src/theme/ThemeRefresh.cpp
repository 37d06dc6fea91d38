#include "theme/ThemeRefresh.h"

#include <QApplication>
#include <QWidget>

namespace quillmere {

void repaintAllWindows()
{
    // A window's update repaints every child that lies in it.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible())
            window->update();
    }
}

} // namespace quillmere
