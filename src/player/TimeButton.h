#pragma once

// A time shown as a plain button (the total or remaining time that switches
// between the two when clicked): its text in a given font and colour, digits
// of equal width, never narrower than "0:00" so a slider beside it keeps its
// place while the time ticks. It dims while pressed.
//
// Thread: main thread.

#include "theme/ThemeColor.h"

#include <QAbstractButton>
#include <QFont>

namespace quillmere {

class TimeButton : public QAbstractButton {
    Q_OBJECT

public:
    TimeButton(const QFont& font, ThemeColor color, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
    ThemeColor m_color;
};

} // namespace quillmere
