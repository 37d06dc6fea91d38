#pragma once

// The tile shown where there is no album: a dark gradient from the raised
// panel colour (top leading) to the panel colour (bottom trailing) with a
// music note, clipped to the corner radius with a light border. It fills the
// whole widget; its owner gives the size.
//
// Thread: main thread.

#include "theme/CornerRadius.h"

#include <QWidget>

namespace quillmere {

class ArtworkPlaceholder : public QWidget {
    Q_OBJECT

public:
    explicit ArtworkPlaceholder(CornerRadius cornerRadius, QWidget* parent = nullptr);

    CornerRadius cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(CornerRadius cornerRadius);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CornerRadius m_cornerRadius;
};

} // namespace quillmere
