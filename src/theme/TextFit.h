#pragma once

// Fitting a text into the width a view offers, the way the windows ask for
// it: on one line or a few, truncated at the end or in the middle, after
// shrinking down to a minimum scale first where a view allows that, and with
// digits of equal width for times that tick.
//
//   const TextFit::Fitted fitted = TextFit::fit(title, font, width, {.maxLines = 2});
//   TextFit::draw(painter, rect, fitted, font, Qt::AlignLeft | Qt::AlignBottom);
//
// Widths and heights in logical pixels. Thread: main thread (font metrics).

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace quillmere::TextFit {

struct Rules {
    int maxLines = 1; // 0: as many lines as the text needs
    Qt::TextElideMode truncation = Qt::ElideRight; // ElideRight: at the end; ElideMiddle: in the middle
    qreal minimumScale = 1.0; // one line only: shrink this far before truncating
    bool tabularDigits = false; // one line only: every digit as wide as the widest
};

struct Fitted {
    QStringList lines; // what to draw, one entry per line, truncated where needed
    qreal scale = 1.0; // the font is drawn at this scale (below 1 when the text shrank)
    bool truncated = false; // some of the text is left out
    bool tabularDigits = false;
    qreal lineHeight = 0; // one line's height at scale 1
    QSizeF size; // the block as drawn: widest line and all lines, scaled
};

Fitted fit(const QString& text, const QFont& font, qreal width, const Rules& rules = {});

// Draws the fitted lines in the block's place within `rect` (the alignment
// places the block and each line in it).
void draw(QPainter& painter, const QRectF& rect, const Fitted& fitted, const QFont& font,
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// The width of `text` on one line without limit.
qreal naturalWidth(const QString& text, const QFont& font, bool tabularDigits = false);

// The height of `lines` lines of `font`.
qreal linesHeight(const QFont& font, int lines);

// The first `count` user-perceived characters (grapheme clusters) of `text`.
QString leadingCharacters(const QString& text, int count);

} // namespace quillmere::TextFit
