/*
 * Builds a fixed-size mini player: artwork, title and artist, a progress row (elapsed time, scrub
 * slider, and a duration button that toggles remaining time), the transport row and the spectrum
 * strip. It paints its own translucent backdrop, tinted by a fading gradient of the ambient
 * colour. Each view-model signal refreshes the controls that depend on it; scrubbing, the time
 * toggle and dropped local files go back to the view model. A back-to-main-window button sits over
 * the top right corner and fades in while the pointer is over the window, and while it shows, the
 * title row reserves room for it.
 */
#include "player/MiniPlayerView.h"

#include "library/LibraryViewModel.h"
#include "player/PlayerSlider.h"
#include "player/PlayerSurfaceParts.h"
#include "player/PlayerText.h"
#include "player/SpectrumStrip.h"
#include "player/TimeButton.h"
#include "theme/AppTheme.h"
#include "theme/FittedLabel.h"
#include "theme/Motion.h"
#include "theme/SymbolButton.h"
#include "theme/ThemeColor.h"
#include "theme/ThemeFonts.h"
#include "theme/VisualEffectView.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quillmere {

namespace {

using namespace std::chrono_literals;

constexpr int kStackSpacing = 7;
constexpr int kHeaderSpacing = 12;
constexpr int kHeaderSideInset = 14;
constexpr int kHeaderTopInset = 12;
constexpr int kTextSpacing = 3;
constexpr int kProgressSpacing = 7;
constexpr int kTransportSpacing = 28;
// Passed to the slider as its number of steps along the track.
constexpr int kProgressSteps = 10000;
constexpr int kBackSide = 24;
constexpr int kBackInset = 8;
constexpr int kTitleGap = 6;
constexpr qreal kBackdropOpacity = 0.72;
constexpr qreal kAmbientOpacity = 0.22;
constexpr auto kAmbientFade = 1600ms;
constexpr auto kHoverFade = 150ms;

const PlayerSurfaceParts::Sizes kSizes {
    .artworkSide = 56,
    .artworkRadius = CornerRadius::medium(),
    .titleSize = 13,
    .skipSymbolSize = 13,
    .skipColor = AppTheme::secondaryText(),
    .playSymbolSize = 15,
    .playSide = 36,
    .stripHeight = 10,
};

QFont timeFont()
{
    return ThemeFonts::font(10, FontWeight::semibold);
}

// True when at least one URL is a local file, so a drop mixing local and remote URLs is still
// accepted; null data or remote URLs alone give false.
bool carriesFileURL(const QMimeData* data)
{
    if (!data)
        return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace

MiniPlayerView::MiniPlayerView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
    setObjectName(QStringLiteral("MiniPlayerView"));
    // paintEvent fills the whole rect every time, so Qt can skip clearing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_Hover);
    setAcceptDrops(true);
    setFixedSize(kSize);
    m_parts = new PlayerSurfaceParts(library, kSizes, this);
    // Starts at the current ambient colour and repaints on each step, so the gradient in
    // paintEvent follows the fade.
    m_ambient = new ColorFade(
        library.ambientColor(), kAmbientFade, [this] { update(); }, this);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kStackSpacing);
    stack->addWidget(makeHeader());
    stack->addWidget(makeTransport());
    // Pushes the spectrum strip to the bottom of the fixed height.
    stack->addStretch(1);
    stack->addWidget(m_parts->strip());

    // Laid over the top right corner, above everything else; shown while the pointer is over the view.
    m_back
        = new SymbolButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), 11, AppTheme::secondaryText(), this);
    m_back->setFrameSide(kBackSide);
    m_back->setCircle(QColor::fromRgbF(0, 0, 0, 0.35f));
    m_back->setFocusPolicy(Qt::NoFocus);
    m_back->resize(kBackSide, kBackSide);
    m_backOpacity = new QGraphicsOpacityEffect(m_back);
    // Starts invisible and hidden; setHovering shows it and fades it in.
    m_backOpacity->setOpacity(0);
    m_back->setGraphicsEffect(m_backOpacity);
    m_back->hide();
    m_backFade = new QVariantAnimation(this);
    m_backFade->setEasingCurve(Motion::easeInOut());
    connect(m_backFade, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { setBackOpacity(value.toReal()); });
    // At the fade's end, visibility follows the hover state of that moment, so a finished fade-out
    // hides the button while a hover regained mid-fade leaves it shown.
    connect(m_backFade, &QVariantAnimation::finished, this, [this] { m_back->setVisible(m_hovering); });
    connect(m_back, &QAbstractButton::clicked, this, &MiniPlayerView::backToMainRequested);
    // Placed once now; resizeEvent and setTopTrailingReserve move it again later.
    placeBackButton();

    using VM = LibraryViewModel;
    connect(&m_library, &VM::progressChanged, this, &MiniPlayerView::updateProgress);
    // Either time label can change with any of these three signals, so all three redo both.
    for (auto signal : { &VM::elapsedTimeChanged, &VM::showRemainingTimeChanged, &VM::playlistChanged })
        connect(&m_library, signal, this, &MiniPlayerView::updateTimes);
    connect(&m_library, &VM::ambientColorChanged, this, &MiniPlayerView::updateTint);
    connect(&m_library, &VM::languageSettingChanged, this, &MiniPlayerView::updateTexts);
    // The backdrop reads the window background at each paint.
    connect(&m_library, &VM::themeBackgroundStyleChanged, this, qOverload<>(&QWidget::update));
    // Reads the initial state once, since the signals only report later changes.
    updateProgress();
    updateTimes();
    updateTint();
    updateTexts();
}

QWidget* MiniPlayerView::makeHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(kHeaderSideInset, kHeaderTopInset, kHeaderSideInset, 0);
    row->setSpacing(kHeaderSpacing);
    row->addWidget(m_parts->artworkBox(), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(kTextSpacing);
    // While the back button and the window's own buttons show, the title gives way to them.
    m_titleRow = new QHBoxLayout;
    m_titleRow->setSpacing(0);
    m_titleRow->addWidget(m_parts->title(), 1);
    // A zero-width fixed spacer after the title; updateTitleReserve widens it while hovering.
    m_titleReserve = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_titleRow->addItem(m_titleReserve);
    texts->addLayout(m_titleRow);
    texts->addWidget(m_parts->artist());

    auto* progress = new QHBoxLayout;
    progress->setSpacing(kProgressSpacing);
    m_elapsed = new FittedLabel({}, timeFont(), AppTheme::tertiaryText());
    m_elapsed->setRules({ .tabularDigits = true });
    m_elapsed->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_progress = new PlayerSlider(Qt::Horizontal, kProgressSteps);
    m_progress->setAttribute(Qt::WA_MacMiniSize);
    m_progress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_duration = new TimeButton(timeFont(), AppTheme::tertiaryText());
    progress->addWidget(m_elapsed, 0, Qt::AlignVCenter);
    progress->addWidget(m_progress, 1, Qt::AlignVCenter);
    progress->addWidget(m_duration, 0, Qt::AlignVCenter);
    texts->addLayout(progress);
    row->addLayout(texts, 1);

    // The thumb moves only what is shown; the release seeks once, to where it was let go.
    connect(m_progress, &PlayerSlider::edited, this, [this](double value) { m_library.scrub(value); });
    // On release the slider is set again from the view model's progress, so it shows the position
    // the model now holds rather than the last dragged value.
    connect(m_progress, &PlayerSlider::editingChanged, this, [this](bool editing) {
        m_library.setScrubbing(editing);
        if (!editing)
            updateProgress();
    });
    connect(m_duration, &QAbstractButton::clicked, this,
        [this] { m_library.setShowRemainingTime(!m_library.showRemainingTime()); });
    return header;
}

QWidget* MiniPlayerView::makeTransport()
{
    auto* transport = new QWidget;
    auto* row = new QHBoxLayout(transport);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kTransportSpacing);
    row->addStretch(1);
    row->addWidget(m_parts->previousButton(), 0, Qt::AlignVCenter);
    row->addWidget(m_parts->playButton(), 0, Qt::AlignVCenter);
    row->addWidget(m_parts->nextButton(), 0, Qt::AlignVCenter);
    row->addStretch(1);
    return transport;
}

void MiniPlayerView::setTopTrailingReserve(int width)
{
    // Negative widths count as 0. Both the button's place and the title's reserve depend on this
    // value, so both are redone.
    m_topTrailingReserve = std::max(0, width);
    placeBackButton();
    updateTitleReserve();
}

void MiniPlayerView::updateTitleReserve()
{
    // From the back button's leading edge, less a gap, to where the header's own inset begins.
    const int overlays = kBackInset + m_topTrailingReserve + kBackSide + kTitleGap - kHeaderSideInset;
    m_titleReserve->changeSize(m_hovering ? std::max(0, overlays) : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // Without this, the layout would keep the spacer's old size until something else invalidated
    // it.
    m_titleRow->invalidate();
}

void MiniPlayerView::placeBackButton()
{
    // Right-aligned, 8 px in from the top and from the right edge plus the reserve: in a view 300
    // wide with no reserve, x = 300 - 8 - 0 - 24 = 268.
    m_back->move(width() - kBackInset - m_topTrailingReserve - kBackSide, kBackInset);
    // Keeps the button above the layout's children, which it overlaps.
    m_back->raise();
}

void MiniPlayerView::setHovering(bool hovering)
{
    // A repeated state does nothing, so the fade is not restarted and the signal is not sent
    // twice.
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    // The button is shown before fading in; hiding waits for the fade-out to finish (the finished
    // handler).
    if (hovering)
        m_back->show();
    updateTitleReserve();
    // Stopping first lets the new fade start from whatever opacity the interrupted one reached.
    m_backFade->stop();
    const auto fade = Motion::duration(kHoverFade);
    // With a zero motion duration the end state is applied at once and no animation runs.
    if (fade.count() == 0) {
        setBackOpacity(hovering ? 1.0 : 0.0);
        m_back->setVisible(hovering);
        Q_EMIT hoveringChanged(hovering);
        return;
    }
    m_backFade->setDuration(int(fade.count()));
    m_backFade->setStartValue(m_backOpacity->opacity());
    m_backFade->setEndValue(hovering ? 1.0 : 0.0);
    m_backFade->start();
    Q_EMIT hoveringChanged(hovering);
}

void MiniPlayerView::setBackOpacity(qreal opacity)
{
    m_backOpacity->setOpacity(opacity);
    // Fully shown, the button paints itself directly, without the effect's offscreen pass.
    m_backOpacity->setEnabled(opacity < 1.0);
}

void MiniPlayerView::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void MiniPlayerView::leaveEvent(QEvent* event)
{
    // Onto the window's own buttons, laid over the view, is still over the window.
    const QWidget* top = window();
    // If the view is itself the top window, leaving it means leaving the window, so hovering ends.
    // Otherwise hovering stays on while the cursor is still inside the top window.
    setHovering(top != this && top->rect().contains(top->mapFromGlobal(QCursor::pos())));
    QWidget::leaveEvent(event);
}

void MiniPlayerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Lets eventFilter see the window's own Leave events, which end hovering even when the pointer
    // left from over the window's buttons.
    if (QWidget* top = window(); top != this)
        top->installEventFilter(this);
}

bool MiniPlayerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window() && event->type() == QEvent::Leave)
        setHovering(false);
    // Passes the event on, so the filter never swallows it.
    return QWidget::eventFilter(watched, event);
}

void MiniPlayerView::dragEnterEvent(QDragEnterEvent* event)
{
    // Files only, and no highlight while they hover.
    if (carriesFileURL(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MiniPlayerView::dropEvent(QDropEvent* event)
{
    // Accepted only when the view model reports that it took the dropped URLs.
    if (m_library.importDroppedProviders(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MiniPlayerView::updateProgress()
{
    m_progress->setFraction(m_library.progress());
}

void MiniPlayerView::updateTimes()
{
    m_elapsed->setText(m_library.elapsedTime());
    const QString duration = m_library.durationDisplay();
    // Text and geometry change only when the text differs. A new width also changes the room left
    // for the slider, so the layout is told.
    if (duration != m_duration->text()) {
        m_duration->setText(duration);
        m_duration->updateGeometry();
    }
}

void MiniPlayerView::updateTint()
{
    const QColor ambient = m_library.ambientColor();
    // The gradient fades toward the new colour instead of jumping to it.
    m_ambient->setTarget(ambient);
    // A dark cover gives a colour near black: the played part is shown as the accent is.
    QPalette palette = m_progress->palette();
    palette.setColor(QPalette::Highlight, AppTheme::shownOnDark(ambient));
    m_progress->setPalette(palette);
}

void MiniPlayerView::updateTexts()
{
    m_duration->setToolTip(playerText(m_library, L10nKey::toggleRemainingTime));
    m_back->setToolTip(playerText(m_library, L10nKey::backToMainWindow));
}

void MiniPlayerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the back button at the top right after a size change.
    placeBackButton();
}

void MiniPlayerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF area(rect());
    // Three layers, bottom to top: the HUD material, the window background at 0.72, and the
    // ambient gradient running from the top left to transparent at the bottom right.
    VisualEffectView::paint(painter, area, VisualEffectView::Material::hudWindow);
    painter.fillRect(area, ThemeColor::windowBackground(kBackdropOpacity).value());
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, withOpacity(m_ambient->current(), kAmbientOpacity));
    gradient.setColorAt(1, Qt::transparent);
    painter.fillRect(area, gradient);
}

} // namespace quillmere
