/*
 * Dims its parent and centres a card holding the maintenance view, shown and hidden as the view
 * model's showMaintenance changes. Painting and placement both work from cardGeometry():
 * paintEvent draws the card's shadow, fill and outline there, and placeCard() sets the view inside
 * it. The card is placed again on resize, on show and whenever the view asks for a new layout, so
 * the drawn card and the view never drift apart. Esc writes false back to the view model, and the
 * sheet hides through follow().
 */
#include "app/MaintenanceSheet.h"

#include "browser/LibraryMaintenanceView.h"
#include "library/LibraryViewModel.h"
#include "theme/AppTheme.h"
#include "theme/Shadows.h"
#include "theme/Shapes.h"

#include <QKeyEvent>
#include <QPainter>

namespace quillmere {

namespace {

constexpr int kMargin = 24;

} // namespace

MaintenanceSheet::MaintenanceSheet(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_view(new LibraryMaintenanceView(library, this))
{
    setFocusPolicy(Qt::StrongFocus);
    m_view->installEventFilter(this);
    connect(&library, &LibraryViewModel::showMaintenanceChanged, this, &MaintenanceSheet::follow);
    follow();
}

void MaintenanceSheet::follow()
{
    setVisible(m_library.showMaintenance());
}

QRect MaintenanceSheet::cardGeometry() const
{
    // The card takes the view's size hint, grown to at least 470 x 160, then capped by the sheet
    // less a 24 px margin on each side. For example, a 900 x 500 sheet and a 600 x 300 hint give a
    // 600 x 300 card at (150, 100).
    const QSize wanted = m_view->sizeHint().expandedTo(QSize(kMinimumWidth, kMinimumHeight));
    const QSize room = size() - QSize(2 * kMargin, 2 * kMargin);
    // The room is clamped at zero, so a sheet smaller than the two margins gives an empty card,
    // not a negative size.
    const QSize card = wanted.boundedTo(room.expandedTo(QSize(0, 0)));
    return QRect(QPoint((width() - card.width()) / 2, (height() - card.height()) / 2), card);
}

void MaintenanceSheet::placeCard()
{
    const int hairline = LibraryMaintenanceView::kCardHairline;
    // The view sits one hairline inside the card on every side, so the outline painted along the
    // card's edge stays visible around it.
    m_view->setGeometry(cardGeometry().adjusted(hairline, hairline, -hairline, -hairline));
}

void MaintenanceSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, 89));
    const QRectF card = cardGeometry();
    const qreal radius = AppTheme::radiusLarge();
    Shadows::paintRoundedRectShadow(painter, card, radius, 28, QColor(0, 0, 0, 100), QPointF(0, 14));
    const QPainterPath outline = Shapes::continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius);
    painter.fillPath(outline, AppTheme::windowBackground());
    painter.setPen(QPen(AppTheme::line(), 1));
    painter.drawPath(outline);
}

void MaintenanceSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

void MaintenanceSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeCard();
    // Focus is taken so that Esc reaches keyPressEvent() without a click first.
    setFocus(Qt::OtherFocusReason);
}

void MaintenanceSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        m_library.setShowMaintenance(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

void MaintenanceSheet::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press stops it here, so it does not travel on to the parent.
    event->accept();
}

bool MaintenanceSheet::eventFilter(QObject* watched, QEvent* event)
{
    // The view's size follows its content.
    if (watched == m_view && event->type() == QEvent::LayoutRequest) {
        // A new size hint moves the card, so both the view's geometry and the painted card are
        // redone.
        placeCard();
        update();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quillmere
