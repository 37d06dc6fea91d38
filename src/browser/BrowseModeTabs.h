#pragma once

// The segmented control that switches the browser between its browse modes
// (albums, songs, artists): one capsule tab per mode, the current mode's tab
// filled and outlined in the accent, the tab under the pointer lit. A click
// hands the mode to the view model; the highlight follows the view model's
// mode. The hovered tab is the only state of its own.
//
// Thread: main thread.

#include "model/SettingEnums.h"

#include <QRectF>
#include <QWidget>

#include <optional>

namespace quillmere {

class LibraryViewModel;

class BrowseModeTabs : public QWidget {
    Q_OBJECT

public:
    explicit BrowseModeTabs(LibraryViewModel& library, QWidget* parent = nullptr);

    std::optional<LibraryMode> hoveredMode() const { return m_hovered; }
    // A tab's rectangle in the control.
    QRectF tabRect(LibraryMode mode) const;
    // The tab's label in the language of now.
    QString tabText(LibraryMode mode) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<LibraryMode> modeAt(const QPointF& point) const;
    void setHovered(std::optional<LibraryMode> mode);

    LibraryViewModel& m_library;
    std::optional<LibraryMode> m_hovered;
    std::optional<LibraryMode> m_pressed;
};

} // namespace quillmere
