#pragma once

// The main window's content: the sidebar (230 px) at the left, the library
// browser taking the rest, the now-playing panel (330 px) at the right while
// it is switched on, and the player bar (100 px high) along the bottom. Over
// them, in this order: the drop invitation while a file drag hovers, the
// maintenance sheet, and the decorative bezel. Behind them the window
// background with a slow wash in the ambient colour. The full-screen player
// is a window of its own, owned here and shown full screen on the main
// window's screen while it is switched on and the main window is shown: it
// goes away with the main window and comes back with it. It has no parent
// widget, so that asking for its native window leaves the main window's
// widgets without native windows of their own (a native decoration would
// take the clicks meant for what lies under it).
//
// The window's own buttons lie over the top right corner: the shell keeps the
// toolbar's buttons clear of them. Where the window is narrow, the browser
// gives way first (its toolbar and its track table's columns narrow to their
// least), then the panel (from 330 to 260). Its smallest size is what the
// browser needs at its least beside the sidebar and, while it is on, the
// panel at its least, and what the player bar needs at its least; never
// below 980 x 600, and 980 wide with the panel or without.
//
// It is also the main window's entry for files: file URLs dropped anywhere on
// it, and files opened with the application, go to the view model's import.
//
// Transitions: the panel slides in and out at the right edge (0.2 s), the
// full-screen player's window fades (0.28 s) where a compositor draws the
// fade and comes and goes at once elsewhere, the wash and the bezel
// cross-fade their colours (1.6 s). Nothing animates while nothing changes.
//
// Thread: main thread.

#include <QColor>
#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace quillmere {

class ChassisBezel;
class ColorFade;
class DropOverlay;
class FullScreenPlayerView;
class LibraryContentView;
class LibraryViewModel;
class MaintenanceSheet;
class NowPlayingPanel;
class PlayerBar;
class SidebarView;

class MainShellView : public QWidget {
    Q_OBJECT

public:
    explicit MainShellView(LibraryViewModel& library, QWidget* parent = nullptr);
    ~MainShellView() override;

    static constexpr int kSidebarWidth = 230;
    static constexpr int kNowPlayingPanelWidth = 330;
    static constexpr int kNowPlayingPanelLeastWidth = 260;
    static constexpr int kPlayerBarHeight = 100;
    static constexpr QSize kMinimumSize { 980, 600 };

    SidebarView* sidebar() const { return m_sidebar; }
    LibraryContentView* contentView() const { return m_content; }
    NowPlayingPanel* nowPlayingPanel() const { return m_nowPlayingPanel; }
    // The panel with its divider; hidden while the panel is off.
    QWidget* nowPlayingColumn() const { return m_panelColumn; }
    PlayerBar* playerBar() const { return m_playerBar; }
    FullScreenPlayerView* fullScreenPlayer() const { return m_fullScreenPlayer; }
    DropOverlay* dropOverlay() const { return m_dropOverlay; }
    MaintenanceSheet* maintenanceSheet() const { return m_maintenanceSheet; }
    ChassisBezel* bezel() const { return m_bezel; }

    bool isDropTargeted() const { return m_isDropTargeted; }

    // The width at the top right that the window's own buttons take, from
    // the right edge; whatever of the browser lies under it is kept clear.
    void setTopTrailingReserve(int width);

    QSize minimumSizeHint() const override;

    // Files opened with the application (all of one launch): imported together.
    void openURLs(const QList<QUrl>& urls);
    // Where openURLs() hands each file: the view model's import unless a test
    // records the calls.
    using Import = std::function<void(const QList<QUrl>&)>;
    void setImport(Import import) { m_import = std::move(import); }

    // The wash's three stops for a background boost (0.22 with the ambient style, else 0).
    struct WashStops {
        qreal first;
        qreal last;
    };
    static WashStops washStops(qreal boost);

    // Brings every running transition to its end.
    void finishTransitions();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setDropTargeted(bool targeted);
    void followNowPlayingPanel();
    void followFullPlayer();
    void presentFullPlayer(bool fade);
    void updateToolbarReserve();
    void followColors();
    void placeOverlays();
    void placePanel();
    // The least width of the browser column, and the panel's width (divider left out) at the shell's width now.
    int browserLeastWidth() const;
    int panelWidth() const;
    // Gives the panel's column the panel's width for the shell's width now, unless it slides.
    void fitPanel();

    LibraryViewModel& m_library;
    SidebarView* m_sidebar;
    LibraryContentView* m_content;
    QWidget* m_panelColumn;
    NowPlayingPanel* m_nowPlayingPanel;
    PlayerBar* m_playerBar;
    FullScreenPlayerView* m_fullScreenPlayer;
    DropOverlay* m_dropOverlay;
    MaintenanceSheet* m_maintenanceSheet;
    ChassisBezel* m_bezel;

    bool m_isDropTargeted = false;
    int m_topTrailingReserve = 0;
    QVariantAnimation* m_panelSlide;
    QVariantAnimation* m_fullPlayerFade;
    Import m_import;
    ColorFade* m_wash;
};

} // namespace quillmere
