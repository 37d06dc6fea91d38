#pragma once

// A colour well: a small rounded swatch of the colour it holds. A click opens
// the colour chooser (no opacity control); every colour picked there is
// reported at once, so the setting follows while the chooser is open, and
// cancelling the chooser reports the colour the well held when it opened.
//
// Thread: main thread.

#include <QAbstractButton>
#include <QColor>
#include <QColorDialog>
#include <QPointer>

namespace quillmere {

class ColorWell : public QAbstractButton {
    Q_OBJECT

public:
    explicit ColorWell(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    // Shows the colour; reports nothing.
    void setColor(const QColor& color);

    // The chooser while it is open.
    QColorDialog* chooser() const { return m_chooser; }
    void openChooser();

    QSize sizeHint() const override { return { 44, 22 }; }

Q_SIGNALS:
    void colorPicked(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QPointer<QColorDialog> m_chooser;
};

} // namespace quillmere
