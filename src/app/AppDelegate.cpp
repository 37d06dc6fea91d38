/*
 * Static menu hooks that reach the library view model through one shared weak pointer. setLibrary
 * stores the pointer, and addPlaybackItems builds the tray's three playback actions from the view
 * model's state. Each action's slot reads the pointer again and forwards to the view model, doing
 * nothing while the pointer is unset or the view model has been destroyed.
 */
#include "app/AppDelegate.h"

#include "library/LibraryViewModel.h"
#include "model/Localization.h"

#include <QCoreApplication>
#include <QMenu>
#include <QThread>

namespace quillmere {

namespace {

// A debug-only check (Q_ASSERT) that the caller runs on the application object's thread, because
// the shared pointer is read and written without any locking.
void assertMainThread()
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
}

} // namespace

QPointer<LibraryViewModel> AppDelegate::s_library;

LibraryViewModel* AppDelegate::library()
{
    return s_library.data();
}

void AppDelegate::setLibrary(LibraryViewModel* library)
{
    s_library = library;
}

void AppDelegate::addPlaybackItems(QMenu& menu)
{
    assertMainThread();
    // Copied to a local once, so the null test and the isPlaying call both use the same pointer.
    const QPointer<LibraryViewModel> library = s_library;
    const bool playing = library && library->isPlaying();
    // The titles are always English, whatever the language setting is.
    const auto english = [](L10nKey key) { return L10n::text(key, ResolvedLanguage::english); };
    menu.addAction(english(playing ? L10nKey::pause : L10nKey::play), &AppDelegate::togglePlayback);
    menu.addAction(english(L10nKey::nextTrack), &AppDelegate::playNext);
    menu.addAction(english(L10nKey::previousTrack), &AppDelegate::playPrevious);
}

void AppDelegate::togglePlayback()
{
    assertMainThread();
    if (const QPointer<LibraryViewModel> library = s_library)
        library->togglePlayback();
}

void AppDelegate::playNext()
{
    assertMainThread();
    // A user's request: from the last entry it wraps to the first.
    if (const QPointer<LibraryViewModel> library = s_library)
        library->playNext(true);
}

void AppDelegate::playPrevious()
{
    assertMainThread();
    if (const QPointer<LibraryViewModel> library = s_library)
        library->playPrevious();
}

} // namespace quillmere
