#pragma once

// One logging category per source folder, under the application's id
// ("org.quillmere.Quillmere.<folder>"). Enable with QT_LOGGING_RULES, e.g.
// "org.quillmere.Quillmere.audio.debug=true".

#include <QLoggingCategory>

namespace quillmere {

inline constexpr char kApplicationId[] = "org.quillmere.Quillmere";

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcModel)
Q_DECLARE_LOGGING_CATEGORY(lcAudio)
Q_DECLARE_LOGGING_CATEGORY(lcTheme)
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)
Q_DECLARE_LOGGING_CATEGORY(lcBrowser)
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
Q_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace quillmere
