#include "player/MiniWindowPlacement.h"

#include "platform/Scheduler.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace quillmere::MiniWindowPlacement {

namespace {

// One pending placement; it deletes itself once it placed the window or gave up.
class PlacementTask {
public:
    PlacementTask(Scheduler& scheduler, const QRect& mainFrame)
        : m_mainFrame(mainFrame)
        , m_timer(scheduler.makeTimer(TimerKind::singleShot, [this] { look(); }))
    {
        // The first look comes after the caller has opened and closed its windows.
        m_timer->start(std::chrono::milliseconds(0));
    }

private:
    void look()
    {
        if (QWidget* mini = visibleWindow(u"mini")) {
            QScreen* screen = mini->screen() ? mini->screen() : QGuiApplication::primaryScreen();
            const std::optional<QRect> visible
                = screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
            mini->move(placedOrigin(m_mainFrame, mini->frameGeometry().size(), visible));
            delete this;
            return;
        }
        if (++m_looks >= kMaximumLooks) {
            delete this;
            return;
        }
        m_timer->start(kLookInterval);
    }

    QRect m_mainFrame;
    int m_looks = 0;
    std::unique_ptr<Timer> m_timer;
};

} // namespace

QPoint placedOrigin(const QRect& mainFrame, const QSize& size, const std::optional<QRect>& visibleArea)
{
    const QPointF centre = QRectF(mainFrame).center();
    const int x0 = qRound(centre.x() - size.width() * 0.5);
    const int y0 = qRound(centre.y() - size.height() * 0.5);
    if (!visibleArea)
        return QPoint(x0, y0);
    const QRect& v = *visibleArea;
    const int right = v.x() + v.width();
    const int bottom = v.y() + v.height();
    const int x = std::min(std::max(x0, v.x()), std::max(v.x(), right - size.width()));
    // A window taller than the area keeps its bottom edge on the area's bottom edge.
    const int y = std::max(std::min(y0, bottom - size.height()), std::min(v.y(), bottom - size.height()));
    return QPoint(x, y);
}

QWidget* visibleWindow(QStringView prefix)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible() && window->objectName().startsWith(prefix))
            return window;
    }
    return nullptr;
}

bool windowSystemPlacesWindows()
{
    // A Wayland compositor places every window itself and ignores a client's moves.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void centerOnMainWindow(Scheduler& scheduler)
{
    if (!windowSystemPlacesWindows())
        return;
    QWidget* main = visibleWindow(u"main");
    if (!main)
        main = QApplication::activeWindow();
    if (!main)
        return;
    new PlacementTask(scheduler, main->frameGeometry());
}

} // namespace quillmere::MiniWindowPlacement
