#include "app/MainShellView.h"

#include "app/ChassisBezel.h"
#include "app/DropOverlay.h"
#include "app/MaintenanceSheet.h"
#include "app/SidebarView.h"
#include "app/WindowOpacity.h"
#include "browser/LibraryContentView.h"
#include "browser/LibraryToolbar.h"
#include "browser/TrackColumns.h"
#include "library/LibraryViewModel.h"
#include "player/FullScreenPlayerView.h"
#include "player/NowPlayingPanel.h"
#include "player/PlayerBar.h"
#include "theme/AppTheme.h"
#include "theme/Motion.h"
#include "theme/PaintBands.h"
#include "theme/ThemeColor.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {

constexpr std::chrono::milliseconds kPanelSlide(200);
constexpr std::chrono::milliseconds kFullPlayerFade(280);
constexpr std::chrono::milliseconds kWashFade(1600);

// A 1 px line in the theme's line colour over whatever lies beneath.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedWidth(1);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The translucent line runs the window's height: in bands, it stays on this thread.
        QPainter painter(this);
        paintInBands(painter, event->region(), [&] { painter.fillRect(rect(), AppTheme::line()); });
    }
};

bool carriesFileURL(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return false;
    const QList<QUrl> urls = mime->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

QVariantAnimation* transition(std::chrono::milliseconds duration, QObject* parent)
{
    auto* animation = new QVariantAnimation(parent);
    animation->setDuration(int(duration.count()));
    animation->setEasingCurve(Motion::easeInOut());
    return animation;
}

// The opaque `background` with `wash` at `opacity` of its own opacity laid over it.
QColor washed(const QColor& background, const QColor& wash, qreal opacity)
{
    const float a = wash.alphaF() * float(opacity);
    const auto over = [a](float below, float above) { return below + (above - below) * a; };
    return QColor::fromRgbF(over(background.redF(), wash.redF()), over(background.greenF(), wash.greenF()),
        over(background.blueF(), wash.blueF()));
}

} // namespace

MainShellView::MainShellView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_sidebar(new SidebarView(library))
    , m_content(new LibraryContentView(library))
    , m_panelColumn(new QWidget)
    , m_nowPlayingPanel(new NowPlayingPanel(library, m_panelColumn))
    , m_playerBar(new PlayerBar(library))
    , m_panelSlide(transition(kPanelSlide, this))
    , m_fullPlayerFade(transition(kFullPlayerFade, this))
    , m_import([&library](const QList<QUrl>& urls) { library.importDroppedURLs(urls); })
    , m_wash(new ColorFade(
          library.ambientColor(), kWashFade, [this] { update(); }, this))
{
    setAcceptDrops(true);
    // The shell paints every pixel of the window (its background is opaque in
    // every style), so nothing below it is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, AppTheme::primaryText());
    palette.setColor(QPalette::Text, AppTheme::primaryText());
    setPalette(palette);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar->setFixedWidth(kSidebarWidth);
    row->addWidget(m_sidebar);
    row->addWidget(new Divider);
    row->addWidget(m_content, 1);
    row->addWidget(m_panelColumn);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addLayout(row, 1);
    m_playerBar->setFixedHeight(kPlayerBarHeight);
    stack->addWidget(m_playerBar);

    // The panel keeps its width and slides: the column narrows and cuts it at its right edge.
    new Divider(m_panelColumn);
    m_panelColumn->installEventFilter(this);
    m_panelColumn->setFixedWidth(kNowPlayingPanelWidth + 1);
    m_panelColumn->setVisible(library.showNowPlayingPanel());

    // A window of its own, without a parent widget (see followFullPlayer()).
    m_fullScreenPlayer = new FullScreenPlayerView(library);
    m_fullScreenPlayer->hide();
    m_content->installEventFilter(this);

    // Overlays, back to front.
    m_dropOverlay = new DropOverlay(library, this);
    m_dropOverlay->hide();
    m_maintenanceSheet = new MaintenanceSheet(library, this);
    m_bezel = new ChassisBezel(library.spectrumTint(), this);

    connect(m_panelSlide, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& width) { m_panelColumn->setFixedWidth(width.toInt()); });
    connect(m_panelSlide, &QVariantAnimation::finished, this, [this] {
        if (!m_library.showNowPlayingPanel())
            m_panelColumn->hide();
        else
            fitPanel();
    });
    connect(m_fullPlayerFade, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& opacity) { m_fullScreenPlayer->setWindowOpacity(opacity.toReal()); });
    connect(m_fullPlayerFade, &QVariantAnimation::finished, this, [this] {
        if (!m_library.showFullPlayer())
            m_fullScreenPlayer->hide();
    });

    connect(&library, &LibraryViewModel::showNowPlayingPanelChanged, this, &MainShellView::followNowPlayingPanel);
    // The smallest size follows the panel and the texts of the language.
    connect(&library, &LibraryViewModel::showNowPlayingPanelChanged, this, &QWidget::updateGeometry);
    connect(&library, &LibraryViewModel::languageSettingChanged, this, &QWidget::updateGeometry);
    connect(&library, &LibraryViewModel::showFullPlayerChanged, this, &MainShellView::followFullPlayer);
    for (auto signal : { &LibraryViewModel::ambientColorChanged, &LibraryViewModel::spectrumTintModeChanged,
             &LibraryViewModel::customSpectrumColorChanged, &LibraryViewModel::themeAccentModeChanged,
             &LibraryViewModel::customThemeAccentChanged, &LibraryViewModel::themeBackgroundStyleChanged })
        connect(&library, signal, this, &MainShellView::followColors);
}

MainShellView::~MainShellView()
{
    delete m_fullScreenPlayer;
}

int MainShellView::browserLeastWidth() const
{
    // The browser: its toolbar, and its scrolling column with room for the
    // track table's columns at their least.
    const QScrollArea* scroll = m_content->scrollArea();
    int column = std::max(int(std::ceil(TrackColumns::kRowLeastWidth)) + 2 * LibraryContentView::kColumnPadding,
        scroll->widget() ? scroll->widget()->minimumSizeHint().width() : 0);
    column += 2 * scroll->frameWidth();
    if (scroll->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && !scroll->verticalScrollBar()->isHidden())
        column += scroll->verticalScrollBar()->sizeHint().width();
    return std::max(column, m_content->minimumSizeHint().width());
}

int MainShellView::panelWidth() const
{
    // The browser gives way first, down to its least; then the panel, down to its own.
    const int left = width() - kSidebarWidth - 1 - browserLeastWidth() - 1;
    return std::clamp(left, kNowPlayingPanelLeastWidth, kNowPlayingPanelWidth);
}

QSize MainShellView::minimumSizeHint() const
{
    const int panel = m_library.showNowPlayingPanel() ? kNowPlayingPanelLeastWidth + 1 : 0;
    const int width
        = std::max(kSidebarWidth + 1 + browserLeastWidth() + panel, m_playerBar->minimumSizeHint().width());
    return QSize(width, QWidget::minimumSizeHint().height()).expandedTo(kMinimumSize);
}

void MainShellView::fitPanel()
{
    if (m_panelSlide->state() == QAbstractAnimation::Running || m_panelColumn->isHidden())
        return;
    const int column = panelWidth() + 1;
    if (m_panelColumn->minimumWidth() != column || m_panelColumn->maximumWidth() != column) {
        m_panelColumn->setFixedWidth(column);
        // The columns take their places for the new width at once, not one frame later.
        layout()->activate();
    }
    placePanel();
}

void MainShellView::setTopTrailingReserve(int width)
{
    m_topTrailingReserve = std::max(0, width);
    updateToolbarReserve();
}

void MainShellView::updateToolbarReserve()
{
    // Only the part of the reserve that lies over the browser column: with
    // the panel shown, the buttons lie over the panel's empty top.
    const int browserRight = m_content->mapTo(this, QPoint(m_content->width(), 0)).x();
    m_content->toolbar()->setTopTrailingReserve(m_topTrailingReserve - (width() - browserRight));
}

MainShellView::WashStops MainShellView::washStops(qreal boost)
{
    return { boost + 0.16, boost * 0.6 + 0.09 };
}

void MainShellView::openURLs(const QList<QUrl>& urls)
{
    // One import for all, as a drop of the same files: one walk, one status, one start.
    if (!urls.isEmpty())
        m_import(urls);
}

void MainShellView::finishTransitions()
{
    if (m_panelSlide->state() == QAbstractAnimation::Running)
        m_panelSlide->setCurrentTime(m_panelSlide->duration());
    if (m_fullPlayerFade->state() == QAbstractAnimation::Running)
        m_fullPlayerFade->setCurrentTime(m_fullPlayerFade->duration());
    m_wash->finish();
    m_bezel->finishTransition();
}

void MainShellView::followNowPlayingPanel()
{
    const bool show = m_library.showNowPlayingPanel();
    const int from = m_panelColumn->isVisible() ? m_panelColumn->width() : 0;
    const int to = show ? panelWidth() + 1 : 0;
    m_panelSlide->stop();
    if (!Motion::enabled()) {
        m_panelColumn->setVisible(show);
        fitPanel();
        return;
    }
    m_panelColumn->setFixedWidth(from);
    m_panelColumn->show();
    m_panelSlide->setStartValue(from);
    m_panelSlide->setEndValue(to);
    m_panelSlide->start();
}

void MainShellView::followFullPlayer()
{
    // A full-screen window on the main window's screen, faded in and out,
    // shown only while the main window is.
    const bool show = m_library.showFullPlayer() && isVisible();
    m_fullPlayerFade->stop();
    // Where no compositor draws the fade, the window comes and goes at once.
    const bool fade = Motion::enabled() && WindowOpacity::isShown();
    if (show && !m_fullScreenPlayer->isVisible())
        presentFullPlayer(fade);
    if (!fade) {
        m_fullScreenPlayer->setWindowOpacity(1.0);
        m_fullScreenPlayer->setVisible(show);
        return;
    }
    if (!m_fullScreenPlayer->isVisible())
        return;
    m_fullPlayerFade->setStartValue(m_fullScreenPlayer->windowOpacity());
    m_fullPlayerFade->setEndValue(show ? 1.0 : 0.0);
    m_fullPlayerFade->start();
}

void MainShellView::presentFullPlayer(bool fade)
{
    m_fullScreenPlayer->setScreen(screen());
    m_fullScreenPlayer->setWindowOpacity(fade ? 0.0 : 1.0);
    m_fullScreenPlayer->showFullScreen();
    m_fullScreenPlayer->raise();
    m_fullScreenPlayer->activateWindow();
}

void MainShellView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window's keys start in the library's column (its scrolling keys),
    // not on the first button in the Tab order, which would take Space from
    // Play/Pause. Tab passes the column by; a click gives it the keys again.
    if (!window()->focusWidget())
        m_content->scrollArea()->setFocus(Qt::OtherFocusReason);
    // Back with the main window, once that is on screen, so that it comes up over it.
    if (m_library.showFullPlayer() && !m_fullScreenPlayer->isVisible())
        QMetaObject::invokeMethod(this, &MainShellView::followFullPlayer, Qt::QueuedConnection);
}

void MainShellView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Gone with the main window (dismissed, or closed); showFullPlayer stays as it is.
    if (!event->spontaneous() && m_fullScreenPlayer->isVisible()) {
        m_fullPlayerFade->stop();
        m_fullScreenPlayer->hide();
    }
}

void MainShellView::followColors()
{
    m_wash->setTarget(m_library.ambientColor());
    m_bezel->setTint(m_library.spectrumTint());
    update();
}

void MainShellView::paintEvent(QPaintEvent* event)
{
    // The wash, a diagonal gradient of the ambient colour, lies over the
    // window background; both are one opaque gradient of the colours they
    // make together, filled once.
    QPainter painter(this);
    const WashStops stops = washStops(m_library.ambientBackgroundBoost());
    const QColor background = AppTheme::windowBackground();
    const QColor ambient = m_wash->current();
    QLinearGradient shell(rect().topLeft(), rect().bottomRight());
    shell.setColorAt(0, washed(background, ambient, stops.first));
    shell.setColorAt(0.5, background);
    shell.setColorAt(1, washed(background, ambient, stops.last));
    // In bands: the gradient over the window's height would otherwise be
    // filled by the raster engine's worker threads.
    paintInBands(painter, event->region(), [&] { painter.fillRect(rect(), shell); });
}

void MainShellView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitPanel();
    placeOverlays();
    updateToolbarReserve();
}

void MainShellView::placeOverlays()
{
    for (QWidget* overlay : { static_cast<QWidget*>(m_dropOverlay), static_cast<QWidget*>(m_maintenanceSheet),
             static_cast<QWidget*>(m_bezel) })
        overlay->setGeometry(rect());
}

void MainShellView::placePanel()
{
    const int height = m_panelColumn->height();
    const QList<QWidget*> children = m_panelColumn->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child == m_nowPlayingPanel)
            child->setGeometry(1, 0, panelWidth(), height);
        else
            child->setGeometry(0, 0, 1, height);
    }
}

bool MainShellView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panelColumn && event->type() == QEvent::Resize)
        placePanel();
    else if (watched == m_content && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        updateToolbarReserve();
    return QWidget::eventFilter(watched, event);
}

void MainShellView::setDropTargeted(bool targeted)
{
    if (m_isDropTargeted == targeted)
        return;
    m_isDropTargeted = targeted;
    m_dropOverlay->setVisible(targeted);
}

void MainShellView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!carriesFileURL(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void MainShellView::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_isDropTargeted)
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainShellView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void MainShellView::dropEvent(QDropEvent* event)
{
    setDropTargeted(false);
    if (m_library.importDroppedProviders(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace quillmere
