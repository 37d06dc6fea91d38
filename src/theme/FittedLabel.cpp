/*
 * Keeps a text with its font, theme colour, fitting rules and alignment, and sends every
 * measurement and paint through TextFit: fit() at a width yields the lines and whether they are
 * cut, and draw() paints that result. Setters that can change the size go through changed(), which
 * asks the layout to measure again and repaints; colour and alignment only repaint. Hint widths
 * come from the natural one-line width, and heights from the lines fitted at a width.
 */
#include "theme/FittedLabel.h"

#include <QPainter>

#include <cmath>

namespace quillmere {

FittedLabel::FittedLabel(const QString& text, const QFont& font, ThemeColor color, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(font)
    , m_color(color)
{
    // One line high until setRules() allows wrapping.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FittedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    changed();
}

void FittedLabel::setTextFont(const QFont& font)
{
    m_font = font;
    changed();
}

void FittedLabel::setColor(ThemeColor color)
{
    m_color = color;
    update();
}

void FittedLabel::setRules(const TextFit::Rules& rules)
{
    m_rules = rules;
    QSizePolicy policy = sizePolicy();
    // Any maxLines other than 1 counts as wrapping, matching hasHeightForWidth().
    const bool wraps = rules.maxLines != 1;
    policy.setHeightForWidth(wraps);
    // Wrapped lines take the height their width needs; a fixed one-line height would cut them.
    policy.setVerticalPolicy(wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    changed();
}

void FittedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

bool FittedLabel::isTruncated() const
{
    return fitted(width()).truncated;
}

TextFit::Fitted FittedLabel::fitted(qreal width) const
{
    return TextFit::fit(m_text, m_font, width, m_rules);
}

QSize FittedLabel::sizeHint() const
{
    const qreal width = TextFit::naturalWidth(m_text, m_font, m_rules.tabularDigits);
    return { int(std::ceil(width)), int(std::ceil(TextFit::linesHeight(m_font, 1))) };
}

QSize FittedLabel::minimumSizeHint() const
{
    return { 0, int(std::ceil(TextFit::linesHeight(m_font, 1))) };
}

bool FittedLabel::hasHeightForWidth() const
{
    return m_rules.maxLines != 1;
}

int FittedLabel::heightForWidth(int width) const
{
    // An empty fit still reserves one line, so the height never reaches zero.
    const int lines = std::max<int>(1, int(fitted(width).lines.size()));
    return int(std::ceil(TextFit::linesHeight(m_font, lines)));
}

void FittedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_color.value());
    TextFit::draw(painter, QRectF(rect()), fitted(width()), m_font, m_alignment);
}

void FittedLabel::changed()
{
    updateGeometry();
    update();
}

} // namespace quillmere
