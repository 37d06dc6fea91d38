#pragma once

// The status line's notices about the files the program keeps: the settings
// file and the metadata cache, in both languages. Pure; any thread.

#include "model/Localization.h"

#include <QString>

namespace quillmere::L10n {

// The settings file found at launch could not be read; `keptAs` is where it was
// moved, empty when it could not be moved (then nothing will be saved).
QString settingsUnreadable(const QString& keptAs, ResolvedLanguage language);
// A save of the settings file at `path` failed.
QString settingsNotSaved(const QString& path, ResolvedLanguage language);
// A save of the metadata cache in `folder` failed.
QString cacheNotSaved(const QString& folder, ResolvedLanguage language);

} // namespace quillmere::L10n
