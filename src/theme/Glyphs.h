#pragma once

// Symbols drawn by name. The windows name their symbols by the names of the
// system symbol set they were designed with ("play.fill", "heart.slash"); each
// name maps to the closest glyph of the Material Icons font, drawn by its
// ligature name ("play_arrow"). A symbol's `size` is the font size of the text
// it stands beside; its glyph is drawn in a square box a little larger than
// that, as the icon font's glyphs leave a margin inside their box.
//
// Thread: main thread.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QStringView>

class QPainter;

namespace quillmere::Glyphs {

// The ligature that draws `symbolName`; empty when the name is not known.
QString ligature(QStringView symbolName);

// Every symbol name the table knows, sorted.
QStringList symbolNames();

// Side of the square box a symbol of `size` occupies, in logical pixels.
qreal boxSide(int size);

// Draws the symbol in `color`, its box aligned in `rect`. An unknown name, or
// a glyph font that failed to load, draws nothing (logged once per name).
void draw(QPainter& painter, const QRectF& rect, QStringView symbolName, int size, const QColor& color,
    Qt::Alignment alignment = Qt::AlignCenter);

// The symbol alone, in a transparent square pixmap of boxSide(size) logical
// pixels at `devicePixelRatio`.
QPixmap pixmap(QStringView symbolName, int size, const QColor& color, qreal devicePixelRatio = 1.0);

// An icon for menus and tool buttons, with pixmaps for 1x and 2x screens.
QIcon icon(QStringView symbolName, int size, const QColor& color);

} // namespace quillmere::Glyphs
