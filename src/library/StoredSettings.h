#pragma once

// Every persisted setting as read back from the user defaults, each by the
// restore rule of its key: a value of the wrong type, a case name that names
// no case or a list of the wrong length reads as absent, and the property then
// keeps its initial value.
//
// The view model reads all keys into one StoredSettings before it applies any
// of them, because applying one setting writes others back (the equalizer
// gains' handler writes the preamp, for one); reading first means no
// write-back can overwrite a key that has not been read yet.

#include "library/PathTable.h"
#include "library/SettingColor.h"
#include "model/Localization.h"
#include "model/Models.h"
#include "model/SettingEnums.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace quillmere {

class Defaults;

struct StoredSettings {
    // Present only when stored with a valid value, unless noted.
    std::optional<AppLanguage> language;
    std::optional<PlaybackRepeatMode> repeatMode;
    std::optional<double> volume; // clamped to 0...1
    bool shuffleEnabled = false; // always applied; absent reads false
    std::optional<bool> showNowPlayingPanel; // present key read as a flag
    std::optional<SpectrumTintMode> spectrumTintMode;
    std::optional<ColorComponents> customSpectrumColor;

    std::optional<QList<double>> eqGains; // exactly ten numbers
    std::optional<double> eqPreamp; // present key read as a real
    std::optional<QMap<QString, QList<double>>> userEQPresets;
    std::optional<QString> eqPresetID; // always applied; absent reads none
    bool eqEnabled = false; // always applied

    std::optional<PathSet> lovedPaths;
    std::optional<PathTable<qint64>> trackRatings;
    std::optional<PathTable<qint64>> playCounts;
    std::optional<QList<Playlist>> playlists; // only when the stored bytes decode as a whole

    std::optional<SpectrumTintMode> themeAccentMode;
    std::optional<ColorComponents> customThemeAccent;
    std::optional<CornerStyle> themeCornerStyle;
    std::optional<BackgroundStyle> themeBackgroundStyle;
    bool showRemainingTime = false; // always applied

    std::optional<QString> outputDeviceName;
    bool soundCheckEnabled = false; // always applied
    std::optional<PathTable<QList<double>>> trackLoudness;

    static StoredSettings read(const Defaults& defaults);
};

} // namespace quillmere
