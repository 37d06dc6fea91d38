#pragma once

// The whole content of the mini-player window, 480 x 128: the current entry's
// artwork, title and artist over a progress row (elapsed time, slider, total
// or remaining time), the transport row (previous, play/pause, next) and a
// thin live spectrum along the bottom, over a dark backdrop tinted by the
// artwork's colour. Hovering anywhere over it fades in the back-to-main
// button at the top right; audio files dropped on it are imported as on the
// main window.
//
// It reads the shared view model and routes every action to it. Going back to
// the main window is the owner's business (backToMainRequested): open the
// main window, then dismiss the mini window. The progress tick repaints only
// the slider and the two times.
//
// Thread: main thread.

#include <QWidget>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QHBoxLayout;
class QSpacerItem;
class QVariantAnimation;

namespace quillmere {

class ColorFade;
class FittedLabel;
class LibraryViewModel;
class PlayerSlider;
class PlayerSurfaceParts;
class SymbolButton;

class MiniPlayerView : public QWidget {
    Q_OBJECT

public:
    explicit MiniPlayerView(LibraryViewModel& library, QWidget* parent = nullptr);

    static constexpr QSize kSize { 480, 128 };

    const PlayerSurfaceParts& parts() const { return *m_parts; }
    FittedLabel* elapsedLabel() const { return m_elapsed; }
    PlayerSlider* progressSlider() const { return m_progress; }
    QAbstractButton* durationButton() const { return m_duration; }
    SymbolButton* backButton() const { return m_back; }

    bool isHovering() const { return m_hovering; }
    // Room kept free at the top right (the window's own buttons), left of which the back button sits.
    void setTopTrailingReserve(int width);

Q_SIGNALS:
    void backToMainRequested();
    void hoveringChanged(bool hovering);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeTransport();
    void setHovering(bool hovering);
    void setBackOpacity(qreal opacity);
    void placeBackButton();
    void updateTitleReserve();
    void updateProgress();
    void updateTimes();
    void updateTint();
    void updateTexts();

    LibraryViewModel& m_library;
    PlayerSurfaceParts* m_parts = nullptr;
    FittedLabel* m_elapsed = nullptr;
    PlayerSlider* m_progress = nullptr;
    QAbstractButton* m_duration = nullptr;
    SymbolButton* m_back = nullptr;
    QGraphicsOpacityEffect* m_backOpacity = nullptr;
    QHBoxLayout* m_titleRow = nullptr;
    QSpacerItem* m_titleReserve = nullptr;
    QVariantAnimation* m_backFade = nullptr;
    ColorFade* m_ambient = nullptr;
    bool m_hovering = false;
    int m_topTrailingReserve = 0;
};

} // namespace quillmere
