/*
 * Dims the window and paints a centred card holding an icon, a title and a subtitle. cardRect and
 * paintEvent measure the texts with the same fonts, padding and spacing, so the card fits its
 * wrapped content at any window width. The texts are fetched in the view model's resolved language
 * on each call, and the widget lets mouse events pass through to what lies below it.
 */
#include "app/DropOverlay.h"

#include "library/LibraryViewModel.h"
#include "model/Localization.h"
#include "theme/AppTheme.h"
#include "theme/Glyphs.h"
#include "theme/Shadows.h"
#include "theme/Shapes.h"
#include "theme/ThemeColor.h"
#include "theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quillmere {

namespace {

constexpr qreal kIconSide = 72;
constexpr qreal kSpacing = 14;
constexpr qreal kPadding = 30;
constexpr qreal kMargin = 40; // the card keeps this far from the window's edges

QFont titleFont()
{
    return ThemeFonts::font(24, FontWeight::bold);
}

QFont subtitleFont()
{
    return ThemeFonts::font(13, FontWeight::semibold);
}

// Text laid out to at most `maxWidth`, wrapped and centred.
QRectF textBox(const QString& text, const QFont& font, qreal maxWidth)
{
    const QFontMetricsF metrics(font);
    // The very tall box only limits the wrap width, so the height can grow freely; the result is
    // the tight width and height of the wrapped lines.
    return metrics.boundingRect(QRectF(0, 0, maxWidth, 10000), Qt::AlignHCenter | Qt::TextWordWrap, text);
}

} // namespace

struct DropOverlay::Texts {
    QString title;
    QString subtitle;
};

DropOverlay::DropOverlay(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

DropOverlay::Texts DropOverlay::texts() const
{
    const ResolvedLanguage language = m_library.resolvedLanguage();
    return { L10n::text(L10nKey::dropToAdd, language), L10n::text(L10nKey::dragAudioSubtitle, language) };
}

QRectF DropOverlay::cardRect(const QSizeF& size) const
{
    const Texts t = texts();
    // Text may use the width left after both margins and both paddings, but never less than the
    // icon. For example, a view 600 wide gives 600 - 2 * (40 + 30) = 460.
    const qreal maxText = std::max<qreal>(kIconSide, size.width() - 2 * (kMargin + kPadding));
    const QRectF title = textBox(t.title, titleFont(), maxText);
    const QRectF subtitle = textBox(t.subtitle, subtitleFont(), maxText);
    // The card follows its widest element, so short texts give a narrow card instead of one that
    // spans the window.
    const qreal contentWidth = std::max({ kIconSide, title.width(), subtitle.width() });
    const qreal contentHeight = kIconSide + kSpacing + title.height() + kSpacing + subtitle.height();
    const QSizeF card(std::ceil(contentWidth + 2 * kPadding), std::ceil(contentHeight + 2 * kPadding));
    return QRectF(QPointF((size.width() - card.width()) / 2, (size.height() - card.height()) / 2), card);
}

void DropOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The dim covers the whole overlay and is painted before the card, so it sits behind it.
    painter.fillRect(rect(), withOpacity(Qt::black, 0.48));

    const QRectF card = cardRect(size());
    const qreal radiusLarge = AppTheme::radiusLarge();
    Shadows::paintRoundedRectShadow(painter, card, radiusLarge, 28, withOpacity(Qt::black, 0.35), QPointF(0, 18));
    const QPainterPath outline = Shapes::continuousRoundedRect(card, radiusLarge);
    painter.fillPath(outline, AppTheme::panelRaised());
    painter.setPen(QPen(withOpacity(AppTheme::shownAccent(), 0.55), 1.5));
    painter.drawPath(outline);

    const Texts t = texts();
    const QRectF content = card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QRectF icon(content.center().x() - kIconSide / 2, content.top(), kIconSide, kIconSide);
    painter.fillPath(
        Shapes::continuousRoundedRect(icon, AppTheme::radiusMedium()), withOpacity(AppTheme::shownAccent(), 0.14));
    Glyphs::draw(painter, icon, u"music.note.list", 40, AppTheme::shownAccent());

    // Measured again at the content width, so the title rect's height matches the wrapping that
    // drawText will do.
    const QRectF title = textBox(t.title, titleFont(), content.width());
    const QRectF titleRect(content.left(), icon.bottom() + kSpacing, content.width(), title.height());
    painter.setFont(titleFont());
    painter.setPen(AppTheme::primaryText());
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::TextWordWrap, t.title);

    // The subtitle takes all the space down to the content's bottom, which by cardRect's sizing is
    // the subtitle's wrapped height.
    const QRectF subtitleRect(content.left(), titleRect.bottom() + kSpacing, content.width(),
        content.bottom() - titleRect.bottom() - kSpacing);
    painter.setFont(subtitleFont());
    painter.setPen(AppTheme::secondaryText());
    painter.drawText(subtitleRect, Qt::AlignHCenter | Qt::TextWordWrap, t.subtitle);
}

} // namespace quillmere
