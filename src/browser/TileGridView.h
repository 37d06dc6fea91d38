#pragma once

// The tiles of a browser grid, painted: every tile has its place in the
// adaptive layout (TileGridLayout), but only the tiles inside the area being
// painted are drawn, so a grid of thousands of albums costs what the screen
// shows. The view sits in the browser's scrolling column at the height its
// rows need for its width and does not scroll itself.
//
// After a paint, on the next turn of the event loop, the view names the tiles
// of the rows just outside the part that shows, a screenful above and below,
// nearest first, so that a subclass can prepare them before they scroll in.
//
// Subclasses say how tall a tile is and paint one; the view turns presses
// into clicks (pressed and released on the same tile), double clicks and
// context menus on a tile, and shows the tile's help text on hover. The
// double click comes before the click: a click acts only once the time for a
// second click has passed without one, so a double click never runs the
// click first.
//
// Thread: main thread.

#include "browser/TileGridLayout.h"

#include <QMarginsF>
#include <QWidget>

#include <optional>

class QMenu;
class QTimer;

namespace quillmere {

class TileGridView : public QWidget {
    Q_OBJECT

public:
    TileGridView(const TileGridLayout::Columns& columns, qreal rowSpacing, QWidget* parent = nullptr);

    int count() const { return m_count; }
    TileGridLayout gridLayout() const { return layoutFor(width()); }
    std::optional<int> tileAt(const QPoint& point) const;
    QRect tileRect(int index) const;
    // How many tiles the last paint drew.
    int paintedTileCount() const { return m_paintedTiles; }
    // The tile of a click waiting to see whether a second click follows.
    std::optional<int> pendingClick() const { return m_pendingClick; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    // The number of tiles changed: relayout and repaint.
    void setCount(int count);

    virtual qreal tileHeight(qreal tileWidth) const = 0;
    // Paints what lies beneath every tile (shadows, glows) before any tile is painted.
    virtual void paintTileUnderlay(QPainter&, const QRectF&, int) { }
    virtual void paintTile(QPainter& painter, const QRectF& rect, int index) = 0;
    // How far a tile's underlay reaches beyond its rectangle.
    virtual QMarginsF tileOverhang() const { return {}; }
    virtual void tileClicked(int index) = 0;
    virtual void tileDoubleClicked(int index) = 0;
    // The tile's context menu, parented to the view; none for no menu.
    virtual QMenu* tileMenu(int index) = 0;
    virtual QString tileHelp(int index) const = 0;
    // The part of the view the paint under way covers (tiles may skip what lies outside).
    const QRect& paintingRect() const { return m_paintingRect; }
    // A tile about to scroll in; nothing by default.
    virtual void prepareTile(int) { }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    TileGridLayout layoutFor(int width) const;
    void prepareNearbyTiles();
    void runPendingClick();

    TileGridLayout::Columns m_columns;
    qreal m_rowSpacing;
    int m_count = 0;
    int m_paintedTiles = 0;
    int m_laidOutWidth = -1;
    QRect m_paintingRect;
    QRect m_preparingRect;
    bool m_preparePending = false;
    std::optional<int> m_pressedTile;
    std::optional<int> m_pendingClick;
    QTimer* m_clickTimer = nullptr;
};

} // namespace quillmere
