/*
 * Draws the spectrum ring with the record disc centred inside it, and cross-fades from the old
 * disc to the new one when the identity changes. setDisc() copies the current artwork into
 * m_previous and runs a 0-to-1 animation, whose value sets both discs' opacities in paintEvent.
 * When the animation ends, the copy is dropped.
 */
#include "player/DiscStage.h"

#include "theme/Motion.h"
#include "theme/PaintBands.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>


namespace quillmere {

namespace {

using namespace std::chrono_literals;

constexpr auto kDiscFade = 500ms;

} // namespace

DiscStage::DiscStage(QWidget* parent)
    : QWidget(parent)
    , m_fade(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSide(kRingSide);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setEasingCurve(Motion::easeInOut());
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_fadeProgress = value.toReal();
        // Only the disc changes during the fade, so only its rectangle, widened by a pixel, is
        // repainted.
        update(discRect().toAlignedRect().adjusted(-1, -1, 1, 1));
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        m_previous.reset();
        m_fadeProgress = 1;
        update();
    });
}

DiscStage::~DiscStage() = default;

void DiscStage::setSide(int side)
{
    setFixedSize(side, side);
    update();
}

QRectF DiscStage::discRect() const
{
    // The disc scales with the widget: at a width of kRingSide, it is kDiscSide across.
    const qreal disc = width() * qreal(kDiscSide) / kRingSide;
    return QRectF((width() - disc) / 2, (height() - disc) / 2, disc, disc);
}

void DiscStage::setBands(std::span<const float> bands)
{
    m_ring.setBands(bands);
    update();
}

void DiscStage::setPlaying(bool isPlaying)
{
    if (isPlaying == m_ring.isPlaying())
        return;
    m_ring.setPlaying(isPlaying);
    update();
}

void DiscStage::setDisc(const QString& identity, const std::optional<Album>& album)
{
    // The same identity never fades; only a changed album is taken over.
    if (identity == m_identity) {
        if (album != m_current.album()) {
            m_current.setAlbum(album);
            update();
        }
        return;
    }
    m_identity = identity;
    const std::chrono::milliseconds duration = Motion::duration(kDiscFade);
    // A running fade is stopped without its finished handler running, and the disc it was fading
    // to becomes the one that is faded out.
    m_fade->stop();
    // A hidden stage or a zero duration swaps the disc at once.
    if (duration.count() > 0 && isVisible()) {
        m_previous = std::make_unique<VinylArtwork>(m_current);
        m_fadeProgress = 0;
        m_fade->setDuration(int(duration.count()));
        m_fade->start();
    } else {
        m_previous.reset();
        m_fadeProgress = 1;
    }
    m_current.setAlbum(album);
    update();
}

bool DiscStage::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void DiscStage::finishFade()
{
    if (isFading())
        m_fade->setCurrentTime(m_fade->duration());
}

void DiscStage::setAngle(double degrees)
{
    if (degrees == m_current.angle())
        return;
    m_current.setAngle(degrees);
    if (m_previous)
        m_previous->setAngle(degrees);
    update(VinylArtwork::labelRect(discRect()).toAlignedRect());
}

void DiscStage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QRectF disc = discRect();
    paintInBands(painter, event->region(), [&] {
        // The opacity is reset for each band, since the band before left it at the fade's value.
        painter.setOpacity(1);
        m_ring.paint(painter, rect(), ratio);
        if (m_previous) {
            painter.setOpacity(1 - m_fadeProgress);
            m_previous->paint(painter, disc, ratio);
        }
        painter.setOpacity(m_fadeProgress);
        m_current.paint(painter, disc, ratio);
    });
}

} // namespace quillmere
