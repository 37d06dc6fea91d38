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
    static void paint(QPainter& painter, const QRectF& rect, const QColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateTintedParts();

    ColorFade* m_tint;
};

} // namespace quillmere
