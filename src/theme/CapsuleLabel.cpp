/*
 * Sizes and draws a tinted chip from its content. The layout constants here feed both the size
 * queries (idealSize, leastWidth, the size hints) and paint(), so the measured chip and the drawn
 * chip agree. fittedText() takes the room left after padding and symbol and asks TextFit for one
 * line, shrunk no further than kMinimumScale. shownText() switches to the short form only when the
 * full text would be truncated at the current width, and paintEvent() draws the chip no larger
 * than the ideal size of the text it shows, centred vertically.
 */
#include "theme/CapsuleLabel.h"

#include "theme/Glyphs.h"
#include "theme/PaintBands.h"
#include "theme/Shapes.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {

constexpr int kTextSize = 11;
constexpr qreal kSpacing = 6;
constexpr qreal kPaddingX = 9;
constexpr qreal kPaddingY = 5;
constexpr qreal kFillOpacity = 0.12;
constexpr qreal kStrokeOpacity = 0.2;
// The least scale TextFit may shrink to before it truncates; leastWidth() uses the same factor, so
// both agree on when the text fits whole.
constexpr qreal kMinimumScale = 0.86;

QFont textFont()
{
    return ThemeFonts::font(kTextSize, FontWeight::semibold);
}

qreal iconWidth(const QString& icon)
{
    // With no symbol there is no gap before the text either, so an empty icon adds nothing.
    return icon.isEmpty() ? 0 : Glyphs::boxSide(kTextSize) + kSpacing;
}

qreal contentHeight(const QString& icon)
{
    const qreal text = TextFit::linesHeight(textFont(), 1);
    // The taller of one text line and the symbol box, so a tall symbol grows the chip.
    return icon.isEmpty() ? text : std::max(text, Glyphs::boxSide(kTextSize));
}

// The text as it fits a chip `width` wide.
TextFit::Fitted fittedText(const QString& text, const QString& icon, qreal width)
{
    // Example: a chip 100 wide with no symbol leaves 100 - 2 × 9 = 82 for the text; clamped at
    // zero so a chip narrower than its padding asks for no room rather than negative room.
    const qreal room = std::max(0.0, width - 2 * kPaddingX - iconWidth(icon));
    return TextFit::fit(text, textFont(), room, { .maxLines = 1, .minimumScale = kMinimumScale });
}

} // namespace

CapsuleLabel::CapsuleLabel(const QString& text, const QString& icon, ThemeColor tint, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_icon(icon)
    , m_tint(tint)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CapsuleLabel::setText(const QString& text)
{
    m_text = text;
    updateGeometry();
    update();
}

void CapsuleLabel::setShortText(const QString& text)
{
    // The short text plays no part in the size hints, so only a repaint is needed, unlike
    // setText().
    m_shortText = text;
    update();
}

QString CapsuleLabel::shownText() const
{
    // The full text shows whenever no short form is set, even truncated; the short form replaces
    // it only where the full text would lose something at the least scale.
    if (m_shortText.isEmpty() || !fittedText(m_text, m_icon, width()).truncated)
        return m_text;
    return m_shortText;
}

void CapsuleLabel::setIcon(const QString& icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

void CapsuleLabel::setTint(ThemeColor tint)
{
    m_tint = tint;
    update();
}

QSizeF CapsuleLabel::idealSize(const QString& text, const QString& icon)
{
    // Example: no symbol and a text naturally 60 wide gives 9 + 0 + 60 + 9 = 78.
    const qreal width = kPaddingX + iconWidth(icon) + TextFit::naturalWidth(text, textFont()) + kPaddingX;
    return { width, kPaddingY + contentHeight(icon) + kPaddingY };
}

qreal CapsuleLabel::leastWidth(const QString& text, const QString& icon)
{
    // Example: a text naturally 100 wide with no symbol needs 9 + 86 + 9 = 104 before it
    // truncates.
    return kPaddingX + iconWidth(icon) + TextFit::naturalWidth(text, textFont()) * kMinimumScale + kPaddingX;
}

QSize CapsuleLabel::sizeHint() const
{
    const QSizeF ideal = idealSize(m_text, m_icon);
    return { int(std::ceil(ideal.width())), int(std::ceil(ideal.height())) };
}

QSize CapsuleLabel::minimumSizeHint() const
{
    // The minimum is the chip holding only an ellipsis, so a layout may squeeze it until little
    // more than that shows.
    const QSizeF ideal = idealSize(QStringLiteral("\u2026"), m_icon);
    return { int(std::ceil(ideal.width())), int(std::ceil(ideal.height())) };
}

void CapsuleLabel::paint(
    QPainter& painter, const QRectF& rect, const QString& text, const QString& icon, const QColor& tint)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    fillInBands(painter, Shapes::capsule(rect), withOpacity(tint, kFillOpacity));
    // The outline is drawn over the fill on a capsule inset for the 1 px pen.
    strokeInBands(painter, Shapes::capsule(Shapes::strokeInset(rect, 1)), QPen(withOpacity(tint, kStrokeOpacity), 1));

    const QRectF content = rect.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    qreal left = content.left();
    if (!icon.isEmpty()) {
        const qreal side = Glyphs::boxSide(kTextSize);
        // The symbol is centred vertically in the content area and the text begins after its box
        // plus the gap.
        Glyphs::draw(painter, QRectF(left, content.center().y() - side / 2, side, side), icon, kTextSize, tint);
        left += side + kSpacing;
    }
    // Clamped so a chip narrower than padding and symbol gives an empty text box, not a negative
    // one.
    const QRectF textRect(left, content.top(), std::max(0.0, content.right() - left), content.height());
    painter.setPen(tint);
    TextFit::draw(
        painter, textRect, fittedText(text, icon, rect.width()), textFont(), Qt::AlignLeft | Qt::AlignVCenter);
    painter.restore();
}

bool CapsuleLabel::isTruncated() const
{
    // Measures the shown text, so a short form that fits reports false even where the full text
    // would not.
    return fittedText(shownText(), m_icon, width()).truncated;
}

void CapsuleLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // At its ideal size or wider, the chip keeps its own width, leading-aligned.
    const QString text = shownText();
    const QSizeF ideal = idealSize(text, m_icon);
    // Capped at the ideal size, rounded up as sizeHint() rounds, so a wider widget draws the chip
    // at its left edge, unstretched; a narrower widget squeezes the chip to its own width.
    const qreal width = std::min<qreal>(this->width(), std::ceil(ideal.width()));
    const qreal height = std::min<qreal>(this->height(), std::ceil(ideal.height()));
    // Example: a widget 30 high holding a chip 24 high puts its top at 3.
    const QRectF chip(0, (this->height() - height) / 2, width, height);
    paint(painter, chip, text, m_icon, m_tint.value());
}

} // namespace quillmere
