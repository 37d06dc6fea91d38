#pragma once

// An on/off switch: a capsule (the accent while on, lifted where it is too
// dark to show on the dark window; a faint light fill while off) with a round
// knob at the end of the state, white unless the accent is too light for it
// (then dark). It is a checkable button: clicking flips it and emits
// toggled().
//
// Thread: main thread.

#include <QAbstractButton>

namespace quillmere {

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    static constexpr int kWidth = 32;
    static constexpr int kHeight = 18;

    QSize sizeHint() const override { return { kWidth, kHeight }; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillmere
