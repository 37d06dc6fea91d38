#pragma once

// The one panel look of the application: a dark rounded fill behind the
// content and a faint hairline border over it.
//
//   layout->addWidget(subtlePanel(queueList, CornerRadius::medium()));
//
// SubtlePanel is a container: give it a layout and children, or wrap an
// existing widget with subtlePanel(). It fills its rectangle with the panel
// colour in a continuous rounded rectangle of the corner radius and strokes
// the same outline with the line colour, 1 px wide, above its children. It
// adds no padding (pad the content first) and draws no shadow. The radius is
// read at each paint, so theme radii follow the corner style.
//
// Children cannot paint outside their parent here, so content that reaches
// beyond the panel is cut at its edge; give such content room in the panel.
//
// Thread: main thread.

#include "theme/CornerRadius.h"

#include <QRectF>
#include <QWidget>

class QPainter;

namespace quillmere {

class SubtlePanel : public QWidget {
    Q_OBJECT

public:
    explicit SubtlePanel(CornerRadius cornerRadius, QWidget* parent = nullptr);

    CornerRadius cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(CornerRadius cornerRadius);

    // For views that paint panels themselves: the fill, then (after the
    // content) the border.
    static void paintBackground(QPainter& painter, const QRectF& rect, qreal cornerRadius);
    static void paintBorder(QPainter& painter, const QRectF& rect, qreal cornerRadius);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* m_border = nullptr;
    CornerRadius m_cornerRadius;
};

// Puts `content` into a new panel (no margins) and returns the panel, which
// takes `content`'s place under its former parent's ownership.
SubtlePanel* subtlePanel(QWidget* content, CornerRadius cornerRadius);

} // namespace quillmere
