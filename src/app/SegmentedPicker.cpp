/*
 * Draws equally wide text segments inside a rounded capsule and turns a left click into an index.
 * setOptions and setCurrentIndex only store and repaint. A click never changes the current index:
 * it only emits activated, and the owner must call setCurrentIndex back. Painting, hit testing and
 * the press/release pair all take their geometry from segmentRect.
 */
#include "app/SegmentedPicker.h"

#include "theme/AppTheme.h"
#include "theme/Shapes.h"
#include "theme/TextFit.h"
#include "theme/ThemeColor.h"
#include "theme/ThemeFonts.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quillmere {
namespace {

constexpr qreal kPadding = 2;
constexpr qreal kSegmentPaddingX = 10;
constexpr qreal kSegmentPaddingY = 4;
constexpr qreal kSelectedFill = 0.22;
constexpr qreal kSelectedStroke = 0.45;

QFont segmentFont()
{
    return ThemeFonts::font(12, FontWeight::medium);
}

} // namespace

SegmentedPicker::SegmentedPicker(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentedPicker::setOptions(const QStringList& options)
{
    // Equal lists change nothing. A new list changes the size hint, hence updateGeometry. The
    // current index is kept even when it no longer names a segment.
    if (options == m_options)
        return;
    m_options = options;
    updateGeometry();
    update();
}

void SegmentedPicker::setCurrentIndex(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    update();
}

QSize SegmentedPicker::sizeHint() const
{
    qreal widest = 0;
    for (const QString& option : m_options)
        widest = std::max(widest, TextFit::naturalWidth(option, segmentFont()));
    // Every segment is as wide as the widest text plus its padding. With texts of 41.2 and 30.4
    // px, each segment is ceil(41.2) + 20 = 62, and two options give a width of 2 * 2 + 124 = 128.
    const qreal segment = std::ceil(widest) + 2 * kSegmentPaddingX;
    return { int(2 * kPadding + segment * qreal(m_options.size())),
        int(std::ceil(2 * kPadding + 2 * kSegmentPaddingY + TextFit::linesHeight(segmentFont(), 1))) };
}

QRectF SegmentedPicker::segmentRect(int index) const
{
    if (m_options.isEmpty())
        return {};
    // Segments divide the actual width, not the hint. At 128 px and two options, each segment is
    // 62 px and segment 1 starts at x = 64.
    const qreal segment = (width() - 2 * kPadding) / qreal(m_options.size());
    return QRectF(kPadding + segment * index, kPadding, segment, height() - 2 * kPadding);
}

int SegmentedPicker::indexAt(const QPointF& point) const
{
    for (int i = 0; i < m_options.size(); ++i) {
        if (segmentRect(i).contains(point))
            return i;
    }
    return -1;
}

void SegmentedPicker::mousePressEvent(QMouseEvent* event)
{
    // Only a left press arms a click, and then only on a segment; -1 means nothing is armed.
    m_pressed = event->button() == Qt::LeftButton ? indexAt(event->position()) : -1;
}

void SegmentedPicker::mouseReleaseEvent(QMouseEvent* event)
{
    // The press is disarmed whatever happens, so a release counts once. The release must land on
    // the pressed segment, so dragging off it cancels. Pressing the current segment emits as well.
    const int pressed = std::exchange(m_pressed, -1);
    if (event->button() == Qt::LeftButton && pressed >= 0 && indexAt(event->position()) == pressed)
        Q_EMIT activated(pressed);
}

void SegmentedPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    const qreal radius = bounds.height() / 2;
    painter.fillPath(Shapes::continuousRoundedRect(bounds, radius), AppTheme::controlBackground());
    painter.strokePath(
        Shapes::continuousRoundedRect(Shapes::strokeInset(bounds, 1), radius - 0.5), QPen(AppTheme::line(), 1));
    const QColor accent = AppTheme::shownAccent();
    for (int i = 0; i < m_options.size(); ++i) {
        const QRectF segment = segmentRect(i);
        const bool selected = i == m_current;
        if (selected) {
            const qreal inner = segment.height() / 2;
            painter.fillPath(Shapes::continuousRoundedRect(segment, inner), withOpacity(accent, kSelectedFill));
            painter.strokePath(Shapes::continuousRoundedRect(Shapes::strokeInset(segment, 1), inner - 0.5),
                QPen(withOpacity(accent, kSelectedStroke), 1));
        }
        painter.setPen(selected ? AppTheme::primaryText() : AppTheme::secondaryText());
        TextFit::draw(painter, segment, TextFit::fit(m_options[i], segmentFont(), segment.width() - 4), segmentFont(),
            Qt::AlignCenter);
    }
}

} // namespace quillmere
