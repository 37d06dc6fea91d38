#pragma once

// The thin decorative frame over the whole main window: a soft glow in the
// spectrum tint from the top-left and the bottom-right corners, and a dark
// hairline with a tinted line over it along the window's edge. It takes no
// clicks and is hidden from assistive tools. Tint changes cross-fade over
// 1.6 s, repainting only the glows and the edge.
//
// Thread: main thread.

#include <QColor>
#include <QWidget>

class QPainter;
class QRegion;

namespace quillmere {

class ColorFade;

class ChassisBezel : public QWidget {
    Q_OBJECT

public:
    explicit ChassisBezel(const QColor& tint, QWidget* parent = nullptr);

    QColor tint() const;
    void setTint(const QColor& tint);
    void finishTransition();

    static constexpr qreal kGlowRadius = 420;
    static constexpr qreal kCornerRadius = 10;
    // The whole frame in `rect`.
    static void paint(QPainter& painter, const QRectF& rect, const QColor& tint);
    // The same pixels where `region` lies (the painter is clipped to it), with
    // what misses it left out.
    static void paint(QPainter& painter, const QRect& rect, const QColor& tint, const QRegion& region);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static void paintEdge(QPainter& painter, const QRectF& rect, const QColor& tint);
    void updateTintedParts();

    ColorFade* m_tint;
};

} // namespace quillmere
