#pragma once

// The sliders of the player surfaces (position, volume, equalizer faders): a
// standard slider under the dark style, tinted with the accent, with a round
// light knob (smaller on a mini-sized slider), that jumps to where it is
// clicked and speaks in fractions of its range (0...1).
//
// What the user does comes out as edits: editingChanged(true) when a press
// starts, edited() for each new position, editingChanged(false) when the
// press ends, however it ends: the button let go, the slider hidden, its
// window deactivated, or Escape pressed while the thumb is held (the thumb
// is then let go where it is). A step taken without a press (a key) is an edit of its own,
// wrapped in editingChanged(true) and (false). setFraction() moves the thumb
// without any of these signals, so a view can follow its model freely.
//
// Thread: main thread.

#include <QSlider>

#include <optional>

namespace quillmere {

class PlayerSlider : public QSlider {
    Q_OBJECT

public:
    // `steps` positions after the first (the fraction moves in steps of 1 / steps).
    PlayerSlider(Qt::Orientation orientation, int steps, QWidget* parent = nullptr);

    double fraction() const;
    // Moves the thumb without announcing an edit; ignored while the user holds it.
    void setFraction(double fraction);
    bool isEditing() const { return m_editing; }

    // The length the slider asks for along its axis; 0 for the style's own.
    void setPreferredLength(int length);
    QSize sizeHint() const override;

Q_SIGNALS:
    void edited(double fraction);
    void editingChanged(bool editing);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void actionTaken();
    void setEditing(bool editing);
    // Lets go of a thumb held by the pointer, as a release where it is would.
    void endPress();

    bool m_editing = false;
    bool m_pressed = false; // the editing span is a press of the pointer
    std::optional<int> m_lastEdited; // the position last announced in this editing span
    int m_preferredLength = 0;
};

} // namespace quillmere
