/*
 * Sets up a frameless, transparent, width-filling vertical scroll area. It also takes over four
 * navigation keys so that they scroll the vertical bar directly; every other key, the arrows
 * included, goes to QScrollArea's own handling.
 */
#include "theme/ScrollColumn.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <optional>

namespace quillmere {

ScrollColumn::ScrollColumn(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A click gives the column the keys; Tab passes it by (it shows no focus of its own).
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void ScrollColumn::keyPressEvent(QKeyEvent* event)
{
    // Maps a key to a scroll-bar action, or to none when the column should leave the key alone.
    const auto action = [event]() -> std::optional<QAbstractSlider::SliderAction> {
        // Any modifier but the keypad one hands the key on, so Ctrl+End or Shift+Page Down reach
        // the base class; numeric-keypad Home, End and Page keys still scroll.
        if (event->modifiers() & ~Qt::KeypadModifier)
            return std::nullopt;
        switch (event->key()) {
        case Qt::Key_Home:
            return QAbstractSlider::SliderToMinimum;
        case Qt::Key_End:
            return QAbstractSlider::SliderToMaximum;
        case Qt::Key_PageUp:
            return QAbstractSlider::SliderPageStepSub;
        case Qt::Key_PageDown:
            return QAbstractSlider::SliderPageStepAdd;
        default:
            return std::nullopt;
        }
    }();
    // Unmapped keys, including the arrows, keep QScrollArea's behaviour.
    if (!action) {
        QScrollArea::keyPressEvent(event);
        return;
    }
    // Accepting stops the key from reaching the parent widgets once the column has scrolled.
    verticalScrollBar()->triggerAction(*action);
    event->accept();
}

} // namespace quillmere
