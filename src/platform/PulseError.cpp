/*
 * Maps PulseAudio error codes to sentences for the user, grouping codes that mean the same thing
 * to them; any other code falls back to a generic sentence that carries the library's own text.
 */
#include "platform/PulseError.h"

#include <pulse/def.h>
#include <pulse/error.h>

namespace quillmere {

QString pulseErrorText(int errorCode)
{
    switch (errorCode) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_INVALIDSERVER:
        return QStringLiteral("The sound server is not running.");
    case PA_ERR_CONNECTIONTERMINATED:
        return QStringLiteral("The connection to the sound server was lost.");
    case PA_ERR_TIMEOUT:
        return QStringLiteral("The sound server did not answer in time.");
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY:
        return QStringLiteral("The sound server refused access to the sound output.");
    case PA_ERR_NOENTITY:
        return QStringLiteral("The sound output device is not available.");
    case PA_ERR_KILLED:
        return QStringLiteral("The sound server stopped the sound output.");
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_INVALID:
        return QStringLiteral("The sound output does not accept this audio format.");
    default:
        break;
    }
    // For example, PA_ERR_PROTOCOL is not listed, so it yields this sentence with pa_strerror's
    // text in the parentheses.
    return QStringLiteral("The sound output failed (%1).").arg(QString::fromUtf8(pa_strerror(errorCode)));
}

} // namespace quillmere
