/*
 * Builds the tray popup around one MenuBarPlayerView and places it. The constructor fixes the
 * window's size from the view's height hint. popUp picks the screen under the tray icon or the
 * pointer, asks the static placement for a top left inside that screen's available area, then
 * shows, raises and activates the window.
 */
#include "app/TrayPlayerPopup.h"

#include "player/MenuBarPlayerView.h"
#include "theme/AppTheme.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmere {

namespace {

// Pixels kept free between the tray icon's rectangle and the popup's nearer edge.
constexpr int kGap = 4;

} // namespace

TrayPlayerPopup::TrayPlayerPopup(LibraryViewModel& library)
    : QWidget(nullptr, Qt::Popup)
    , m_view(new MenuBarPlayerView(library, this))
{
    setObjectName(QStringLiteral("trayPlayer"));
    setWindowTitle(QStringLiteral("Quillmere"));
    setAttribute(Qt::WA_StyledBackground);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::panel());
    setPalette(palette);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // The height is read once, from the view's size hint at construction; a later change of the
    // hint leaves the popup's size as it is.
    setFixedSize(kWidth, m_view->sizeHint().height());
}

QPoint TrayPlayerPopup::placement(const QRect& anchor, const QPoint& pointer, const QSize& size, const QRect& screen)
{
    QPoint origin;
    if (anchor.isValid() && !anchor.isEmpty()) {
        const bool upperHalf = anchor.center().y() < screen.center().y();
        // QRect::right() is the last column inside the rectangle, so right() + 1 - width lines up
        // the two right edges: an anchor spanning x 1800..1823 with width 280 gives x 1544.
        origin.setX(anchor.right() + 1 - size.width());
        origin.setY(upperHalf ? anchor.bottom() + 1 + kGap : anchor.top() - kGap - size.height());
    } else {
        origin = pointer;
    }
    // The upper bound never falls below the left edge, so a popup wider than the screen sits at
    // screen.left() and std::clamp never gets a low above its high.
    const int x = std::clamp(origin.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    const int y = std::clamp(origin.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return QPoint(x, y);
}

void TrayPlayerPopup::popUp(const QRect& anchor, const QPoint& pointer)
{
    // An empty but valid anchor is still probed at its centre here, while placement treats it as
    // absent and uses the pointer.
    const QPoint probe = anchor.isValid() ? anchor.center() : pointer;
    QScreen* screen = QGuiApplication::screenAt(probe);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(), size());
    move(placement(anchor, pointer, size(), area));
    show();
    raise();
    activateWindow();
}

} // namespace quillmere
