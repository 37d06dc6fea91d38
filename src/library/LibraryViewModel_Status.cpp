// The status line: the one place where the view model tells the user what
// just happened. A message stays until the clearing delay after the last
// message; the error flag keeps its value until the next message.

#include "library/LibraryViewModel.h"

namespace quillmere {

void LibraryViewModel::showStatus(const QString& message, bool isError)
{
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

} // namespace quillmere
