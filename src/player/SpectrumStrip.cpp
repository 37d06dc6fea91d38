/*
 * Implements the strip widget. The constructor and setters store the inputs and ask for a repaint,
 * and spectrumPublished turns the model's publications into at most one update per
 * kMinimumFrameInterval. paintEvent passes the model's current bands to the static paint, which
 * builds points, bends them into a curve, fills the area under it with a vertical tint gradient,
 * and strokes the curve twice: a wide faint glow, then a thin line.
 */
#include "player/SpectrumStrip.h"

#include "theme/AppTheme.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace quillmere {
namespace {

constexpr float kIdleHeightFactor = 0.3f;
constexpr qreal kMinimumBarHeight = 1.5;
constexpr qreal kGlowWidth = 5;
constexpr qreal kLineWidth = 2.2;

// Opacities for one state: the fill at the bottom edge, the glow stroke and the line stroke.
// kFillTop is the fill's opacity at the top edge in both states.
struct Look {
    qreal fillBottom;
    qreal glow;
    qreal line;
};
constexpr Look kPlayingLook { 0.72, 0.38, 1.0 };
constexpr Look kIdleLook { 0.24, 0.1, 0.38 };
constexpr qreal kFillTop = 0.04;

} // namespace

SpectrumStrip::SpectrumStrip(SpectrumModel* spectrum, bool isPlaying, ThemeColor tint, int height, QWidget* parent)
    : QWidget(parent)
    , m_isPlaying(isPlaying)
    , m_tint(tint)
    , m_deferred(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_deferred->setSingleShot(true);
    // Restarting the clock here makes the next publication measure its interval from this deferred
    // repaint.
    connect(m_deferred, &QTimer::timeout, this, [this] {
        m_sinceFrame.start();
        update();
    });
    setSpectrum(spectrum);
}

void SpectrumStrip::setSpectrum(SpectrumModel* spectrum)
{
    // Cuts the old model's signal so that it can no longer trigger repaints. On the first call the
    // connection is empty and nothing is cut.
    disconnect(m_connection);
    m_spectrum = spectrum;
    if (spectrum)
        m_connection = connect(spectrum, &SpectrumModel::spectrumChanged, this, &SpectrumStrip::spectrumPublished);
    update();
}

void SpectrumStrip::setPlaying(bool playing)
{
    if (playing == m_isPlaying)
        return;
    m_isPlaying = playing;
    update();
}

void SpectrumStrip::setTint(ThemeColor tint)
{
    m_tint = tint;
    update();
}

void SpectrumStrip::spectrumPublished()
{
    // A pending deferred repaint absorbs every later publication, so a burst is drawn once.
    if (!isVisible() || m_deferred->isActive())
        return;
    using namespace std::chrono;
    // With no repaint yet, the clock counts as a full interval, so the first publication repaints
    // at once. If a publication comes 20 ms after a repaint, the timer is started for the
    // remaining 13 ms.
    const milliseconds since(m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : kMinimumFrameInterval.count());
    if (since >= kMinimumFrameInterval) {
        m_sinceFrame.start();
        update();
    } else {
        m_deferred->start(kMinimumFrameInterval - since);
    }
}

std::vector<QPointF> SpectrumStrip::points(std::span<const float> bands, const QSizeF& size, bool isPlaying)
{
    const std::size_t n = bands.size();
    const qreal w = size.width();
    const qreal h = size.height();
    std::vector<QPointF> result;
    if (n < 2 || w <= 0 || h <= 0)
        return result;
    const float factor = isPlaying ? 1.0f : kIdleHeightFactor;
    result.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // At the edges a band stands in for its missing neighbour, so the first value is 0.75·b0 +
        // 0.25·b1. With bands {0, 1, 0} the values are 0.25, 0.5 and 0.25.
        float v = 0.25f * bands[i == 0 ? 0 : i - 1] + 0.5f * bands[i] + 0.25f * bands[std::min(i + 1, n - 1)];
        // The negated test sends negatives and NaN to zero.
        if (!(v > 0)) // NaN draws as silence too
            v = 0;
        else if (v > 1)
            v = 1;
        // With h = 40 and v = 0.5, playing gives 20 and idle gives 40·0.3·0.5 = 6. Silence still
        // leaves 1.5, so a line stays visible.
        const qreal barHeight = std::max(h * factor * v, kMinimumBarHeight);
        // The first point sits at x = 0 and the last at x = w. n − 1 is at least 1 here.
        result.emplace_back(w * qreal(i) / qreal(n - 1), h - barHeight);
    }
    return result;
}

QPainterPath SpectrumStrip::curve(const std::vector<QPointF>& points)
{
    QPainterPath path;
    if (points.size() < 2)
        return path;
    path.moveTo(points.front());
    // Each point acts as a control point, and each segment ends at the midpoint to the next point.
    // The curve therefore touches only the first and last points, and the final lineTo closes the
    // gap from the last midpoint.
    for (std::size_t j = 0; j + 1 < points.size(); ++j)
        path.quadTo(points[j], (points[j] + points[j + 1]) / 2);
    path.lineTo(points.back());
    return path;
}

void SpectrumStrip::paint(
    QPainter& painter, const QRectF& rect, std::span<const float> bands, bool isPlaying, const QColor& tint)
{
    const std::vector<QPointF> local = points(bands, rect.size(), isPlaying);
    if (local.empty())
        return;
    const QPainterPath line = curve(local).translated(rect.topLeft());
    QPainterPath fill = line;
    // The curve ends at the right edge, so the outline drops straight down, runs along the bottom
    // and closes back up to the first point.
    fill.lineTo(rect.bottomRight());
    fill.lineTo(rect.bottomLeft());
    fill.closeSubpath();
    fill.setFillRule(Qt::WindingFill);

    const Look& look = isPlaying ? kPlayingLook : kIdleLook;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Position 0 is the bottom edge and 1 is the top, so the fill fades upwards.
    QLinearGradient gradient(rect.bottomLeft(), rect.topLeft());
    gradient.setColorAt(0, withOpacity(tint, look.fillBottom));
    gradient.setColorAt(1, withOpacity(tint, kFillTop));
    painter.fillPath(fill, gradient);

    painter.setBrush(Qt::NoBrush);
    // The glow comes first so that the thin line sits on top of it.
    for (const auto& [width, opacity] : { std::pair { kGlowWidth, look.glow }, std::pair { kLineWidth, look.line } }) {
        QPen pen(withOpacity(tint, opacity), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.drawPath(line);
    }
    painter.restore();
}

void SpectrumStrip::paintEvent(QPaintEvent*)
{
    // The model is held by a QPointer, so a destroyed model also reads as null here, and nothing
    // is drawn.
    if (!m_spectrum)
        return;
    QPainter painter(this);
    // The tint may be a colour the user chose, or the accent, too dark for the dark surfaces.
    paint(painter, QRectF(rect()), m_spectrum->bands(), m_isPlaying, AppTheme::shownOnDark(m_tint.value()));
}

} // namespace quillmere
