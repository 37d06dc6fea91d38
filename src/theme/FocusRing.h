#pragma once

// The ring a control reached with the keyboard draws along the inside of its
// edge: a light band at the edge and a dark one inside it. One of the two
// stands out against any fill, light (an accent, a colour swatch) or dark
// (a faint bezel), and the light band against the dark window behind the
// control, so the ring shows on every button style and every accent.
//
//   if (hasFocus())
//       FocusRing::paint(painter, [&](qreal inset) { return Shapes::capsule(track.adjusted(inset, ...)); });
//
// Thread: main thread.

#include <QColor>
#include <QPainterPath>

#include <functional>

class QPainter;

namespace quillmere::FocusRing {

// Widths of the two bands, in logical pixels, and the room they take together.
inline constexpr qreal kOuterWidth = 2;
inline constexpr qreal kInnerWidth = 1.5;
inline constexpr qreal kReach = kOuterWidth + kInnerWidth;

// The colours of the bands.
QColor outerColor();
QColor innerColor();

// Paints the ring inside the control's outline; `shape(inset)` gives that
// outline drawn `inset` logical pixels further in (its corners shrinking with it).
void paint(QPainter& painter, const std::function<QPainterPath(qreal inset)>& shape);

} // namespace quillmere::FocusRing
