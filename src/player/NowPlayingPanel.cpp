/*
 * Stacks a fixed header over a ScrollColumn holding the card and the queue, and floats a
 * StatusToast above both near the bottom edge. followStatus drives the toast from the view model's
 * last import message and error flag: it refreshes the text, re-places the toast, then runs one
 * QVariantAnimation towards opacity 1 or 0. The animation's end value doubles as the toast's
 * intended state, which both isToastShown and the early return in followStatus read.
 * setToastOpacity writes the opacity effect for the fade and the instant path, and the finished
 * handler hides the toast once a fade-out ends.
 */
#include "player/NowPlayingPanel.h"

#include "library/LibraryViewModel.h"
#include "player/NowPlayingCard.h"
#include "player/PlayerText.h"
#include "player/QueueView.h"
#include "player/StatusToast.h"
#include "theme/FittedLabel.h"
#include "theme/Motion.h"
#include "theme/PaintBands.h"
#include "theme/ScrollColumn.h"
#include "theme/ThemeFonts.h"
#include "theme/VisualEffectView.h"

#include <QGraphicsOpacityEffect>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quillmere {

namespace {

constexpr qreal kBackdropOpacity = 0.72;
constexpr std::chrono::milliseconds kToastFade(200);

} // namespace

NowPlayingPanel::NowPlayingPanel(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
    // paintEvent covers the whole rectangle with the material and the tint, so Qt need not clear
    // behind it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_scroll = new ScrollColumn(this);

    // The title stays above the scrolling card and queue: rows scrolled up
    // pass under it, never under the window's own buttons at the top right.
    // A click on it still gives the column the keys.
    auto* header = new QWidget;
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(kPadding, kPadding, kPadding, 0);
    m_title = new FittedLabel({}, ThemeFonts::font(18, FontWeight::bold), AppTheme::primaryText());
    headerLayout->addWidget(m_title);
    header->setFocusPolicy(Qt::ClickFocus);
    header->setFocusProxy(m_scroll);

    auto* content = new QWidget;
    // Left unfilled so the panel's own backdrop shows behind the card and the queue.
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kPadding);
    m_card = new NowPlayingCard(library);
    m_queue = new QueueView(library);
    column->addWidget(m_card);
    column->addWidget(m_queue);
    // The stretch keeps the card and the queue at the top while they are shorter than the
    // viewport.
    column->addStretch(1);
    m_scroll->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(m_scroll, 1);

    // The toast is a direct child outside the layout: placeToast sets its geometry by hand and
    // raise keeps it above the header and the scroll column.
    m_toast = new StatusToast(this);
    m_toast->hide();
    m_toastOpacity = new QGraphicsOpacityEffect(m_toast);
    // Opacity 0 while hidden; the animation has no end value until the first followStatus call.
    m_toastOpacity->setOpacity(0);
    m_toast->setGraphicsEffect(m_toastOpacity);
    m_toastFade = new QVariantAnimation(this);
    m_toastFade->setEasingCurve(Motion::easeInOut());
    connect(m_toastFade, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& opacity) { setToastOpacity(opacity.toReal()); });
    // On finishing, the end value is written once more so the effect is switched off at exactly 1;
    // at 0 the toast is hidden as well, so it takes no clicks.
    connect(m_toastFade, &QVariantAnimation::finished, this, [this] {
        setToastOpacity(m_toastFade->endValue().toReal());
        if (m_toastFade->endValue().toReal() == 0)
            m_toast->hide();
    });

    connect(&library, &LibraryViewModel::languageSettingChanged, this, &NowPlayingPanel::updateTitle);
    connect(&library, &LibraryViewModel::lastImportMessageChanged, this, &NowPlayingPanel::followStatus);
    connect(&library, &LibraryViewModel::statusIsErrorChanged, this, &NowPlayingPanel::followStatus);
    updateTitle();
    followStatus();
}

bool NowPlayingPanel::isToastShown() const
{
    // A toast still fading out is visible but already counts as not shown, since its end value is
    // 0.
    return !m_toast->isHidden() && m_toastFade->endValue().toReal() > 0;
}

void NowPlayingPanel::updateTitle()
{
    m_title->setText(playerText(m_library, L10nKey::nowPlaying));
}

void NowPlayingPanel::followStatus()
{
    const QString& message = m_library.lastImportMessage();
    const bool show = !message.isEmpty();
    // The text is updated even when the target does not change, which is how a new message
    // replaces the shown one without a new fade.
    if (show) {
        m_toast->setMessage(message, m_library.statusIsError());
        placeToast();
    }
    const qreal target = show ? 1.0 : 0.0;
    // The validity check matters on the first call: an unset end value reads as 0 and would
    // otherwise pass for an already hidden toast. With a message "a" then "b", the second call
    // finds end value 1 equal to its target and returns after swapping the text.
    if (m_toastFade->endValue().isValid() && m_toastFade->endValue().toReal() == target)
        return; // already showing (a replaced message changes in place) or already going
    m_toastFade->stop();
    // Starting from the effect's current opacity lets a reversed fade carry on from where the
    // interrupted one stopped, for example from 0.4 back down to 0.
    m_toastFade->setStartValue(m_toastOpacity->opacity());
    m_toastFade->setEndValue(target);
    const std::chrono::milliseconds duration = Motion::duration(kToastFade);
    if (show) {
        m_toast->show();
        m_toast->raise();
    }
    // The animation is not started here, so its finished handler never runs and visibility must be
    // set directly.
    if (duration.count() == 0) { // transitions off: the end state at once
        setToastOpacity(target);
        m_toast->setVisible(show);
        return;
    }
    // A toast already hidden needs no fade-out; the end value 0 is recorded and nothing runs.
    if (!show && m_toast->isHidden())
        return;
    m_toastFade->setDuration(int(duration.count()));
    m_toastFade->start();
}

// The effect works only while the toast is partly transparent; fully shown, it is drawn directly.
void NowPlayingPanel::setToastOpacity(qreal opacity)
{
    m_toastOpacity->setOpacity(opacity);
    m_toastOpacity->setEnabled(opacity < 1);
}

void NowPlayingPanel::placeToast()
{
    const QMargins margins = StatusToast::shadowMargins();
    // The toast gets the panel's width less the inset on both sides, clamped at 0 for a very
    // narrow panel; the size it returns includes its shadow margins.
    const QSize size = m_toast->sizeForWidth(std::max(0, width() - 2 * kToastInset));
    const int bodyWidth = size.width() - margins.left() - margins.right();
    const int bodyHeight = size.height() - margins.top() - margins.bottom();
    // The body is centred horizontally with its bottom edge kToastInset above the panel's. For a
    // panel 300 by 600 and a body 200 by 100, the body's corner is (50, 486); the widget then
    // starts up and left of it by the shadow margins, so the shadow lies outside the body.
    const QPoint bodyTopLeft((width() - bodyWidth) / 2, height() - kToastInset - bodyHeight);
    m_toast->setGeometry(QRect(bodyTopLeft - QPoint(margins.left(), margins.top()), size));
}

void NowPlayingPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Re-placed on every resize so the toast stays centred and anchored to the bottom.
    placeToast();
}

void NowPlayingPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    QColor tint = AppTheme::sidebarBackground();
    tint.setAlphaF(float(kBackdropOpacity));
    // Translucent fills the panel's height: in bands, they stay on this thread.
    paintInBands(painter, event->region(), [&] {
        // The material is painted first and the 72 % sidebar tint over it; reversed, the material
        // would hide the tint.
        VisualEffectView::paint(painter, QRectF(rect()), VisualEffectView::Material::hudWindow);
        painter.fillRect(rect(), tint);
    });
}

} // namespace quillmere
