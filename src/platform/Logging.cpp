/*
 * Defines the declared logging categories, each under the application id plus a folder name. The
 * QtInfoMsg threshold keeps debug messages off unless a logging rule enables them.
 */
#include "platform/Logging.h"

namespace quillmere {

Q_LOGGING_CATEGORY(lcPlatform, "org.quillmere.Quillmere.platform", QtInfoMsg)
Q_LOGGING_CATEGORY(lcModel, "org.quillmere.Quillmere.model", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAudio, "org.quillmere.Quillmere.audio", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTheme, "org.quillmere.Quillmere.theme", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLibrary, "org.quillmere.Quillmere.library", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBrowser, "org.quillmere.Quillmere.browser", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlayer, "org.quillmere.Quillmere.player", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "org.quillmere.Quillmere.app", QtInfoMsg)

} // namespace quillmere
