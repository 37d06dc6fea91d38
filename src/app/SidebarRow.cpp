/*
 * Measures and draws one sidebar row: a symbol column at the left, a fitted title, and an optional
 * count capsule held against the right padding. Each setter returns early when its value is
 * unchanged; title and count change the row's size, so they call updateGeometry() as well as
 * update(), while selection only repaints. countRect() places the capsule, titleWidth() gives the
 * title what lies between the symbol column and the capsule less a minimum spacer, and
 * fittedTitle() and paintEvent() both use that width, so the title that is drawn is the one
 * fittedTitle() reports.
 */
#include "app/SidebarRow.h"

#include "theme/AppTheme.h"
#include "theme/Glyphs.h"
#include "theme/PaintBands.h"
#include "theme/Shapes.h"
#include "theme/ThemeColor.h"
#include "theme/ThemeFonts.h"

#include <QPainter>

#include <cmath>

namespace quillmere {
namespace {

constexpr qreal kPaddingX = 9;
constexpr qreal kSpacing = 9;
constexpr qreal kSpacerMinimum = 8; // what a spacer between the title and the count keeps at least
constexpr qreal kSymbolColumn = 18;
constexpr qreal kCountPaddingX = 6;
constexpr qreal kCountPaddingY = 3;
constexpr qreal kSelectedFill = 0.16;
constexpr qreal kSelectedOutline = 0.2;
constexpr qreal kCountFill = 0.06;

QFont titleFont()
{
    return ThemeFonts::font(13, FontWeight::medium);
}

QFont countFont()
{
    return ThemeFonts::font(10, FontWeight::bold);
}

// Natural text width rounded up plus 6 px on each side, and one line's height rounded up plus 3 px
// above and below; a count 14.2 px wide gives a capsule 15 + 12 = 27 px wide.
QSizeF countSize(const QString& text)
{
    return { std::ceil(TextFit::naturalWidth(text, countFont())) + 2 * kCountPaddingX,
        std::ceil(TextFit::linesHeight(countFont(), 1)) + 2 * kCountPaddingY };
}

} // namespace

SidebarRow::Style SidebarRow::browseStyle()
{
    // Aggregate order follows Style's fields: symbol size, vertical padding, title rules, outline
    // flag.
    return { 13, 8, { .maxLines = 1, .truncation = Qt::ElideRight, .minimumScale = 0.86 }, true };
}

SidebarRow::Style SidebarRow::playlistStyle()
{
    return { 12, 7, { .maxLines = 1, .truncation = Qt::ElideMiddle }, false };
}

SidebarRow::SidebarRow(const QString& symbol, const Style& style, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_style(style)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarRow::setTitle(const QString& title)
{
    if (title == text())
        return;
    setText(title);
    // A new title changes sizeHint(), so the layout has to ask again.
    updateGeometry();
    update();
}

void SidebarRow::setCount(const std::optional<QString>& count)
{
    if (count == m_count)
        return;
    m_count = count;
    updateGeometry();
    update();
}

void SidebarRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

qreal SidebarRow::contentHeight() const
{
    // Tallest of the symbol box, one title line and the capsule. The vertical padding is added
    // later, in sizeHint().
    qreal height = std::max(Glyphs::boxSide(m_style.symbolSize), TextFit::linesHeight(titleFont(), 1));
    if (m_count)
        height = std::max(height, countSize(*m_count).height());
    return std::ceil(height);
}

QRectF SidebarRow::countRect() const
{
    if (!m_count)
        return {};
    const QSizeF size = countSize(*m_count);
    return QRectF(width() - kPaddingX - size.width(), (height() - size.height()) / 2, size.width(), size.height());
}

qreal SidebarRow::titleWidth() const
{
    // Worked example at width 200 without a count: 191, then 174 after the spacer, then 174 − 36 =
    // 138. With a 27 px capsule its left edge is 164, giving 155, then 138, then 102. A narrow row
    // clamps to 0.
    qreal right = width() - kPaddingX;
    if (m_count)
        right = countRect().left() - kSpacing;
    right -= kSpacerMinimum + kSpacing;
    return std::max<qreal>(0, right - (kPaddingX + kSymbolColumn + kSpacing));
}

TextFit::Fitted SidebarRow::fittedTitle() const
{
    return TextFit::fit(text(), titleFont(), titleWidth(), m_style.titleRules);
}

QSize SidebarRow::sizeHint() const
{
    // Mirrors titleWidth()'s arithmetic with the title's natural width, so at this width
    // titleWidth() equals that natural width and the title needs no shrinking or truncation.
    qreal width = kPaddingX + kSymbolColumn + kSpacing + std::ceil(TextFit::naturalWidth(text(), titleFont()))
        + kSpacing + kSpacerMinimum + kPaddingX;
    if (m_count)
        width += kSpacing + countSize(*m_count).width();
    return { int(std::ceil(width)), int(contentHeight() + 2 * m_style.verticalPadding) };
}

QSize SidebarRow::minimumSizeHint() const
{
    // Only the paddings and the symbol column, 36 px. Below the hinted width the title shrinks or
    // is truncated, down to zero width.
    return { int(2 * kPaddingX + kSymbolColumn), sizeHint().height() };
}

void SidebarRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();

    if (m_selected) {
        const QColor accent = AppTheme::shownAccent();
        const qreal radius = AppTheme::radiusSmall();
        // The fill covers the whole row in the accent at low opacity; paintInBands helpers do the
        // drawing.
        fillInBands(painter, Shapes::continuousRoundedRect(bounds, radius), withOpacity(accent, kSelectedFill));
        // A row cannot paint beyond its rectangle: the outline lies just inside it.
        if (m_style.outlineSelection)
            strokeInBands(painter, Shapes::continuousRoundedRect(Shapes::strokeInset(bounds, 1), radius - 0.5),
                QPen(withOpacity(accent, kSelectedOutline), 1));
    }

    // The selected row's text and symbol use the primary colour, the others the secondary colour.
    const QColor foreground = m_selected ? AppTheme::primaryText() : AppTheme::secondaryText();
    const QRectF symbol(kPaddingX, 0, kSymbolColumn, height());
    Glyphs::draw(painter, symbol, m_symbol, m_style.symbolSize, foreground);

    const QRectF title(symbol.right() + kSpacing, 0, titleWidth(), height());
    painter.setPen(foreground);
    TextFit::draw(painter, title, fittedTitle(), titleFont(), Qt::AlignLeft | Qt::AlignVCenter);

    if (m_count) {
        const QRectF capsule = countRect();
        // The capsule is white at 0.06 opacity, whatever the accent, and is drawn under the count
        // text.
        fillInBands(painter, Shapes::capsule(capsule), QColor::fromRgbF(1, 1, 1, float(kCountFill)));
        painter.setPen(AppTheme::secondaryText());
        painter.setFont(countFont());
        painter.drawText(capsule, Qt::AlignCenter, *m_count);
    }
}

} // namespace quillmere
