/*
 * Paints one track row and answers the per-availability questions the table asks: opacity, symbol
 * and help text. paint() splits the row rectangle with TrackColumns::cells and draws the symbol,
 * the title line with its marks, the artist line, and the album, quality and time cells. All of it
 * sits inside one save/restore, so the opacity and render hints never reach the caller's painter.
 * Text goes through fitLine, which measures once and calls TextFit::fit only for text that
 * overflows; drawLine then places the result. The fonts are built once on first use and shared by
 * every call, and height() caches its value the same way.
 */
#include "browser/TrackRow.h"

#include "browser/TrackColumns.h"
#include "theme/AppTheme.h"
#include "theme/Glyphs.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"

#include <QPainter>

#include <cmath>

namespace quillmere::TrackRow {
namespace {

using Availability = TrackTableModel::Availability;

constexpr int kSymbolSize = 12;
constexpr qreal kSymbolBoxWidth = 18;
constexpr qreal kSymbolSpacing = 9;
constexpr qreal kLineSpacing = 2;
constexpr qreal kMarkSpacing = 5;
constexpr int kMarkSize = 9;
constexpr qreal kQualityMinimumScale = 0.85;
constexpr qreal kPlayingBarWidth = 2;

struct Fonts {
    QFont title = ThemeFonts::font(13, FontWeight::semibold);
    QFont artist = ThemeFonts::font(11, FontWeight::medium);
    QFont cell = ThemeFonts::font(12, FontWeight::medium);
    QFont mark = ThemeFonts::font(kMarkSize, FontWeight::bold);
};

// Built on the first call and kept for the life of the program, so every row shares the same QFont
// objects instead of building them per paint.
const Fonts& fonts()
{
    static const Fonts shared;
    return shared;
}

// The title line, the gap and the artist line stacked; both the row height and the vertical
// centring of the text in the title cell use it.
qreal textBlockHeight()
{
    return TextFit::linesHeight(fonts().title, 1) + kLineSpacing + TextFit::linesHeight(fonts().artist, 1);
}

// One line of a cell as it will be drawn. Most texts fit their cell: they are
// measured once and drawn as they are; only a text that does not fit goes
// through the shrinking and truncation rules. Shaping text is most of what a
// row costs to paint.
struct Line {
    QString text;
    qreal width = 0;
    qreal scale = 1;
};

// A tolerance of 0.01 stops rounding noise from sending a text that just fits through
// TextFit::fit. Only overflowing text is fitted, and only its first fitted line is kept, with the
// fitted width and scale; value(0) gives an empty string when no line comes back, and drawLine
// then draws nothing.
Line fitLine(const QString& text, const QFont& font, qreal width, const TextFit::Rules& rules)
{
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= width + 0.01)
        return { text, natural, 1 };
    const TextFit::Fitted fitted = TextFit::fit(text, font, width, rules);
    return { fitted.lines.value(0), fitted.size.width(), fitted.scale };
}

// Draws the line vertically centred in `rect`, at its leading or trailing edge.
void drawLine(QPainter& painter, const QRectF& rect, const Line& line, const QFont& font, const QColor& color,
    Qt::Alignment alignment = Qt::AlignLeft)
{
    if (line.text.isEmpty())
        return;
    const QFontMetricsF metrics(font);
    // Right alignment uses the measured or fitted width, so a trailing cell's text ends exactly at
    // the rect's right edge.
    const qreal left = alignment & Qt::AlignRight ? rect.right() - line.width : rect.left();
    // Centres the scaled line height: a 20 px rect with a 16 px metrics height at scale 0.85 gives
    // top = rect.top() + (20 − 13.6) / 2 = rect.top() + 3.2.
    const qreal top = rect.top() + (rect.height() - metrics.height() * line.scale) / 2;
    painter.setFont(font);
    painter.setPen(color);
    // At full scale the text is drawn directly at its baseline. Otherwise the painter moves to the
    // line's top-left and scales, so the ascent is given in unscaled units and the glyphs shrink
    // toward that corner; save/restore keeps the transform from reaching later drawing.
    if (line.scale == 1.0) {
        painter.drawText(QPointF(left, top + metrics.ascent()), line.text);
        return;
    }
    painter.save();
    painter.translate(left, top);
    painter.scale(line.scale, line.scale);
    painter.drawText(QPointF(0, metrics.ascent()), line.text);
    painter.restore();
}

void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
    const TextFit::Rules& rules, Qt::Alignment alignment = Qt::AlignLeft)
{
    drawLine(painter, rect, fitLine(text, font, rect.width(), rules), font, color, alignment);
}

// The first line: the title, then the loved mark and the stars right after it.
void paintTitleLine(QPainter& painter, const QRectF& line, const Track& track, const TrackTableModel::RowState& state)
{
    const Fonts& f = fonts();
    const qreal heartSide = Glyphs::boxSide(kMarkSize);
    // One U+2605 star per rating point, after a cast to int: a rating of 3 gives three stars, and
    // 0 or less gives none.
    const QString stars = state.rating > 0 ? QString(int(state.rating), QChar(0x2605)) : QString();
    const qreal starsWidth = stars.isEmpty() ? 0 : TextFit::naturalWidth(stars, f.mark);
    // Room kept after the title for the heart and the stars, each preceded by kMarkSpacing; the
    // title is fitted into what is left, clamped at zero.
    qreal marksWidth = 0;
    if (state.loved)
        marksWidth += kMarkSpacing + heartSide;
    if (!stars.isEmpty())
        marksWidth += kMarkSpacing + starsWidth;

    const Line title
        = fitLine(track.title, f.title, std::max(0.0, line.width() - marksWidth), { .truncation = Qt::ElideMiddle });
    drawLine(painter, line, title, f.title, AppTheme::primaryText());

    // The marks follow the title's drawn width, not the cell's right edge, so they sit right after
    // a short title.
    qreal x = line.left() + title.width;
    if (state.loved) {
        x += kMarkSpacing;
        Glyphs::draw(painter, QRectF(x, line.center().y() - heartSide / 2, heartSide, heartSide), u"heart.fill",
            kMarkSize, AppTheme::warmAccent());
        x += heartSide;
    }
    if (!stars.isEmpty()) {
        x += kMarkSpacing;
        // The stars are passed as an already-measured Line at scale 1, so they skip fitting and
        // are never cut.
        drawLine(
            painter, QRectF(x, line.top(), starsWidth, line.height()), { stars, starsWidth }, f.mark, AppTheme::gold());
    }
}

} // namespace

qreal height()
{
    // Computed once and cached: twice the vertical inset plus the taller of the two-line text
    // block and the symbol box, rounded up to whole pixels.
    static const qreal rowHeight
        = std::ceil(TrackColumns::kInsetY * 2 + std::max(textBlockHeight(), Glyphs::boxSide(kSymbolSize)));
    return rowHeight;
}

qreal opacity(Availability availability)
{
    // The available case breaks out to the shared fallback after the switch, which also covers any
    // value outside the three cases. symbol() and helpKey() use the same pattern.
    switch (availability) {
    case Availability::available:
        break;
    case Availability::cloudPending:
        return 0.72;
    case Availability::missing:
        return 0.45;
    }
    return 1.0;
}

QString symbol(Availability availability)
{
    switch (availability) {
    case Availability::available:
        break;
    case Availability::cloudPending:
        return QStringLiteral("icloud.and.arrow.down");
    case Availability::missing:
        return QStringLiteral("exclamationmark.circle");
    }
    return QStringLiteral("play.circle");
}

L10nKey helpKey(Availability availability)
{
    switch (availability) {
    case Availability::available:
        break;
    case Availability::cloudPending:
        return L10nKey::cloudFileHint;
    case Availability::missing:
        return L10nKey::unavailableFile;
    }
    return L10nKey::playThisTrack;
}

bool isAlbumCut(const Track& track, qreal albumCell)
{
    // Unlike fitLine, this always runs the full fit, with the same font, width and ElideMiddle
    // rule that paint uses for the album cell, so the answer matches what is drawn.
    return TextFit::fit(track.album, fonts().cell, albumCell, { .truncation = Qt::ElideMiddle }).truncated;
}

void paint(QPainter& painter, const QRectF& row, const Track& track, const TrackTableModel::RowState& state)
{
    const Fonts& f = fonts();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Set before anything is drawn, so every part of the row, the playing bar included, is dimmed
    // by availability.
    painter.setOpacity(opacity(state.availability));

    const TrackColumns::Cells cells = TrackColumns::cells(row, TrackColumns::kQualityCellWidth);

    // Title column: the symbol box, then the title line over the artist line.
    const QRectF& title = cells.title;
    const qreal side = Glyphs::boxSide(kSymbolSize);
    // A missing file gets a muted symbol colour on top of the row's lowered opacity.
    const QColor symbolColor
        = state.availability == Availability::missing ? AppTheme::tertiaryText() : AppTheme::shownAccent();
    // The symbol is centred in a fixed kSymbolBoxWidth box at the cell's leading edge, so the text
    // starts at the same x in every row whatever glyph is shown.
    Glyphs::draw(painter,
        QRectF(title.left() + (kSymbolBoxWidth - side) / 2, title.center().y() - side / 2, side, side),
        symbol(state.availability), kSymbolSize, symbolColor);
    const qreal textLeft = title.left() + kSymbolBoxWidth + kSymbolSpacing;
    const qreal textWidth = std::max(0.0, title.right() - textLeft);
    // The title and artist lines are centred as one block within the title cell.
    const qreal top = title.center().y() - textBlockHeight() / 2;
    const qreal titleLineHeight = TextFit::linesHeight(f.title, 1);
    paintTitleLine(painter, QRectF(textLeft, top, textWidth, titleLineHeight), track, state);
    drawText(painter,
        QRectF(textLeft, top + titleLineHeight + kLineSpacing, textWidth, TextFit::linesHeight(f.artist, 1)),
        track.artist, f.artist, AppTheme::secondaryText(), { .truncation = Qt::ElideMiddle });

    drawText(painter, cells.album, track.album, f.cell, AppTheme::primaryText(), { .truncation = Qt::ElideMiddle });
    // The quality cell gets a minimum scale instead of middle elision, so a long format name may
    // shrink before any other fitting rule applies.
    drawText(painter, cells.quality, track.format, f.cell, AppTheme::shownAccent(),
        { .minimumScale = kQualityMinimumScale });
    drawText(
        painter, cells.time, track.duration, f.cell, AppTheme::secondaryText(), {}, Qt::AlignRight | Qt::AlignVCenter);

    // Drawn last, so it lies over any cell content at the row's leading edge.
    if (state.playing)
        painter.fillRect(QRectF(row.left(), row.top(), kPlayingBarWidth, row.height()), AppTheme::shownAccent());
    painter.restore();
}

} // namespace quillmere::TrackRow
