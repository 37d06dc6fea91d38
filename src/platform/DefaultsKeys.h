#pragma once

// Every key of the user defaults, in one place. Code outside this header names
// a setting only through these constants; the store accepts nothing else.
//
// The stored form of each key (the row of the settings table) is noted beside
// it; the rules that read a stored value back live with the view model.

#include <QString>

namespace quillmere {

// The name of one setting. Constructed from a literal only here (and in tests
// of the store itself), so no bare key text can reach the store by accident.
class DefaultsKey {
public:
    constexpr explicit DefaultsKey(const char* name)
        : m_name(name)
    {
    }

    QString name() const { return QString::fromLatin1(m_name); }
    constexpr const char* latin1() const { return m_name; }

private:
    const char* m_name;
};

namespace DefaultsKeys {

// Appearance and language (case names as text; colours as [red, green, blue] reals in sRGB).
inline constexpr DefaultsKey language { "Quillmere.Language" };
inline constexpr DefaultsKey themeAccentMode { "Quillmere.ThemeAccentMode" };
inline constexpr DefaultsKey customThemeAccent { "Quillmere.CustomThemeAccent" };
inline constexpr DefaultsKey themeCornerStyle { "Quillmere.ThemeCornerStyle" };
inline constexpr DefaultsKey themeBackgroundStyle { "Quillmere.ThemeBackgroundStyle" };
inline constexpr DefaultsKey spectrumTintMode { "Quillmere.SpectrumTintMode" };
inline constexpr DefaultsKey customSpectrumColor { "Quillmere.CustomSpectrumColor" };

// Transport and windows.
inline constexpr DefaultsKey repeatMode { "Quillmere.RepeatMode" }; // text
inline constexpr DefaultsKey volume { "Quillmere.Volume" }; // real, unclamped
inline constexpr DefaultsKey shuffleEnabled { "Quillmere.ShuffleEnabled" }; // boolean
inline constexpr DefaultsKey showNowPlayingPanel { "Quillmere.ShowNowPlayingPanel" }; // boolean
inline constexpr DefaultsKey showRemainingTime { "Quillmere.ShowRemainingTime" }; // boolean
// Where the windows were: {"x", "y", "width", "height", "maximized"} in screen pixels (the frame's top
// left, the content's size); the mini window, of one size, keeps {"x", "y"} only.
inline constexpr DefaultsKey mainWindowPlace { "Quillmere.MainWindowPlace" };
inline constexpr DefaultsKey miniWindowPlace { "Quillmere.MiniWindowPlace" };

// Output device and Sound Check.
inline constexpr DefaultsKey outputDeviceName { "Quillmere.OutputDeviceName" }; // text; absent = system default
inline constexpr DefaultsKey soundCheckEnabled { "Quillmere.SoundCheckEnabled" }; // boolean

// Equalizer.
inline constexpr DefaultsKey eqEnabled { "Quillmere.EQEnabled" }; // boolean
inline constexpr DefaultsKey eqGains10 { "Quillmere.EQGains10" }; // 10 reals, dB
inline constexpr DefaultsKey eqPreamp { "Quillmere.EQPreamp" }; // real, dB
inline constexpr DefaultsKey eqPresetID { "Quillmere.EQPresetID" }; // text; absent = none
inline constexpr DefaultsKey eqUserPresets { "Quillmere.EQUserPresets" }; // name -> 10 gains + preamp

// Per-track tables, keyed by track path.
inline constexpr DefaultsKey lovedPaths { "Quillmere.LovedPaths" }; // list of texts
inline constexpr DefaultsKey trackRatings { "Quillmere.TrackRatings" }; // path -> integer
inline constexpr DefaultsKey playCounts { "Quillmere.PlayCounts" }; // path -> integer
inline constexpr DefaultsKey trackLoudness { "Quillmere.TrackLoudnessV2" }; // path -> [RMS dB, peak dB]

// Library.
inline constexpr DefaultsKey playlists { "Quillmere.Playlists" }; // bytes: JSON array of playlists
inline constexpr DefaultsKey importedAudioPaths { "Quillmere.ImportedAudioPaths" }; // sorted unique track paths
inline constexpr DefaultsKey securityBookmarks { "Quillmere.SecurityBookmarks" }; // list of byte blobs

} // namespace DefaultsKeys
} // namespace quillmere
