/*
 * Draws the record from two cached sprites. geometry() turns an area into a centre, a diameter,
 * and the label, hole and groove sizes. renderDisc() draws shadow, body, grooves, sheen and rim
 * into m_disc, and renderLabel() draws the cover or colour gradient, its ring and the hole into
 * m_label. paint() re-renders a sprite only when its diameter or the pixel ratio changes;
 * setAlbum() forces a new label by setting its diameter to -1. paint() then blits the disc
 * unrotated and the label rotated by m_angle about the centre.
 */
#include "player/VinylArtwork.h"

#include "theme/AppTheme.h"
#include "theme/CoverCache.h"
#include "theme/Shadows.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace quillmere {

namespace {

constexpr qreal kLabelShare = 0.42;
constexpr qreal kHoleShare = 0.032;
// With 26 grooves, the innermost lies at 0.475 - 25 * 0.0095 = 0.2375 of the diameter, just
// outside the label's radius of 0.21.
constexpr qreal kOuterGrooveRadius = 0.475;
constexpr qreal kGrooveStep = 0.0095;
constexpr qreal kShadowBlur = 34;
constexpr qreal kShadowDrop = 18;
// The sprite's margin around the disc for the blurred shadow, 1.5 times the blur (51 logical
// pixels); the drop adds more below.
constexpr qreal kShadowReach = kShadowBlur * 1.5;

QColor grey(qreal level, qreal opacity = 1.0)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(opacity));
}

QColor white(qreal opacity)
{
    return grey(1.0, opacity);
}

QRectF circleRect(const QPointF& centre, qreal radius)
{
    return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

void strokeCircle(QPainter& painter, const QPointF& centre, qreal radius, const QColor& color, qreal width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circleRect(centre, radius));
}

QImage transparentImage(const QSizeF& logical, qreal devicePixelRatio)
{
    // Rounds the device size up so the sprite covers the whole logical size at fractional ratios:
    // 100.5 logical at ratio 1.5 gives 151 pixels.
    QImage image(
        QSize(int(std::ceil(logical.width() * devicePixelRatio)), int(std::ceil(logical.height() * devicePixelRatio))),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // Filling starts the sprite clear, so whatever is left unpainted stays see-through when it is
    // blitted.
    image.fill(Qt::transparent);
    return image;
}

} // namespace

VinylArtwork::Geometry VinylArtwork::geometry(const QRectF& area)
{
    Geometry g;
    // Negative sizes clamp to 0, which paint() treats as nothing to draw.
    g.diameter = std::max<qreal>(0, std::min(area.width(), area.height()));
    g.centre = area.center();
    g.labelDiameter = kLabelShare * g.diameter;
    g.holeDiameter = kHoleShare * g.diameter;
    for (int i = 0; i < kGrooveCount; ++i)
        g.grooveRadii[size_t(i)] = g.diameter * (kOuterGrooveRadius - kGrooveStep * i);
    return g;
}

qreal VinylArtwork::grooveOpacity(int ring)
{
    // Rings 0, 5, 10, 15, 20 and 25, counted from the outside, get 0.055; the rest get 0.028.
    return ring % 5 == 0 ? 0.055 : 0.028;
}

QImage VinylArtwork::coverImage(const std::optional<Album>& album, int side)
{
    if (!album || side <= 0)
        return {};
    return CoverCache::shared().square(album->coverImageData(), album->coverURL(), side);
}

void VinylArtwork::paintLabel(QPainter& painter, const QRectF& rect, const std::optional<Album>& album)
{
    painter.save();
    // Without a paint device the ratio falls back to 1. The cover is asked for in device pixels,
    // so a 100-logical rect at ratio 2 requests 200.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage cover = coverImage(album, int(std::ceil(std::max(rect.width(), rect.height()) * ratio)));
    if (!cover.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // IntersectClip keeps any clip the caller set, such as renderLabel's round clip.
        painter.setClipRect(rect, Qt::IntersectClip);
        // The cache's square already fills and crops; stretch it over a non-square rect.
        painter.drawImage(rect, cover);
        // This early return must undo the save() above, or the changed clip and hints would stay
        // on the caller's painter.
        painter.restore();
        return;
    }
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    QList<QColor> colors;
    if (album)
        colors = album->colors();
    else
        colors = { AppTheme::panelRaised(), AppTheme::panel() };
    // A single colour becomes one stop. The loop only runs for two or more colours and spreads the
    // stops evenly, so three colours sit at 0, 0.5 and 1; an empty list takes the plain panel
    // fill.
    if (colors.size() == 1)
        gradient.setColorAt(0, colors.front());
    for (qsizetype i = 0; i < colors.size() && colors.size() > 1; ++i)
        gradient.setColorAt(qreal(i) / qreal(colors.size() - 1), colors[i]);
    painter.fillRect(rect, colors.isEmpty() ? QBrush(AppTheme::panel()) : QBrush(gradient));
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = rect.center();
    const qreal w = rect.width();
    // Two faint rings, inset from the smaller half-side by 5.5% and 16% of the width.
    strokeCircle(painter, centre, std::min(w, rect.height()) / 2 - w * 0.055, white(0.2), 1);
    strokeCircle(painter, centre, std::min(w, rect.height()) / 2 - w * 0.16, QColor(0, 0, 0, 56), 1);
    painter.restore();
}

void VinylArtwork::setAlbum(const std::optional<Album>& album)
{
    // An equal album keeps the cached label. A change sets the label's diameter to -1, which never
    // matches a real diameter, so the next paint() re-renders it.
    if (album == m_album)
        return;
    m_album = album;
    m_labelDiameter = -1;
}

QRectF VinylArtwork::labelRect(const QRectF& area)
{
    const Geometry g = geometry(area);
    // Adds two logical pixels of margin around the label, then widens the rect to whole pixels so
    // an update of it covers the antialiased edge.
    return circleRect(g.centre, g.labelDiameter / 2 + 2).toAlignedRect();
}

void VinylArtwork::renderDisc(const Geometry& g, qreal devicePixelRatio)
{
    const qreal radius = g.diameter / 2;
    const qreal reach = kShadowReach;
    // The sprite holds the disc plus the shadow's reach on each side and the drop below: a 300
    // disc gives 402 by 420 logical.
    const QSizeF size(g.diameter + 2 * reach, g.diameter + 2 * reach + kShadowDrop);
    m_disc = transparentImage(size, devicePixelRatio);
    // The offset from the disc centre to the sprite's top-left, which paint() adds to the centre.
    m_discOrigin = QPointF(-radius - reach, -radius - reach);
    m_discDiameter = g.diameter;
    ++m_spriteRenders;

    QPainter painter(&m_disc);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(radius + reach, radius + reach);
    const QRectF disc = circleRect(centre, radius);

    QPainterPath circle;
    circle.addEllipse(disc);
    // The blur of the disc's outline, drawn shifted down by the drop; a null result draws no
    // shadow.
    const Shadows::ShadowImage shadow = Shadows::render(circle, kShadowBlur, QColor(0, 0, 0, 166), devicePixelRatio);
    if (!shadow.isNull())
        painter.drawImage(shadow.topLeft + QPointF(0, kShadowDrop), shadow.image);

    QRadialGradient body(centre, radius);
    body.setColorAt(0, grey(0.17));
    body.setColorAt(0.5, grey(0.075));
    body.setColorAt(1, grey(0.045));
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawEllipse(disc);

    for (int i = 0; i < kGrooveCount; ++i)
        strokeCircle(painter, centre, g.grooveRadii[size_t(i)], white(grooveOpacity(i)), 0.7);

    // The sheen's stops run clockwise from -40 degrees; Qt's conical gradient
    // runs counter-clockwise, so its stops are the same colours mirrored.
    struct Stop {
        qreal location;
        qreal opacity;
    };
    constexpr Stop stops[]
        = { { 0, 0 }, { 0.07, 0.11 }, { 0.16, 0 }, { 0.5, 0 }, { 0.58, 0.07 }, { 0.68, 0 }, { 1.0, 0 } };
    QConicalGradient sheen(centre, 40);
    for (const Stop& stop : stops)
        sheen.setColorAt(1.0 - stop.location, white(stop.opacity));
    painter.save();
    painter.setClipPath(circle);
    // Screen only lightens, so the white sheen brightens the dark body and grooves without hiding
    // them.
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    painter.fillRect(disc, sheen);
    painter.restore();

    strokeCircle(painter, centre, radius, white(0.1), 1);
}

void VinylArtwork::renderLabel(const Geometry& g, qreal devicePixelRatio)
{
    // Leaves two logical pixels on each side for the 2-wide ring stroke that straddles the label's
    // edge.
    const qreal side = g.labelDiameter + 4;
    m_label = transparentImage(QSizeF(side, side), devicePixelRatio);
    m_labelDiameter = g.labelDiameter;
    ++m_spriteRenders;

    QPainter painter(&m_label);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(side / 2, side / 2);
    const QRectF face = circleRect(centre, g.labelDiameter / 2);
    QPainterPath round;
    round.addEllipse(face);
    painter.save();
    // Clipping to the circle turns paintLabel's square fill round.
    painter.setClipPath(round);
    paintLabel(painter, face, m_album);
    painter.restore();
    strokeCircle(painter, centre, g.labelDiameter / 2, QColor(0, 0, 0, 140), 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(grey(0.05));
    painter.drawEllipse(circleRect(centre, g.holeDiameter / 2));
    strokeCircle(painter, centre, g.holeDiameter / 2, white(0.25), 0.8);
}

void VinylArtwork::paint(QPainter& painter, const QRectF& area, qreal devicePixelRatio)
{
    const Geometry g = geometry(area);
    if (g.diameter <= 0)
        return;
    // A new diameter or a new pixel ratio re-renders the disc; frames that only change the angle
    // reuse both sprites.
    if (!qFuzzyCompare(g.diameter, m_discDiameter) || !qFuzzyCompare(m_disc.devicePixelRatio(), devicePixelRatio))
        renderDisc(g, devicePixelRatio);
    if (!qFuzzyCompare(g.labelDiameter, m_labelDiameter)
        || !qFuzzyCompare(m_label.devicePixelRatio(), devicePixelRatio))
        renderLabel(g, devicePixelRatio);

    painter.save();
    // The disc is blitted unrotated, so its shadow and sheen stay still while the label turns.
    painter.drawImage(g.centre + m_discOrigin, m_disc);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(g.centre);
    painter.rotate(m_angle);
    // Half the sprite's logical side, from its device width; after the translate this centres the
    // label on the disc centre, so the rotation spins it in place.
    const qreal half = m_label.width() / devicePixelRatio / 2;
    painter.drawImage(QPointF(-half, -half), m_label);
    painter.restore();
}

} // namespace quillmere
