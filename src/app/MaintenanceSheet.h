#pragma once

// The tidy-up sheet over the main window's content: the window dimmed, and a
// card holding the maintenance view in the middle. It is shown while the view
// model's `showMaintenance` is true; Esc dismisses it by writing false back.
// Clicks on the dimmed window around the card go nowhere.
//
// Thread: main thread.

#include <QWidget>

namespace quillmere {

class LibraryMaintenanceView;
class LibraryViewModel;

class MaintenanceSheet : public QWidget {
    Q_OBJECT

public:
    explicit MaintenanceSheet(LibraryViewModel& library, QWidget* parent = nullptr);

    LibraryMaintenanceView* view() const { return m_view; }
    QRect cardGeometry() const;

    static constexpr int kMinimumWidth = 470;
    static constexpr int kMinimumHeight = 160;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void placeCard();

    LibraryViewModel& m_library;
    LibraryMaintenanceView* m_view;
};

} // namespace quillmere
