// The status line: the one place where the view model tells the user what
// just happened. A message stays until the clearing delay after the last
// message; the error flag keeps its value until the next message. While the
// settings cannot be written, the line comes back to saying so after every
// other message, until a retry writes them. The cache is only a copy of what
// the files hold: that it could not be written is said once a run.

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
    if (m_settingsRetry && m_settingsRetry->isFailing())
        return notSavedMessage(*m_settingsRetry);
    return {};
}

void LibraryViewModel::finishStoredSave(SaveRetry& retry, bool written)
{
    const bool wasFailing = retry.isFailing();
    if (written) {
        retry.succeeded();
        if (m_statusShowsUnsavedFiles)
            settleStatus();
        return;
    }
    retry.failed();
    if (&retry == m_settingsRetry.get()) {
        // Said once when it starts failing; the status line comes back to it until it is written.
        if (!wasFailing) {
            showStatus(notSavedMessage(retry), true);
            m_statusShowsUnsavedFiles = true;
        }
    } else if (!m_cacheFailureSaid) {
        m_cacheFailureSaid = true;
        showStatus(notSavedMessage(retry), true);
    }
}

} // namespace quillmere
