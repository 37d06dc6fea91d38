/*
 * Draws one queue row and the empty-queue hint, using fixed paddings and four shared fonts. It
 * also maps an entry's playing flag and file availability to a symbol, a colour, an opacity and a
 * help text. The row height is derived from the fonts' one-line heights plus paddings, so height()
 * and paint() agree with the list that stacks rows at that height. Both painters work between save
 * and restore, so their opacity, pen and font changes do not carry over to the next row.
 */
#include "player/QueueRow.h"

#include "theme/AppTheme.h"
#include "theme/Glyphs.h"
#include "theme/TextFit.h"
#include "theme/ThemeColor.h"
#include "theme/ThemeFonts.h"

#include <QPainter>

#include <cmath>

namespace quillmere::QueueRow {
namespace {

constexpr int kSymbolSize = 12;
constexpr qreal kSymbolFrame = 22;
constexpr qreal kSpacing = 10;
constexpr qreal kLineSpacing = 2;
constexpr qreal kDurationSpacing = 8;
constexpr qreal kDurationWidth = 52;
constexpr qreal kPaddingX = 10;
constexpr qreal kPaddingY = 9;
constexpr qreal kHintPaddingY = 10;
constexpr qreal kPlayingTint = 0.11;
constexpr qreal kHintTint = 0.08;
constexpr qreal kPlayingBarWidth = 2;

// Built once on first use inside fonts(). The title and artist fonts set the row height, so
// changing them changes every row's pitch.
struct Fonts {
    QFont title = ThemeFonts::font(12, FontWeight::semibold);
    QFont artist = ThemeFonts::font(11, FontWeight::medium);
    QFont duration = ThemeFonts::font(11, FontWeight::semibold);
    QFont hintTitle = ThemeFonts::font(12, FontWeight::bold);
};

const Fonts& fonts()
{
    static const Fonts shared;
    return shared;
}

qreal textBlockHeight(const QFont& title, const QFont& subtitle)
{
    // Two single lines with 2 px between them: the block that drawTwoLines and paintHint centre.
    return TextFit::linesHeight(title, 1) + kLineSpacing + TextFit::linesHeight(subtitle, 1);
}

// Draws one line in `rect` (vertically centred), truncated in the middle when it does not fit.
void drawLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
    const TextFit::Rules& rules, Qt::Alignment alignment = Qt::AlignLeft)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    painter.setPen(color);
    // Most texts fit: measured once and drawn as they are; only a long one goes through the fitting rules.
    if (!rules.tabularDigits && QFontMetricsF(font).horizontalAdvance(text) <= rect.width() + 0.01) {
        painter.setFont(font);
        painter.drawText(rect, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, text);
        return;
    }
    TextFit::draw(painter, rect, TextFit::fit(text, font, rect.width(), rules), font, alignment | Qt::AlignVCenter);
}

// The title over the subtitle, the pair centred vertically in `rect`, both truncated in the middle.
void drawTwoLines(QPainter& painter, const QRectF& rect, const QString& title, const QString& subtitle)
{
    const qreal first = TextFit::linesHeight(fonts().title, 1);
    const qreal second = TextFit::linesHeight(fonts().artist, 1);
    // The block is centred in `rect`. With rect height 30 and line heights 15 and 13: (30 - 15 - 2
    // - 13) / 2 = 0, so the title sits on the top edge.
    const qreal top = rect.top() + (rect.height() - first - kLineSpacing - second) / 2;
    const TextFit::Rules middle { .truncation = Qt::ElideMiddle };
    drawLine(
        painter, QRectF(rect.left(), top, rect.width(), first), title, fonts().title, AppTheme::primaryText(), middle);
    drawLine(painter, QRectF(rect.left(), top + first + kLineSpacing, rect.width(), second), subtitle, fonts().artist,
        AppTheme::secondaryText(), middle);
}

} // namespace

qreal height()
{
    // With line heights 16 and 14: 16 + 2 + 14 + 2 * 9 = 50. Rounding up keeps the row pitch a
    // whole number of pixels.
    return std::ceil(textBlockHeight(fonts().title, fonts().artist) + 2 * kPaddingY);
}

QString stateSymbol(const QueueItem& item, bool isPlaying, Availability availability)
{
    // The speaker needs both the current entry and running playback. A paused current entry falls
    // through to its availability symbol.
    if (item.isPlaying && isPlaying)
        return QStringLiteral("speaker.wave.2.fill");
    switch (availability) {
    case Availability::available:
        return QStringLiteral("play.circle");
    case Availability::cloudPending:
        return QStringLiteral("icloud.and.arrow.down");
    // A missing file, and any value outside the three cases, gets the warning symbol.
    case Availability::missing:
        break;
    }
    return QStringLiteral("exclamationmark.circle");
}

QColor symbolColor(const QueueItem& item, Availability availability)
{
    // The current entry is always in the accent, whatever its availability.
    if (item.isPlaying)
        return AppTheme::shownAccent();
    return availability == Availability::missing ? AppTheme::tertiaryText() : AppTheme::secondaryText();
}

qreal opacity(Availability availability)
{
    switch (availability) {
    case Availability::available:
        return 1;
    case Availability::cloudPending:
        return 0.72;
    case Availability::missing:
        break;
    }
    return 0.45;
}

L10nKey helpKey(Availability availability)
{
    switch (availability) {
    case Availability::available:
        return L10nKey::playThisTrack;
    case Availability::cloudPending:
        return L10nKey::cloudFileHint;
    case Availability::missing:
        break;
    }
    return L10nKey::unavailableFile;
}

void paint(QPainter& painter, const QRectF& row, const QueueItem& item, bool isPlaying, Availability availability)
{
    painter.save();
    // Multiplied into the painter's opacity, so the row's dimming adds to any opacity already in
    // force. For example, cloud-pending gives 0.72 of it.
    painter.setOpacity(painter.opacity() * opacity(availability));
    if (item.isPlaying) {
        // The current entry gets an 11% accent tint, then a 2 px accent bar along the row's left
        // edge.
        painter.fillRect(row, ThemeColor::accent(kPlayingTint).value());
        painter.fillRect(QRectF(row.left(), row.top(), kPlayingBarWidth, row.height()), AppTheme::shownAccent());
    }
    const QRectF content = row.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    Glyphs::draw(painter, QRectF(content.left(), content.top(), kSymbolFrame, content.height()),
        stateSymbol(item, isPlaying, availability), kSymbolSize, symbolColor(item, availability));

    // A fixed 52 px right-aligned column with tabular digits keeps the durations of all rows lined
    // up.
    const QRectF duration(content.right() - kDurationWidth, content.top(), kDurationWidth, content.height());
    drawLine(painter, duration, item.duration, fonts().duration, AppTheme::secondaryText(), { .tabularDigits = true },
        Qt::AlignRight);

    const qreal textLeft = content.left() + kSymbolFrame + kSpacing;
    // The text takes what lies between the symbol column and the duration column, less 8 px. With
    // content from x = 10 to 310: textLeft = 10 + 22 + 10 = 42, the duration column starts at 258,
    // and the width is 258 - 8 - 42 = 208.
    const QRectF text(textLeft, content.top(), duration.left() - kDurationSpacing - textLeft, content.height());
    drawTwoLines(painter, text, item.title, item.artist);
    painter.restore();
}

qreal hintHeight()
{
    // Like height(), but with the bold hint title font and 10 px vertical paddings.
    return std::ceil(textBlockHeight(fonts().hintTitle, fonts().artist) + 2 * kHintPaddingY);
}

void paintHint(QPainter& painter, const QRectF& rect, const QString& title, const QString& subtitle)
{
    painter.save();
    painter.fillRect(rect, ThemeColor::accent(kHintTint).value());
    const QRectF content = rect.adjusted(kPaddingX, kHintPaddingY, -kPaddingX, -kHintPaddingY);
    Glyphs::draw(painter, QRectF(content.left(), content.top(), kSymbolFrame, content.height()), u"arrow.down.doc",
        kSymbolSize, AppTheme::shownAccent());
    const qreal textLeft = content.left() + kSymbolFrame + kSpacing;
    const QRectF text(textLeft, content.top(), content.right() - textLeft, content.height());
    const qreal first = TextFit::linesHeight(fonts().hintTitle, 1);
    // The same centring as drawTwoLines. Here the title uses default rules and only the subtitle
    // is truncated in the middle.
    const qreal top = text.top() + (text.height() - textBlockHeight(fonts().hintTitle, fonts().artist)) / 2;
    drawLine(
        painter, QRectF(text.left(), top, text.width(), first), title, fonts().hintTitle, AppTheme::primaryText(), {});
    drawLine(painter,
        QRectF(text.left(), top + first + kLineSpacing, text.width(), TextFit::linesHeight(fonts().artist, 1)),
        subtitle, fonts().artist, AppTheme::secondaryText(), { .truncation = Qt::ElideMiddle });
    painter.restore();
}

} // namespace quillmere::QueueRow
