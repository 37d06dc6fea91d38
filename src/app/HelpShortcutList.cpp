/*
 * Measures and paints the shortcut table as a fixed-height stack of equal rows, with a 1 px
 * divider slot after each row. rowRect places each row, and keyColumnWidth sets one keys column
 * shared by all rows. sizeHint and paintEvent both build on these, so the size asked for fits
 * exactly the rows drawn. setRows skips an equal list; otherwise it asks for a new layout and a
 * repaint.
 */
#include "app/HelpShortcutList.h"

#include "theme/AppTheme.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"

#include <QPainter>

#include <cmath>

namespace quillmere {
namespace {

constexpr qreal kPaddingX = 12;
constexpr qreal kPaddingY = 7;
constexpr qreal kKeyColumn = 110;
constexpr qreal kSpacing = 8;
constexpr qreal kDividerIndent = 12;
constexpr qreal kDividerHeight = 1;

QFont keysFont()
{
    return ThemeFonts::font(12, FontWeight::semibold, FontDesign::monospaced);
}

QFont labelFont()
{
    return ThemeFonts::font(12, FontWeight::medium);
}

} // namespace

HelpShortcutList::HelpShortcutList(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HelpShortcutList::setRows(const QList<Row>& rows)
{
    // Row compares both strings, so an unchanged list triggers neither a relayout nor a repaint.
    if (rows == m_rows)
        return;
    m_rows = rows;
    updateGeometry();
    update();
}

qreal HelpShortcutList::keyColumnWidth() const
{
    // Keys here are spelled out ("Ctrl+Shift+S"): the column grows rather than cut them.
    qreal widest = kKeyColumn;
    for (const Row& row : m_rows)
        widest = std::max(widest, std::ceil(TextFit::naturalWidth(row.keys, keysFont())));
    return widest;
}

qreal HelpShortcutList::rowHeight() const
{
    // Both fonts share a row, so the row takes the taller single line, rounded up, plus 7 px above
    // and below.
    return std::ceil(std::max(TextFit::linesHeight(keysFont(), 1), TextFit::linesHeight(labelFont(), 1)))
        + 2 * kPaddingY;
}

QRectF HelpShortcutList::rowRect(qsizetype index) const
{
    // Each row is offset by the rows and dividers above it: with a row height of 30, row 2 starts
    // at 2 * (30 + 1) = 62.
    return QRectF(0, double(index) * (rowHeight() + kDividerHeight), width(), rowHeight());
}

QList<QRectF> HelpShortcutList::dividerRects() const
{
    QList<QRectF> dividers;
    // The condition i + 1 < size puts a divider under every row but the last, and gives none for
    // zero or one row.
    for (qsizetype i = 0; i + 1 < m_rows.size(); ++i)
        dividers.append(QRectF(kDividerIndent, rowRect(i).bottom(), width() - kDividerIndent, kDividerHeight));
    return dividers;
}

QSize HelpShortcutList::sizeHint() const
{
    qreal labels = 0;
    for (const Row& row : m_rows)
        labels = std::max(labels, TextFit::naturalWidth(row.label, labelFont()));
    // The height ends at the last row's bottom, so no divider slot follows it; an empty list is 0
    // high.
    const qreal height = m_rows.isEmpty() ? 0 : rowRect(m_rows.size() - 1).bottom();
    return { int(std::ceil(2 * kPaddingX + keyColumnWidth() + kSpacing + labels)), int(std::ceil(height)) };
}

void HelpShortcutList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal keys = keyColumnWidth();
    const qreal labelLeft = kPaddingX + keys + kSpacing;
    // The labels take what is left after the padding, the keys column and the spacing, clamped at
    // 0 when the widget is narrow; TextFit::fit then fits each label to that width.
    const qreal labelWidth = std::max<qreal>(0, width() - labelLeft - kPaddingX);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const QRectF row = rowRect(i).adjusted(0, kPaddingY, 0, -kPaddingY);
        painter.setPen(AppTheme::shownAccent());
        TextFit::draw(painter, QRectF(kPaddingX, row.top(), keys, row.height()),
            TextFit::fit(m_rows[i].keys, keysFont(), keys), keysFont(), Qt::AlignLeft | Qt::AlignVCenter);
        painter.setPen(AppTheme::secondaryText());
        TextFit::draw(painter, QRectF(labelLeft, row.top(), labelWidth, row.height()),
            TextFit::fit(m_rows[i].label, labelFont(), labelWidth), labelFont(), Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (const QRectF& divider : dividerRects())
        painter.fillRect(divider, AppTheme::line());
}

} // namespace quillmere
