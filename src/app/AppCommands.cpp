/*
 * Builds every application command as a QAction owned by this object, stored in a fixed array
 * indexed by Command and wired to a member function that forwards to the library view model or the
 * window table. The constructor creates all actions first, then subscribes to four view-model
 * signals and to application focus changes. Both paths end in refresh, which sets the enabled
 * state of the transport keys and the state-dependent titles. Focus tracking also keeps an event
 * filter on the focused control that Space presses, so the key reaches that control instead of
 * Play/Pause.
 */
#include "app/AppCommands.h"

#include "app/WindowTable.h"
#include "library/LibraryViewModel.h"
#include "model/Localization.h"
#include "player/MiniWindowPlacement.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QThread>
#include <QWidget>

namespace quillmere {

namespace {

// Titles are always resolved in English, whatever language the interface uses.
QString english(L10nKey key)
{
    return L10n::text(key, ResolvedLanguage::english);
}

// Names the mode in force; a value outside the three enumerators yields an empty title.
QString repeatTitle(PlaybackRepeatMode mode)
{
    switch (mode) {
    case PlaybackRepeatMode::off:
        return english(L10nKey::repeatOff);
    case PlaybackRepeatMode::all:
        return english(L10nKey::repeatAll);
    case PlaybackRepeatMode::one:
        return english(L10nKey::repeatOne);
    }
    return {};
}

} // namespace

AppCommands::AppCommands(LibraryViewModel& library, WindowTable& windows, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_library(library)
    , m_windows(windows)
    , m_scheduler(scheduler)
{
    using C = Command;
    // Each helper builds a one-chord key sequence from a key plus its modifiers.
    const auto ctrl = [](Qt::Key key) { return QKeySequence(QKeyCombination(Qt::ControlModifier, key)); };
    const auto ctrlAlt
        = [](Qt::Key key) { return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, key)); };
    const auto ctrlShift
        = [](Qt::Key key) { return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, key)); };

    make(C::addToLibrary, english(L10nKey::addToLibraryCommand), { ctrl(Qt::Key_O) }, &AppCommands::addToLibrary);
    make(C::importMusicFolder, english(L10nKey::importMusicFolderCommand), { ctrl(Qt::Key_I) },
        &AppCommands::importMusicFolder);
    make(C::find, english(L10nKey::findCommand), { ctrl(Qt::Key_F) }, &AppCommands::find);
    make(C::toggleNowPlayingPanel, english(L10nKey::toggleNowPlayingPanel), { ctrlAlt(Qt::Key_N) },
        &AppCommands::toggleNowPlayingPanel);
    make(C::playPause, english(L10nKey::playPause), { QKeySequence(Qt::Key_Space) }, &AppCommands::playPause);
    make(C::nextTrack, english(L10nKey::nextTrack), { ctrl(Qt::Key_Right) }, &AppCommands::nextTrack);
    make(C::previousTrack, english(L10nKey::previousTrack), { ctrl(Qt::Key_Left) }, &AppCommands::previousTrack);
    // Shuffle, repeat and mini player start untitled; the refresh at the end of the constructor
    // sets their titles from the view model.
    make(C::shuffle, QString(), { ctrlShift(Qt::Key_S) }, &AppCommands::shuffle);
    make(C::repeat, QString(), { ctrlShift(Qt::Key_R) }, &AppCommands::repeat);
    make(C::increaseVolume, english(L10nKey::increaseVolume), { ctrl(Qt::Key_Up) }, &AppCommands::increaseVolume);
    make(C::decreaseVolume, english(L10nKey::decreaseVolume), { ctrl(Qt::Key_Down) }, &AppCommands::decreaseVolume);
    make(C::miniPlayer, QString(), { ctrlAlt(Qt::Key_M) }, &AppCommands::miniPlayer);
    make(C::fullScreenPlayer, english(L10nKey::fullScreenPlayer), { ctrlAlt(Qt::Key_F) },
        &AppCommands::fullScreenPlayer);
    make(
        C::help, english(L10nKey::helpTitle), { ctrl(Qt::Key_Question), QKeySequence(Qt::Key_F1) }, &AppCommands::help);
    make(C::settings, QStringLiteral("Settings..."), { ctrl(Qt::Key_Comma) }, &AppCommands::settings);
    make(C::closeWindow, QStringLiteral("Close Window"), { ctrl(Qt::Key_W) }, &AppCommands::closeWindow);
    make(C::quit, QStringLiteral("Quit Quillmere"), { ctrl(Qt::Key_Q) }, &AppCommands::quit);
    // QuitRole lets the platform move the action into its standard application menu position.
    action(C::quit)->setMenuRole(QAction::QuitRole);

    // Any of these four changes re-runs refresh, which reads all the state it needs.
    for (auto signal : { &LibraryViewModel::isSearchFieldFocusedChanged, &LibraryViewModel::isShuffleEnabledChanged,
             &LibraryViewModel::repeatModeChanged, &LibraryViewModel::isMiniPlayerOpenChanged })
        connect(&library, signal, this, &AppCommands::refresh);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { followFocus(now); });
    // focusChanged only reports later changes, so the widget that has focus now is picked up here.
    followFocus(QApplication::focusWidget());
    // Needed even when followFocus returns early, which happens when no text input has focus,
    // because only refresh sets the initial titles.
    refresh();
}

// ApplicationShortcut makes the key work in every window of the application. The action is stored
// at its Command's index; until make runs for a command, action() returns null from the
// zero-initialised array.
QAction* AppCommands::make(
    Command command, const QString& title, const QList<QKeySequence>& keys, void (AppCommands::*run)())
{
    auto* action = new QAction(title, this);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::ApplicationShortcut);
    connect(action, &QAction::triggered, this, [this, run] {
        Q_ASSERT(QThread::currentThread() == thread());
        (this->*run)();
    });
    m_actions[size_t(command)] = action;
    return action;
}

QList<QAction*> AppCommands::actions() const
{
    // Copies the actions in Command order.
    return QList<QAction*>(m_actions.begin(), m_actions.end());
}

// Disabled or null widgets never count. Editable combo boxes count, and plain ones do not.
bool AppCommands::isTextInput(const QWidget* widget)
{
    if (!widget || !widget->isEnabled())
        return false;
    if (qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    // Line edits and text editors that take typing ask for input methods.
    return widget->testAttribute(Qt::WA_InputMethodEnabled);
}

// QAbstractButton covers push buttons, check boxes and radio buttons; of the combo boxes, only
// non-editable ones count.
bool AppCommands::isPressedBySpace(const QWidget* widget)
{
    if (!widget || !widget->isEnabled())
        return false;
    if (qobject_cast<const QAbstractButton*>(widget))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo && !combo->isEditable();
}

// ShortcutOverride arrives before shortcuts are matched; accepting it hands Space to the widget as
// an ordinary key press. The keypad flag is masked out, and isPressedBySpace is asked again
// because the control may have been disabled since it took focus.
bool AppCommands::eventFilter(QObject* watched, QEvent* event)
{
    // The focused control claims Space before the Play/Pause shortcut sees it.
    if (watched == m_spaceControl && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
            && isPressedBySpace(m_spaceControl)) {
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The filter moves from the old control to the new one; QPointer becomes null if the old control
// was destroyed, so removeEventFilter is never called on a deleted widget.
void AppCommands::followFocus(QWidget* now)
{
    if (m_spaceControl != now) {
        if (m_spaceControl)
            m_spaceControl->removeEventFilter(this);
        m_spaceControl = isPressedBySpace(now) ? now : nullptr;
        if (m_spaceControl)
            m_spaceControl->installEventFilter(this);
    }

    const bool focused = isTextInput(now);
    // refresh runs only when the text-input state actually flips.
    if (focused == m_textInputFocused)
        return;
    m_textInputFocused = focused;
    refresh();
}

void AppCommands::refresh()
{
    // Space and Ctrl+Left/Right belong to a focused text input.
    const bool transportKeys = !m_library.isSearchFieldFocused() && !m_textInputFocused;
    for (const Command command : { Command::playPause, Command::nextTrack, Command::previousTrack })
        action(command)->setEnabled(transportKeys);
    // The shuffle title names the change it will make: when shuffle is on, it reads "off".
    action(Command::shuffle)->setText(english(m_library.isShuffleEnabled() ? L10nKey::shuffleOff : L10nKey::shuffleOn));
    action(Command::repeat)->setText(repeatTitle(m_library.repeatMode()));
    action(Command::miniPlayer)
        ->setText(english(m_library.isMiniPlayerOpen() ? L10nKey::backToMainWindow : L10nKey::miniPlayer));
}

void AppCommands::addToLibrary()
{
    m_library.chooseAndImportMusic(true, false);
}

void AppCommands::importMusicFolder()
{
    m_library.chooseAndImportMusic(false, true);
}

void AppCommands::find()
{
    m_windows.open(Scene::main);
    // Incrementing gives each Find a new request value, even when the command is repeated.
    m_library.setSearchFocusRequest(m_library.searchFocusRequest() + 1);
}

void AppCommands::toggleNowPlayingPanel()
{
    m_library.setShowNowPlayingPanel(!m_library.showNowPlayingPanel());
}

void AppCommands::playPause()
{
    m_library.togglePlayback();
}

void AppCommands::nextTrack()
{
    m_library.playNext(true);
}

void AppCommands::previousTrack()
{
    m_library.playPrevious();
}

void AppCommands::shuffle()
{
    m_library.toggleShuffle();
}

void AppCommands::repeat()
{
    m_library.advanceRepeatMode();
}

void AppCommands::increaseVolume()
{
    // kVolumeStep is 0.0625, that is 1/16.
    m_library.stepVolume(kVolumeStep);
}

void AppCommands::decreaseVolume()
{
    m_library.stepVolume(-kVolumeStep);
}

void AppCommands::miniPlayer()
{
    // The main window is opened before the mini window is dismissed.
    if (m_library.isMiniPlayerOpen()) {
        m_windows.open(Scene::main);
        m_windows.dismiss(Scene::mini);
        return;
    }
    switchToMiniPlayer();
}

void AppCommands::switchToMiniPlayer()
{
    // Placed from the main window's frame while that window still stands.
    MiniWindowPlacement::centerOnMainWindow(m_scheduler);
    m_windows.open(Scene::mini);
    m_windows.dismiss(Scene::main);
}

void AppCommands::fullScreenPlayer()
{
    // If the full player is showing, it is only hidden and the windows stay as they are. Otherwise
    // the main window is brought up and the mini window dismissed first.
    if (m_library.showFullPlayer()) {
        m_library.setShowFullPlayer(false);
        return;
    }
    m_windows.open(Scene::main);
    m_windows.dismiss(Scene::mini);
    m_library.setShowFullPlayer(true);
}

void AppCommands::help()
{
    m_windows.open(Scene::help);
}

void AppCommands::settings()
{
    m_windows.open(Scene::settings);
}

void AppCommands::closeWindow()
{
    // Does nothing when no application window is active.
    if (QWidget* window = QApplication::activeWindow())
        window->close();
}

void AppCommands::quit()
{
    // The quitting flag is set before the event loop is told to exit, so the view model already
    // knows about it during shutdown.
    m_library.setQuitting(true);
    QCoreApplication::quit();
}

} // namespace quillmere
