/*
 * Paints a backdrop material as one opaque colour. The blending mode is stored and triggers a
 * repaint, but it never changes what is drawn. The static tint() and paint() let other views fill
 * any rect with the same colour without a widget of their own.
 */
#include "theme/VisualEffectView.h"

#include <QPaintEvent>
#include <QPainter>

namespace quillmere {

VisualEffectView::VisualEffectView(Material material, BlendingMode blendingMode, QWidget* parent)
    : QWidget(parent)
    , m_material(material)
    , m_blendingMode(blendingMode)
{
    // Every paint event fills its whole rect with an opaque colour, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void VisualEffectView::setMaterial(Material material)
{
    m_material = material;
    update();
}

void VisualEffectView::setBlendingMode(BlendingMode blendingMode)
{
    m_blendingMode = blendingMode;
    update();
}

QColor VisualEffectView::tint(Material material)
{
    // The dark appearances of the materials, as they look over a dark desktop.
    switch (material) {
    case Material::headerView:
        return QColor::fromRgbF(0.118f, 0.118f, 0.125f);
    case Material::hudWindow:
        return QColor::fromRgbF(0.098f, 0.098f, 0.106f);
    case Material::sidebar:
        return QColor::fromRgbF(0.141f, 0.141f, 0.149f);
    }
    // Reached only for a value outside the enum, such as an integer cast to Material.
    return Qt::black;
}

void VisualEffectView::paint(QPainter& painter, const QRectF& rect, Material material)
{
    painter.fillRect(rect, tint(material));
}

void VisualEffectView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), tint(m_material));
}

} // namespace quillmere
