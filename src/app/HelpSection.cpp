/*
 * Lays out and paints one help section: a square badge at the top left and, to its right, a
 * one-line bold title over a wrapped body text. The text column is the widget's width less the
 * badge and the spacing. The same wrap of the body serves heightForWidth, textLineCount and
 * paintEvent, so the height asked of the layout matches what is drawn. setTexts asks the layout to
 * measure again and repaints.
 */
#include "app/HelpSection.h"

#include "theme/AppTheme.h"
#include "theme/Glyphs.h"
#include "theme/Shapes.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"

#include <QPainter>

#include <cmath>

namespace quillmere {
namespace {

constexpr qreal kSpacing = 12;
constexpr qreal kTextSpacing = 3;
constexpr qreal kBadgeFill = 0.12;
constexpr int kPreferredWidth = 436; // the help page's width inside its padding

QFont titleFont()
{
    return ThemeFonts::font(13, FontWeight::bold);
}

QFont textFont()
{
    return ThemeFonts::font(12, FontWeight::medium);
}

TextFit::Fitted wrapped(const QString& text, qreal width)
{
    // Measuring and painting both use this wrap, so they break the body at the same places.
    return TextFit::fit(text, textFont(), width, { .maxLines = 0 });
}

} // namespace

HelpSection::HelpSection(const QString& icon, ThemeColor tint, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_tint(tint)
{
    // Not Fixed vertically: a fixed item is capped at its size hint, which is
    // the height for the preferred width, and a narrower page needs more.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HelpSection::setTexts(const QString& title, const QString& text)
{
    m_title = title;
    m_text = text;
    updateGeometry();
    update();
}

qreal HelpSection::textWidth(qreal width) const
{
    // Clamped to 1 so that a widget narrower than the badge plus spacing (42 px) still has a
    // positive width to wrap into; for example, width 30 gives 30 - 30 - 12 = -12, which is taken
    // as 1.
    return std::max<qreal>(1, width - kBadgeSide - kSpacing);
}

int HelpSection::textLineCount() const
{
    return int(wrapped(m_text, textWidth(width())).lines.size());
}

int HelpSection::heightForWidth(int width) const
{
    const qreal texts
        = TextFit::linesHeight(titleFont(), 1) + kTextSpacing + wrapped(m_text, textWidth(width)).size.height();
    // The height is the taller of the badge (30) and the text block: one title line, the 3 px gap
    // and the wrapped body, rounded up to a whole pixel.
    return int(std::ceil(std::max(kBadgeSide, texts)));
}

QSize HelpSection::sizeHint() const
{
    return { kPreferredWidth, heightForWidth(kPreferredWidth) };
}

QSize HelpSection::minimumSizeHint() const
{
    return { int(kBadgeSide + kSpacing) + 40, int(kBadgeSide) };
}

void HelpSection::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QColor tint = m_tint.value();
    QColor fill = tint;
    // The tint is scaled to 0.12 of its own opacity, so a translucent tint gives an even fainter
    // badge.
    fill.setAlphaF(float(tint.alphaF() * kBadgeFill));
    painter.fillPath(Shapes::continuousRoundedRect(badgeRect(), AppTheme::radiusSmall()), fill);
    Glyphs::draw(painter, badgeRect(), m_icon, 16, tint);

    const qreal left = kBadgeSide + kSpacing;
    const qreal width = textWidth(this->width());
    const qreal titleHeight = TextFit::linesHeight(titleFont(), 1);
    painter.setPen(AppTheme::primaryText());
    TextFit::draw(painter, QRectF(left, 0, width, titleHeight), TextFit::fit(m_title, titleFont(), width), titleFont(),
        Qt::AlignLeft | Qt::AlignTop);
    const TextFit::Fitted body = wrapped(m_text, width);
    painter.setPen(AppTheme::secondaryText());
    TextFit::draw(painter, QRectF(left, titleHeight + kTextSpacing, width, body.size.height()), body, textFont(),
        Qt::AlignLeft | Qt::AlignTop);
}

} // namespace quillmere
