#pragma once

// Every menu command of the application as a QAction with an application-wide
// shortcut, so its key works from every window. Titles are always English.
// Their enabling and their state-dependent titles follow the view model at once.
//
//   Add to Library...          Ctrl+O         file chooser for files
//   Import Music Folder...     Ctrl+I         file chooser for folders
//   Find                       Ctrl+F         main window, then the search field
//   Toggle Now Playing Panel   Ctrl+Alt+N
//   Play/Pause                 Space          } not while a text input has the
//   Next track                 Ctrl+Right     } focus (the search field or any
//   Previous track             Ctrl+Left      } other), so they stay text keys;
//                                             Space presses a focused button,
//                                             switch, radio button or list box
//   Shuffle on / Shuffle off   Ctrl+Shift+S   names the change it makes
//   Repeat off / playlist / one Ctrl+Shift+R  names the mode in force
//   Increase / Decrease Volume Ctrl+Up / Ctrl+Down, by 1/16
//   Mini Player / Back to Main Window  Ctrl+Alt+M
//   Full-Screen Player         Ctrl+Alt+F
//   Quillmere Help             Ctrl+? and F1
//   Settings...                Ctrl+,
//   Close Window               Ctrl+W
//   Quit Quillmere             Ctrl+Q         isQuitting first, then the run ends
//
// Thread: main thread; every action checks that it runs there.

#include <QList>
#include <QObject>
#include <QPointer>

#include <array>

class QAction;
class QWidget;

namespace quillmere {

class LibraryViewModel;
class Scheduler;
class WindowTable;

class AppCommands : public QObject {
    Q_OBJECT

public:
    enum class Command {
        addToLibrary,
        importMusicFolder,
        find,
        toggleNowPlayingPanel,
        playPause,
        nextTrack,
        previousTrack,
        shuffle,
        repeat,
        increaseVolume,
        decreaseVolume,
        miniPlayer,
        fullScreenPlayer,
        help,
        settings,
        closeWindow,
        quit,
    };
    static constexpr int kCommandCount = int(Command::quit) + 1;
    static constexpr double kVolumeStep = 0.0625;

    AppCommands(LibraryViewModel& library, WindowTable& windows, Scheduler& scheduler, QObject* parent = nullptr);

    QAction* action(Command command) const { return m_actions[size_t(command)]; }
    QList<QAction*> actions() const;

    // From the main window to the mini player: the mini window centred on the
    // main window, opened, then the main window dismissed.
    void switchToMiniPlayer();

    // Whether a widget takes typed text (line edits, text editors, spin boxes, editable combo boxes).
    static bool isTextInput(const QWidget* widget);
    // Whether Space presses the widget when it has the focus (buttons, switches, radio buttons, list boxes).
    static bool isPressedBySpace(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* make(Command command, const QString& title, const QList<QKeySequence>& keys, void (AppCommands::*run)());
    void refresh();
    void followFocus(QWidget* now);

    void addToLibrary();
    void importMusicFolder();
    void find();
    void toggleNowPlayingPanel();
    void playPause();
    void nextTrack();
    void previousTrack();
    void shuffle();
    void repeat();
    void increaseVolume();
    void decreaseVolume();
    void miniPlayer();
    void fullScreenPlayer();
    void help();
    void settings();
    void closeWindow();
    void quit();

    LibraryViewModel& m_library;
    WindowTable& m_windows;
    Scheduler& m_scheduler;
    std::array<QAction*, kCommandCount> m_actions {};
    bool m_textInputFocused = false;
    // The focused control that Space presses, watched for the key.
    QPointer<QWidget> m_spaceControl;
};

} // namespace quillmere
