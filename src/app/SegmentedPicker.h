#pragma once

// A segmented control: one segment per option, of equal width, in a capsule;
// the chosen segment filled and outlined in the accent. A click on another
// segment reports its index; the owner sets the chosen one.
//
// Thread: main thread.

#include <QRectF>
#include <QStringList>
#include <QWidget>

namespace quillmere {

class SegmentedPicker : public QWidget {
    Q_OBJECT

public:
    explicit SegmentedPicker(QWidget* parent = nullptr);

    const QStringList& options() const { return m_options; }
    void setOptions(const QStringList& options);
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

    QRectF segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int indexAt(const QPointF& point) const;

    QStringList m_options;
    int m_current = -1;
    int m_pressed = -1;
};

} // namespace quillmere
