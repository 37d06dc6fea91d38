#pragma once

// The transport bar along the bottom of the main window: a thin live spectrum
// over one row holding, from the left, the current entry (artwork, title,
// artist link, loved button), in the middle the transport (shuffle, previous,
// play/pause, next, repeat) over the position (elapsed time, slider, total or
// remaining time), and at the right the signal path, the output menu, the
// volume and the buttons of the equalizer, the mini player and the
// full-screen player.
//
// Where the row has less room than it would like, the title block, the
// position slider, the signal path and the output menu give way; their texts
// shrink, the signal path takes a short form, and then they are cut, each
// whole in its tool tip. The bar's least width never depends on the device's
// name or the track.
//
// It keeps no state besides whether the equalizer popover is open: every
// value comes from the view model's signals and every action goes to it.
// The position tick repaints only the slider and the two times.
//
// The mini-player button asks whoever owns the windows to make the switch
// (miniPlayerRequested); the bar does not know the windows.
//
// Thread: main thread.

#include "player/EQPopover.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace quillmere {

class AlbumArtwork;
class ArtworkPlaceholder;
class CapsuleLabel;
class FittedLabel;
class LibraryViewModel;
class LinkText;
class OutputMenuButton;
class PlayerSlider;
class SpectrumStrip;
class SymbolButton;
class TransportButton;

class PlayerBar : public QWidget {
    Q_OBJECT

public:
    explicit PlayerBar(LibraryViewModel& library, QWidget* parent = nullptr);

    static constexpr int kSpectrumHeight = 14;
    static constexpr int kArtworkSide = 56;
    static constexpr int kTitleBlockWidth = 170;

    SpectrumStrip* spectrumStrip() const { return m_strip; }
    AlbumArtwork* artwork() const { return m_artwork; }
    ArtworkPlaceholder* placeholder() const { return m_placeholder; }
    FittedLabel* titleLabel() const { return m_title; }
    LinkText* artistLink() const { return m_artist; }
    SymbolButton* lovedButton() const { return m_loved; }
    TransportButton* shuffleButton() const { return m_shuffle; }
    TransportButton* previousButton() const { return m_previous; }
    SymbolButton* playButton() const { return m_play; }
    TransportButton* nextButton() const { return m_next; }
    TransportButton* repeatButton() const { return m_repeat; }
    FittedLabel* elapsedLabel() const { return m_elapsed; }
    PlayerSlider* progressSlider() const { return m_progress; }
    QAbstractButton* durationButton() const { return m_duration; }
    CapsuleLabel* signalCapsule() const { return m_signal; }
    OutputMenuButton* outputButton() const { return m_output; }
    PlayerSlider* volumeSlider() const { return m_volume; }
    SymbolButton* equalizerButton() const { return m_equalizer; }
    SymbolButton* miniPlayerButton() const { return m_mini; }
    SymbolButton* fullScreenButton() const { return m_fullScreen; }

    // The equalizer popover while it is shown (showEQ), else none.
    EQPopover* equalizerPopover() const { return m_popover; }
    bool isEqualizerShown() const { return m_popover != nullptr; }
    void setEqualizerShown(bool shown);

Q_SIGNALS:
    // The mini-player button was clicked: centre the mini window on the main
    // window, open the mini window, then dismiss the main window.
    void miniPlayerRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeLeftGroup();
    QWidget* makeCentreGroup();
    QWidget* makeRightGroup();
    void connectModel();

    void updateTrack();
    void updatePlayState();
    void updateShuffle();
    void updateRepeat();
    void updateProgress();
    void updateTimes();
    void updateVolume();
    void updateEqualizerButton();
    void updateTint();
    void updateTexts();
    void updateTitleTips();

    LibraryViewModel& m_library;
    SpectrumStrip* m_strip = nullptr;
    AlbumArtwork* m_artwork = nullptr;
    ArtworkPlaceholder* m_placeholder = nullptr;
    FittedLabel* m_title = nullptr;
    LinkText* m_artist = nullptr;
    SymbolButton* m_loved = nullptr;
    TransportButton* m_shuffle = nullptr;
    TransportButton* m_previous = nullptr;
    SymbolButton* m_play = nullptr;
    TransportButton* m_next = nullptr;
    TransportButton* m_repeat = nullptr;
    FittedLabel* m_elapsed = nullptr;
    PlayerSlider* m_progress = nullptr;
    QAbstractButton* m_duration = nullptr;
    CapsuleLabel* m_signal = nullptr;
    QWidget* m_signalSlot = nullptr;
    OutputMenuButton* m_output = nullptr;
    PlayerSlider* m_volume = nullptr;
    SymbolButton* m_equalizer = nullptr;
    SymbolButton* m_mini = nullptr;
    SymbolButton* m_fullScreen = nullptr;
    QPointer<EQPopover> m_popover;
    std::optional<QString> m_lovedPath; // the current entry's track path, as the loved button shows it
};

} // namespace quillmere
