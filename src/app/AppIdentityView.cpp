/*
 * Paints the sidebar's identity block: a gradient badge with a waveform glyph, and to its right
 * three single lines stacked one above the other (the name, the localized subtitle and the
 * version). sizeHint, minimumSizeHint and paintEvent use the same fonts, spacings and
 * textBlockHeight, so the measured size matches the drawn layout. A language change asks for new
 * geometry and repaints, because only the subtitle's text depends on the language.
 */
#include "app/AppIdentityView.h"

#include "app/ThemeFollow.h"
#include "library/LibraryViewModel.h"
#include "model/Localization.h"
#include "theme/AppTheme.h"
#include "theme/Glyphs.h"
#include "theme/Shapes.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace quillmere {
namespace {

constexpr qreal kPaddingY = 3;
constexpr qreal kSpacing = 10;
constexpr qreal kTextSpacing = 2;

QFont nameFont()
{
    return ThemeFonts::font(15, FontWeight::bold);
}

QFont subtitleFont()
{
    return ThemeFonts::font(11, FontWeight::medium);
}

QFont versionFont()
{
    return ThemeFonts::font(10, FontWeight::semibold);
}

// Three one-line heights plus two gaps of kTextSpacing. paintEvent steps down by the same amounts,
// so the block it draws is exactly this tall and centres vertically.
qreal textBlockHeight()
{
    return TextFit::linesHeight(nameFont(), 1) + kTextSpacing + TextFit::linesHeight(subtitleFont(), 1) + kTextSpacing
        + TextFit::linesHeight(versionFont(), 1);
}

} // namespace

AppIdentityView::AppIdentityView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // updateGeometry comes before update because the subtitle's new width changes sizeHint, so the
    // layout must ask again before the repaint.
    connect(&library, &LibraryViewModel::languageSettingChanged, this, [this] {
        updateGeometry();
        update();
    });
    repaintOnThemeChange(library, this);
}

QString AppIdentityView::productName()
{
    return QStringLiteral("Quillmere");
}

QString AppIdentityView::versionLabel()
{
    return QStringLiteral("v1.0.0 (22)");
}

QString AppIdentityView::subtitle() const
{
    return L10n::text(L10nKey::appSubtitle, m_library.resolvedLanguage());
}

QRectF AppIdentityView::badgeRect() const
{
    return QRectF(0, (height() - kBadgeSide) / 2, kBadgeSide, kBadgeSide);
}

QSize AppIdentityView::sizeHint() const
{
    // The width is the widest of the three lines, not their sum, since they are stacked. For
    // example, widths 90, 140 and 50 give 34 + 10 + 140 = 184 before ceil.
    const qreal textWidth = std::max({ TextFit::naturalWidth(productName(), nameFont()),
        TextFit::naturalWidth(subtitle(), subtitleFont()), TextFit::naturalWidth(versionLabel(), versionFont()) });
    return { int(std::ceil(kBadgeSide + kSpacing + textWidth)),
        int(std::ceil(std::max(kBadgeSide, textBlockHeight()) + 2 * kPaddingY)) };
}

QSize AppIdentityView::minimumSizeHint() const
{
    // The minimum reserves only the badge and its gap; at paint time TextFit::fit fits each line
    // to whatever width is left.
    return { int(kBadgeSide + kSpacing), sizeHint().height() };
}

void AppIdentityView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QRectF badge = badgeRect();
    QLinearGradient gradient(badge.topLeft(), badge.bottomRight());
    gradient.setColorAt(0, AppTheme::shownAccent());
    gradient.setColorAt(1, AppTheme::warmAccent());
    painter.fillPath(Shapes::continuousRoundedRect(badge, AppTheme::radiusMedium()), gradient);
    Glyphs::draw(painter, badge, u"waveform", 17, QColor::fromRgbF(0, 0, 0, 0.72f));

    const qreal left = badge.right() + kSpacing;
    // Clamped at zero, so a widget narrower than the badge never passes a negative width to fit
    // and draw.
    const qreal width = std::max<qreal>(0, this->width() - left);
    qreal top = (height() - textBlockHeight()) / 2;
    struct Line {
        QString text;
        QFont font;
        QColor color;
    };
    const Line lines[] = {
        { productName(), nameFont(), AppTheme::primaryText() },
        { subtitle(), subtitleFont(), AppTheme::secondaryText() },
        { versionLabel(), versionFont(), AppTheme::tertiaryText() },
    };
    for (const Line& line : lines) {
        const qreal lineHeight = TextFit::linesHeight(line.font, 1);
        painter.setPen(line.color);
        TextFit::draw(painter, QRectF(left, top, width, lineHeight), TextFit::fit(line.text, line.font, width),
            line.font, Qt::AlignLeft | Qt::AlignVCenter);
        top += lineHeight + kTextSpacing;
    }
}

} // namespace quillmere
