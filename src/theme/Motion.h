#pragma once

// Transitions shared by the windows: the ease-in-out curve, and a colour that
// cross-fades to each new value. An animation runs only while something
// changes; nothing ticks once it has arrived.
//
// Motion::setEnabled(false) makes every transition jump to its end at once
// (tests and benchmarks that look at end states).
//
// Thread: main thread.

#include <QColor>
#include <QEasingCurve>
#include <QObject>

#include <chrono>
#include <functional>

class QVariantAnimation;

namespace quillmere {

namespace Motion {

// The standard ease-in-out: slow start, slow end (cubic Bézier 0.42, 0, 0.58, 1).
QEasingCurve easeInOut();

bool enabled();
void setEnabled(bool enabled);

// `duration`, or zero while transitions are switched off.
std::chrono::milliseconds duration(std::chrono::milliseconds duration);

} // namespace Motion

// A colour that moves to each new target over a fixed time; `changed` runs
// on every step (typically the owner's update()).
class ColorFade : public QObject {
    Q_OBJECT

public:
    ColorFade(const QColor& initial, std::chrono::milliseconds duration, std::function<void()> changed,
        QObject* parent = nullptr);

    // The colour to draw now.
    QColor current() const { return m_current; }
    QColor target() const { return m_target; }
    bool isRunning() const;

    // Starts a fade from the colour shown now; the same target again changes nothing.
    void setTarget(const QColor& target);
    // Jumps to the target.
    void finish();

private:
    QColor m_current;
    QColor m_target;
    QColor m_from;
    std::function<void()> m_changed;
    QVariantAnimation* m_animation;
};

} // namespace quillmere
