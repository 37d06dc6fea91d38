#include "app/SceneWindow.h"

#include "app/EdgeGrip.h"
#include "app/WindowChrome.h"
#include "theme/AppTheme.h"
#include "theme/SymbolButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QExposeEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace quillmere {

namespace {

constexpr int kMenuButtonSide = 26;
constexpr QPoint kMenuButtonPosition(12, 10);

} // namespace

SceneWindow::SceneWindow(const QString& identifier, const QString& title, QWidget* content, const Options& options)
    : m_options(options)
    , m_content(content)
{
    setObjectName(identifier);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);

    if (options.resizable) {
        if (options.minimumSize.isValid())
            setMinimumSize(options.minimumSize);
        else
            layout->activate(); // the content's minimum holds from the start, shown or not
        resize(options.size);
    } else {
        setFixedSize(options.size);
        // A window that cannot change its size offers no maximise button in the manager's frame.
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    }

    if (options.hiddenTitleBar && drawsOwnChrome()) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        m_chrome = new WindowChrome(options.resizable, this);
        connect(m_chrome, &WindowChrome::minimizeRequested, this, &QWidget::showMinimized);
        connect(m_chrome, &WindowChrome::maximizeToggled, this, &SceneWindow::toggleMaximized);
        connect(m_chrome, &WindowChrome::closeRequested, this, &QWidget::close);
        if (options.resizable) {
            const std::array<Qt::Edges, 8> edges { Qt::LeftEdge, Qt::RightEdge, Qt::TopEdge, Qt::BottomEdge,
                Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge, Qt::BottomEdge | Qt::LeftEdge,
                Qt::BottomEdge | Qt::RightEdge };
            for (size_t i = 0; i < edges.size(); ++i)
                m_grips[i] = new EdgeGrip(edges[i], this);
        }
    }
    m_menuButton = new SymbolButton(QStringLiteral("line.3.horizontal"), 14, AppTheme::secondaryText(), this);
    m_menuButton->setFrameSide(kMenuButtonSide);
    m_menuButton->resize(m_menuButton->sizeHint());
    m_menuButton->setAccessibleName(QStringLiteral("Menu"));
    m_menuButton->hide();
    connect(m_menuButton, &SymbolButton::clicked, this, [this] {
        if (m_chromeMenu)
            m_chromeMenu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
    });
    placeChrome();
}

bool SceneWindow::drawsOwnChrome()
{
    return qEnvironmentVariable("QUILLMERE_NATIVE_DECORATIONS") != QLatin1String("1");
}

void SceneWindow::setChromeMenu(QMenu* menu)
{
    m_chromeMenu = menu;
    m_menuButton->setVisible(menu != nullptr);
    placeChrome();
}

void SceneWindow::open()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void SceneWindow::dismiss()
{
    if (isVisible())
        hide();
}

void SceneWindow::toggleMaximized()
{
    if (!m_options.resizable)
        return;
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void SceneWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (QWindow* handle = windowHandle())
        handle->installEventFilter(this); // once: a filter installed again replaces itself
    if (!event->spontaneous())
        Q_EMIT shown();
}

bool SceneWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The views take a change of the view model a moment later, in one queued
    // refresh for all the signals it sends, and the layouts follow in queued
    // requests of their own. A paint the window system asks for would be made
    // at once, between the change and them: it would show the lists of before
    // in the layout of before beside parts that changed. So it is asked again
    // behind what is queued, as the window's own repaints are.
    if (event->type() == QEvent::Expose && event->spontaneous() && watched == windowHandle()
        && windowHandle()->isExposed()) {
        QCoreApplication::postEvent(
            windowHandle(), new QExposeEvent(QRegion(QRect(QPoint(), size()))), Qt::LowEventPriority);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SceneWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        Q_EMIT hidden();
}

void SceneWindow::closeEvent(QCloseEvent* event)
{
    // Closing only hides: the window and its content live for the whole run.
    event->accept();
}

void SceneWindow::keyPressEvent(QKeyEvent* event)
{
    if (m_options.escapeDismisses && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SceneWindow::mousePressEvent(QMouseEvent* event)
{
    // Presses reach the window only where no child took them: empty background.
    if (!hasOwnChrome() || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    event->accept();
    m_pressed = true;
    m_handMoving = false;
    m_pressPosition = event->globalPosition().toPoint();
    m_startPosition = pos();
}

void SceneWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return QWidget::mouseMoveEvent(event);
    const QPoint delta = event->globalPosition().toPoint() - m_pressPosition;
    if (!m_handMoving) {
        if (delta.manhattanLength() < QApplication::startDragDistance())
            return;
        // The move starts on the first travel, not on the press, so that a
        // double-click still reaches the window.
        if (windowHandle() && windowHandle()->startSystemMove()) {
            m_pressed = false;
            return;
        }
        m_handMoving = true;
    }
    move(m_startPosition + delta);
}

void SceneWindow::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    m_handMoving = false;
    QWidget::mouseReleaseEvent(event);
}

void SceneWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (hasOwnChrome() && event->button() == Qt::LeftButton && event->position().y() < kTopStripHeight) {
        m_pressed = false;
        toggleMaximized();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void SceneWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChrome();
}

void SceneWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        placeChrome();
}

void SceneWindow::placeChrome()
{
    if (m_chrome) {
        m_chrome->updateMaximized(isMaximized());
        m_chrome->move(width() - m_chrome->width() - kChromeInset, kChromeInset);
        m_chrome->raise();
    }
    m_menuButton->move(kMenuButtonPosition);
    m_menuButton->raise();

    const bool gripsShown = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    const int w = width();
    const int h = height();
    const int g = kEdgeGripWidth;
    for (EdgeGrip* grip : m_grips) {
        if (!grip)
            continue;
        const Qt::Edges e = grip->edges();
        const int x = (e & Qt::LeftEdge) ? 0 : (e & Qt::RightEdge) ? w - g : g;
        const int y = (e & Qt::TopEdge) ? 0 : (e & Qt::BottomEdge) ? h - g : g;
        const int gw = (e & (Qt::LeftEdge | Qt::RightEdge)) ? g : w - 2 * g;
        const int gh = (e & (Qt::TopEdge | Qt::BottomEdge)) ? g : h - 2 * g;
        grip->setGeometry(x, y, gw, gh);
        grip->setVisible(gripsShown);
        grip->raise();
    }
}

} // namespace quillmere
