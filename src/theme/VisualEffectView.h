#pragma once

// A backdrop material behind a view's content. The desktop offers no blur of
// what lies behind a window, so each material is an opaque tint close to its
// dark appearance; every caller lays a 0.72-0.92 tint of the window
// background over it anyway. The blending mode (blurring what lies behind the window,
// or what lies within it) is kept for the callers' sake and draws the same.
//
// The widget fills the space it is given; put it at the bottom of a stack
// of layers. Thread: main thread.

#include <QColor>
#include <QWidget>

class QPainter;

namespace quillmere {

class VisualEffectView : public QWidget {
    Q_OBJECT

public:
    enum class Material { headerView, hudWindow, sidebar };
    enum class BlendingMode { behindWindow, withinWindow };

    VisualEffectView(Material material, BlendingMode blendingMode, QWidget* parent = nullptr);

    Material material() const { return m_material; }
    void setMaterial(Material material);
    BlendingMode blendingMode() const { return m_blendingMode; }
    void setBlendingMode(BlendingMode blendingMode);

    // The opaque colour that stands in for the material.
    static QColor tint(Material material);
    static void paint(QPainter& painter, const QRectF& rect, Material material);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Material m_material;
    BlendingMode m_blendingMode;
};

} // namespace quillmere
