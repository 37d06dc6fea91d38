/*
 * Paints the track table's headings on a translucent raised band. Each caption goes in the cell
 * TrackColumns computes with the narrower heading quality width. The row repaints when the
 * language setting changes, and each paint fetches its captions anew through uiText.
 */
#include "browser/TrackHeaderRow.h"

#include "browser/BrowserText.h"
#include "browser/TrackColumns.h"
#include "theme/AppTheme.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"

#include <QPainter>

#include <cmath>

namespace quillmere {
namespace {

// The band lets three quarters of the raised panel colour cover what lies behind it.
constexpr qreal kBandOpacity = 0.75;

QFont captionFont()
{
    return ThemeFonts::font(11, FontWeight::bold);
}

} // namespace

TrackHeaderRow::TrackHeaderRow(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // qOverload picks the argument-less update() from among its overloads, so the signal can
    // connect to it.
    connect(&library, &LibraryViewModel::languageSettingChanged, this, qOverload<>(&QWidget::update));
}

QSize TrackHeaderRow::sizeHint() const
{
    // The height is one caption line plus the vertical inset above and below it; a width of 0
    // leaves the width to the layout.
    return { 0, int(std::ceil(2 * TrackColumns::kInsetY + TextFit::linesHeight(captionFont(), 1))) };
}

QSize TrackHeaderRow::minimumSizeHint() const
{
    // Equal to the hint, so a layout can never make the heading shorter than one caption line.
    return sizeHint();
}

void TrackHeaderRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QColor band = AppTheme::panelRaised();
    band.setAlphaF(float(kBandOpacity));
    painter.fillRect(rect(), band);

    const QFont font = captionFont();
    const TrackColumns::Cells cells = TrackColumns::cells(QRectF(rect()), TrackColumns::kQualityHeadingWidth);
    painter.setPen(AppTheme::tertiaryText());
    // Each caption is fitted to its own cell's width, so columns that narrow in a tight row
    // shorten their captions too.
    auto caption = [&](const QRectF& cell, L10nKey key, Qt::Alignment alignment) {
        TextFit::draw(painter, cell, TextFit::fit(uiText(m_library, key), font, cell.width()), font,
            alignment | Qt::AlignVCenter);
    };
    caption(cells.title, L10nKey::title, Qt::AlignLeft);
    caption(cells.album, L10nKey::album, Qt::AlignLeft);
    caption(cells.quality, L10nKey::quality, Qt::AlignLeft);
    caption(cells.time, L10nKey::time, Qt::AlignRight);
}

} // namespace quillmere
