#pragma once

// A small figure tile: a caption over a value, on the raised panel colour in
// a rounded rectangle of the theme's small radius. The value shrinks to 78 %
// of its size before it is truncated.
//
// Thread: main thread.

#include <QWidget>

namespace quillmere {

class MetricPill : public QWidget {
    Q_OBJECT

public:
    explicit MetricPill(QWidget* parent = nullptr);

    QString label() const { return m_label; }
    QString value() const { return m_value; }
    void setTexts(const QString& label, const QString& value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QString m_value;
};

} // namespace quillmere
