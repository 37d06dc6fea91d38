/*
 * Paints the mode switcher as a capsule holding one capsule tab per LibraryMode, laid out left to
 * right in allCases order, and maps pointer positions back to tabs. Tab geometry is worked out
 * again from the current language's labels on each call and never stored, so the size hint, the
 * painting and the hit tests always agree. A press records the tab under the pointer, and the
 * release selects a mode only if it comes back over that same tab. Which tab is highlighted is
 * read from the view model on each paint.
 */
#include "browser/BrowseModeTabs.h"

#include "browser/BrowserText.h"
#include "theme/AppTheme.h"
#include "theme/PaintBands.h"
#include "theme/Shapes.h"
#include "theme/TextFit.h"
#include "theme/ThemeColor.h"
#include "theme/ThemeFonts.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quillmere {
namespace {

constexpr qreal kPadding = 3;
constexpr qreal kTabSpacing = 2;
constexpr qreal kTabPaddingX = 14;
constexpr qreal kTabPaddingY = 6;
constexpr qreal kSelectedFill = 0.22;
constexpr qreal kSelectedStroke = 0.45;
constexpr qreal kHoverFill = 0.06;

// Both weights are measured so the tabs keep their size when the selection moves.
QFont tabFont(bool selected)
{
    return ThemeFonts::font(12, selected ? FontWeight::bold : FontWeight::semibold);
}

} // namespace

BrowseModeTabs::BrowseModeTabs(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
    setMouseTracking(true);
    // The fixed policy, together with minimumSizeHint returning sizeHint, keeps layouts from
    // stretching or squeezing the control.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&library, &LibraryViewModel::modeChanged, this, qOverload<>(&QWidget::update));
    // A new language changes the label widths, so the layout must ask for the size again before
    // the repaint.
    connect(&library, &LibraryViewModel::languageSettingChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QString BrowseModeTabs::tabText(LibraryMode mode) const
{
    return uiText(m_library, labelKey(mode));
}

QRectF BrowseModeTabs::tabRect(LibraryMode mode) const
{
    // Every tab uses the height of the bold font, so all the tabs are equally tall.
    const qreal height = kTabPaddingY * 2 + TextFit::linesHeight(tabFont(true), 1);
    qreal left = kPadding;
    // Each call walks the tabs from the left, adding widths until it reaches the asked mode, so
    // the cost grows with the tab's position.
    for (LibraryMode tab : allCases<LibraryMode>()) {
        const QString text = tabText(tab);
        // Measuring both weights keeps a tab's width fixed when it becomes selected. For a label
        // 40.3 wide in bold and 39.8 in semibold, the width is 28 + 41 = 69, and the next tab
        // starts at 3 + 69 + 2 = 74.
        const qreal width = kTabPaddingX * 2
            + std::ceil(
                std::max(TextFit::naturalWidth(text, tabFont(true)), TextFit::naturalWidth(text, tabFont(false))));
        if (tab == mode)
            return QRectF(left, kPadding, width, height);
        left += width + kTabSpacing;
    }
    // A mode missing from allCases gets an empty rectangle.
    return {};
}

QSize BrowseModeTabs::sizeHint() const
{
    const QRectF last = tabRect(allCases<LibraryMode>().back());
    return { int(std::ceil(last.right() + kPadding)), int(std::ceil(last.bottom() + kPadding)) };
}

void BrowseModeTabs::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The bounds come from the size hint, not rect(), so the capsule keeps its size even when the
    // widget is given more room.
    const QRectF bounds(QPointF(0, 0), QSizeF(sizeHint()));
    fillInBands(painter, Shapes::capsule(bounds), AppTheme::controlBackground());
    strokeInBands(painter, Shapes::capsule(Shapes::strokeInset(bounds, 1)), QPen(AppTheme::line(), 1));

    const QColor accent = AppTheme::shownAccent();
    for (LibraryMode mode : allCases<LibraryMode>()) {
        const QRectF tab = tabRect(mode);
        const bool selected = m_library.mode() == mode;
        const bool hovered = m_hovered == mode;
        // The selected style wins over the hover style; a hovered tab that is already selected
        // gets no extra fill.
        if (selected) {
            fillInBands(painter, Shapes::capsule(tab), withOpacity(accent, kSelectedFill));
            strokeInBands(
                painter, Shapes::capsule(Shapes::strokeInset(tab, 1)), QPen(withOpacity(accent, kSelectedStroke), 1));
        } else if (hovered) {
            fillInBands(painter, Shapes::capsule(tab), QColor::fromRgbF(1, 1, 1, float(kHoverFill)));
        }
        const QFont font = tabFont(selected);
        painter.setPen(selected || hovered ? AppTheme::primaryText() : AppTheme::secondaryText());
        TextFit::draw(painter, tab, TextFit::fit(tabText(mode), font, tab.width()), font, Qt::AlignCenter);
    }
}

std::optional<LibraryMode> BrowseModeTabs::modeAt(const QPointF& point) const
{
    for (LibraryMode mode : allCases<LibraryMode>()) {
        if (tabRect(mode).contains(point))
            return mode;
    }
    return std::nullopt;
}

// One pointer, one hovered tab: moving straight onto a neighbour hands the hover to it.
void BrowseModeTabs::setHovered(std::optional<LibraryMode> mode)
{
    // Returning early skips a repaint for every mouse move inside the same tab.
    if (m_hovered == mode)
        return;
    m_hovered = mode;
    update();
}

void BrowseModeTabs::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(modeAt(event->position()));
}

void BrowseModeTabs::mousePressEvent(QMouseEvent* event)
{
    // A press with any button other than the left one clears the pending tab, so the following
    // release selects nothing.
    m_pressed = event->button() == Qt::LeftButton ? modeAt(event->position()) : std::nullopt;
}

void BrowseModeTabs::mouseReleaseEvent(QMouseEvent* event)
{
    // The pending press is cleared on every release, whatever the button, so a stale press can
    // never select a mode later.
    const std::optional<LibraryMode> pressed = std::exchange(m_pressed, std::nullopt);
    if (event->button() == Qt::LeftButton && pressed && modeAt(event->position()) == pressed)
        m_library.selectBrowseMode(*pressed);
}

void BrowseModeTabs::leaveEvent(QEvent*)
{
    setHovered(std::nullopt);
}

} // namespace quillmere
