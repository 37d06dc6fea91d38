#pragma once

// The turning record at the centre of the full-screen player: a dark disc
// with a soft drop shadow, 26 fine grooves, a fixed sheen and a thin rim,
// and over it a round label (the album's cover, or a gradient of its
// colours) with a dark ring and the centre hole, turned by an angle.
//
// Painting is split by what moves: the disc (body, shadow, grooves, sheen,
// rim) is rendered once per size into a sprite; the label group is rendered
// once per album and size into another; a frame draws the first and the
// second rotated. Only the label's square changes when the angle does
// (labelRect()), so a turning disc repaints that square alone.
//
// Thread: main thread.

#include "model/Models.h"

#include <QImage>
#include <QRectF>

#include <array>
#include <optional>

class QPainter;

namespace quillmere {

class VinylArtwork {
public:
    static constexpr int kGrooveCount = 26;

    // Where the parts of a disc laid out in `area` lie (logical coordinates).
    struct Geometry {
        QPointF centre;
        qreal diameter = 0; // the disc: the shorter side of the area
        qreal labelDiameter = 0; // 0.42 of the disc
        qreal holeDiameter = 0; // 0.032 of the disc
        std::array<qreal, kGrooveCount> grooveRadii {}; // outermost first
    };
    static Geometry geometry(const QRectF& area);
    // Opacity of groove `ring`'s white: every fifth ring is brighter.
    static qreal grooveOpacity(int ring);

    // The label's face in `rect`: the cover filling the square, else the
    // gradient of the album's colours (or the neutral gradient without an
    // album) with two faint rings. A square; the disc clips it round.
    static void paintLabel(QPainter& painter, const QRectF& rect, const std::optional<Album>& album);
    // The cover image of the label: the album's bytes when they decode, else
    // its cover file when it reads as an image, else none.
    static QImage coverImage(const std::optional<Album>& album, int side);

    const std::optional<Album>& album() const { return m_album; }
    void setAlbum(const std::optional<Album>& album);
    double angle() const { return m_angle; }
    void setAngle(double degrees) { m_angle = degrees; }

    // Draws the disc laid out in `area` at the painter's pixel ratio `devicePixelRatio`.
    void paint(QPainter& painter, const QRectF& area, qreal devicePixelRatio);
    // The square the turning label group covers in `area` (with a pixel's margin).
    static QRectF labelRect(const QRectF& area);

    // Sprite renders so far (figures and tests: a turning disc renders none).
    int spriteRenderCount() const { return m_spriteRenders; }

private:
    void renderDisc(const Geometry& geometry, qreal devicePixelRatio);
    void renderLabel(const Geometry& geometry, qreal devicePixelRatio);

    std::optional<Album> m_album;
    double m_angle = 0;
    QImage m_disc; // body, shadow, grooves, sheen, rim; its origin at m_discOrigin from the centre
    QPointF m_discOrigin;
    qreal m_discDiameter = -1;
    QImage m_label; // label, its ring and the hole; centred on the disc
    qreal m_labelDiameter = -1;
    int m_spriteRenders = 0;
};

} // namespace quillmere
