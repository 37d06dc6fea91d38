#pragma once

// The full-screen vinyl player: a window of its own, shown full screen on
// the main window's screen while the view model's showFullPlayer is true.
// Over the aurora of the ambient colour it shows the disc stage (the vinyl
// turning inside the spectrum ring), the current entry's title with links to
// its artist and album, the signal path, the progress, transport and volume
// rows, and a round close button at the top right.
//
// Everything is read from the shared view model and every control calls one
// of its operations; leaving is always showFullPlayer = false (the close
// button, Escape, closing the window, either link). The only state of its
// own is the disc's rotation, started afresh each time the window shows.
// No control takes the keyboard focus, so the application's keys (Space for
// Play/Pause first of all) work here as in every other window.
//
// Animation runs only while music plays and the window is shown: the disc
// turns on a 30-frames-a-second timer (only the label's square repaints),
// the aurora turns on a 20-a-second one. Paused, no timer runs. Both take
// their timers and their monotonic clock from the scheduler handed in.
//
// Thread: main thread.

#include "player/AmbientAuroraBackground.h"
#include "player/VinylRotation.h"

#include <QWidget>

#include <chrono>
#include <memory>

class QAbstractButton;

namespace quillmere {

class CapsuleLabel;
class ColorFade;
class DiscStage;
class FittedLabel;
class LibraryViewModel;
class LinkText;
class PlayerSlider;
class QtScheduler;
class Scheduler;
class SymbolButton;
class Timer;

class FullScreenPlayerView : public QWidget {
    Q_OBJECT

public:
    // Without a scheduler the view runs its own on Qt's timers and the steady clock.
    explicit FullScreenPlayerView(LibraryViewModel& library, QWidget* parent = nullptr, Scheduler* scheduler = nullptr);
    ~FullScreenPlayerView() override;

    static constexpr int kSpacing = 26;
    static constexpr int kTopSpacerMinimum = 20;
    static constexpr int kBottomSpacerMinimum = 24;
    static constexpr int kTitleBlockMaxWidth = 560;
    static constexpr std::chrono::milliseconds kFrameInterval { 33 };
    static constexpr std::chrono::milliseconds kAuroraInterval { 250 };

    // The column for a window `height` high whose blocks under the stage
    // (title, progress, transport, volume) are `blocksHeight` high together:
    // the stage's side (470, smaller when the column would not fit) and the
    // flexible space above it.
    struct Column {
        int stageSide = 0;
        int top = 0; // the space above the stage
    };
    static Column column(int height, int blocksHeight);

    // Parts, for tests.
    DiscStage* stage() const { return m_stage; }
    const VinylRotation& rotation() const { return m_rotation; }
    const AmbientAuroraBackground& aurora() const { return m_aurora; }
    FittedLabel* titleLabel() const { return m_title; }
    QWidget* linksRow() const { return m_links; }
    LinkText* artistLink() const { return m_artistLink; }
    LinkText* albumLink() const { return m_albumLink; }
    CapsuleLabel* signalCapsule() const { return m_capsule; }
    FittedLabel* elapsedLabel() const { return m_elapsed; }
    PlayerSlider* progressSlider() const { return m_progress; }
    QAbstractButton* durationButton() const { return m_duration; }
    SymbolButton* shuffleButton() const { return m_shuffle; }
    SymbolButton* previousButton() const { return m_previous; }
    SymbolButton* playButton() const { return m_play; }
    SymbolButton* nextButton() const { return m_next; }
    SymbolButton* repeatButton() const { return m_repeat; }
    PlayerSlider* volumeSlider() const { return m_volume; }
    SymbolButton* closeButton() const { return m_close; }
    QWidget* titleBlock() const { return m_titleBlock; }
    QWidget* progressRow() const { return m_progressRow; }
    QWidget* transportRow() const { return m_transportRow; }
    QWidget* volumeRow() const { return m_volumeRow; }
    bool isAnimating() const;
    // Brings the colour and disc fades to their ends.
    void finishTransitions();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void layoutColumn();
    void followTrack();
    void followPlaying();
    void followProgress();
    void followVolume();
    void followModes();
    void followTexts();
    void followSpectrum();
    void followAccent();
    void frameTick();
    void auroraTick();
    void auroraColorStep();
    void updateTimers();
    double seconds() const;

    LibraryViewModel& m_library;
    std::unique_ptr<QtScheduler> m_ownScheduler;
    Scheduler& m_scheduler;
    std::unique_ptr<Timer> m_frameTimer;
    std::unique_ptr<Timer> m_auroraTimer;
    VinylRotation m_rotation;
    AmbientAuroraBackground m_aurora;
    ColorFade* m_auroraColor;
    bool m_ringPending = false; // new bands wait for the next frame

    DiscStage* m_stage;
    QWidget* m_titleBlock;
    FittedLabel* m_title;
    QWidget* m_links;
    LinkText* m_artistLink;
    FittedLabel* m_dash;
    LinkText* m_albumLink;
    CapsuleLabel* m_capsule;
    QWidget* m_progressRow;
    FittedLabel* m_elapsed;
    PlayerSlider* m_progress;
    QAbstractButton* m_duration;
    QWidget* m_transportRow;
    SymbolButton* m_shuffle;
    SymbolButton* m_previous;
    SymbolButton* m_play;
    SymbolButton* m_next;
    SymbolButton* m_repeat;
    QWidget* m_volumeRow;
    PlayerSlider* m_volume;
    SymbolButton* m_close;
};

} // namespace quillmere
