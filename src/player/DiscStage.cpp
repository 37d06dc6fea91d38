#include "player/DiscStage.h"

#include "theme/Motion.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <numbers>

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
    const qreal disc = width() * qreal(kDiscSide) / kRingSide;
    return QRectF((width() - disc) / 2, (height() - disc) / 2, disc, disc);
}

QRegion DiscStage::ringRegion() const
{
    // The square inside the guide circle holds only the disc, which the
    // bands and the playing state leave alone.
    const SpectrumRing::Geometry g = SpectrumRing::geometry(size());
    const qreal half = std::max(0.0, g.innerRadius - 2) / std::numbers::sqrt2;
    const QRectF inner(g.centre - QPointF(half, half), QSizeF(2 * half, 2 * half));
    return QRegion(rect()) - QRegion(inner.toAlignedRect().adjusted(1, 1, -1, -1));
}

void DiscStage::setBands(std::span<const float> bands)
{
    m_ring.setBands(bands);
    update(ringRegion());
}

void DiscStage::setPlaying(bool isPlaying)
{
    if (isPlaying == m_ring.isPlaying())
        return;
    m_ring.setPlaying(isPlaying);
    update(ringRegion());
}

void DiscStage::setDisc(const QString& identity, const std::optional<Album>& album)
{
    if (identity == m_identity) {
        if (album != m_current.album()) {
            m_current.setAlbum(album);
            update();
        }
        return;
    }
    m_identity = identity;
    const std::chrono::milliseconds duration = Motion::duration(kDiscFade);
    m_fade->stop();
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

void DiscStage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    m_ring.paint(painter, rect(), ratio);
    const QRectF disc = discRect();
    if (m_previous) {
        painter.setOpacity(1 - m_fadeProgress);
        m_previous->paint(painter, disc, ratio);
    }
    painter.setOpacity(m_fadeProgress);
    m_current.paint(painter, disc, ratio);
}

} // namespace quillmere
