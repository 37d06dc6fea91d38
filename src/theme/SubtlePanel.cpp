#include "theme/SubtlePanel.h"

#include "theme/AppTheme.h"
#include "theme/PaintBands.h"
#include "theme/Shapes.h"

#include <QChildEvent>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmere {

namespace {

// The border, laid over the panel's children; it takes no input.
class PanelBorder : public QWidget {
public:
    explicit PanelBorder(SubtlePanel* panel)
        : QWidget(panel)
        , m_panel(panel)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The border lies over the panel's children: a child that repaints
        // inside the panel repaints the border over it, which then has nothing
        // to draw there.
        const qreal radius = m_panel->cornerRadius().value();
        if (!event->region().intersects(Shapes::insetStrokeReach(QRectF(rect()), radius, 1)))
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // In bands: a tall panel's outline would otherwise be filled by the
        // raster engine's worker threads, woken for a one-pixel line.
        strokeInsideInBands(painter, QRectF(rect()), 1, radius, AppTheme::line(), event->region());
    }

private:
    SubtlePanel* m_panel;
};

} // namespace

SubtlePanel::SubtlePanel(CornerRadius cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
{
    m_border = new PanelBorder(this);
    m_border->setGeometry(rect());
}

void SubtlePanel::setCornerRadius(CornerRadius cornerRadius)
{
    m_cornerRadius = cornerRadius;
    update();
    m_border->update();
}

void SubtlePanel::paintBackground(QPainter& painter, const QRectF& rect, qreal cornerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::continuousRoundedRect(rect, cornerRadius), AppTheme::panel());
    painter.restore();
}

void SubtlePanel::paintBorder(QPainter& painter, const QRectF& rect, qreal cornerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    strokeInside(painter, rect, 1, cornerRadius, AppTheme::line());
    painter.restore();
}

void SubtlePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBackground(painter, QRectF(rect()), m_cornerRadius.value());
}

bool SubtlePanel::event(QEvent* event)
{
    if (m_border) {
        if (event->type() == QEvent::Resize)
            m_border->setGeometry(rect());
        else if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child() != m_border)
            m_border->raise(); // children added later would otherwise cover the border
    }
    return QWidget::event(event);
}

SubtlePanel* subtlePanel(QWidget* content, CornerRadius cornerRadius)
{
    QWidget* parent = content->parentWidget();
    const bool shown = !content->isHidden();
    QLayout* parentLayout = parent ? parent->layout() : nullptr;
    auto* panel = new SubtlePanel(cornerRadius, parent);
    if (parentLayout) {
        if (QLayoutItem* item = parentLayout->replaceWidget(content, panel))
            delete item;
    } else if (parent) {
        panel->setGeometry(content->geometry());
    }
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    if (parent && shown)
        panel->show();
    return panel;
}

} // namespace quillmere
