// The status line: the one place where the view model tells the user what
// just happened. A message stays until the clearing delay after the last
// message; the error flag keeps its value until the next message. While a
// stored file cannot be written, the line comes back to saying so after every
// other message, until a retry writes it.

#include "library/LibraryViewModel.h"

#include "library/SaveRetry.h"
#include "model/LocalizationStorage.h"
#include "model/MetadataCache.h"
#include "platform/Defaults.h"

namespace quillmere {

void LibraryViewModel::showStatus(const QString& message, bool isError)
{
    m_statusShowsUnsavedFiles = false;
    setLastImportMessage(message);
    setStatusIsError(isError);
    m_statusDismissTimer->start(kStatusClearDelay); // restarts a pending clearing
}

void LibraryViewModel::setLastImportMessage(const QString& message)
{
    assign(m_lastImportMessage, message, &LibraryViewModel::lastImportMessageChanged);
}

void LibraryViewModel::setStatusIsError(bool isError)
{
    assign(m_statusIsError, isError, &LibraryViewModel::statusIsErrorChanged);
}

void LibraryViewModel::settleStatus()
{
    const QString unsaved = unsavedFilesMessage();
    m_statusShowsUnsavedFiles = !unsaved.isEmpty();
    setLastImportMessage(unsaved);
    if (m_statusShowsUnsavedFiles)
        setStatusIsError(true);
}

QString LibraryViewModel::notSavedMessage(const SaveRetry& retry) const
{
    if (&retry == m_settingsRetry.get())
        return L10n::settingsNotSaved(m_defaults.filePath(), resolvedLanguage());
    return L10n::cacheNotSaved(MetadataCache::cacheDirectory(), resolvedLanguage());
}

QString LibraryViewModel::unsavedFilesMessage() const
{
    // The settings first: the cache is rebuilt from the files, the settings are not.
    for (const SaveRetry* retry : { m_settingsRetry.get(), m_cacheRetry.get() }) {
        if (retry && retry->isFailing())
            return notSavedMessage(*retry);
    }
    return {};
}

void LibraryViewModel::finishStoredSave(SaveRetry& retry, bool written)
{
    const bool wasFailing = retry.isFailing();
    if (written) {
        retry.succeeded();
        if (m_statusShowsUnsavedFiles)
            settleStatus();
    } else {
        retry.failed();
        // Said once when it starts failing; the status line comes back to it until it is written.
        if (!wasFailing) {
            showStatus(notSavedMessage(retry), true);
            m_statusShowsUnsavedFiles = true;
        }
    }
}

} // namespace quillmere
