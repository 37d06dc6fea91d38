#pragma once

// The two-language vocabulary of every window: the key list, the language
// setting and its resolution, and the texts that carry numbers or a title.
// All functions are pure and may be called from any thread; each table is
// built once, on first use.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace quillmere {

// The language a text is produced in. Never persisted.
enum class ResolvedLanguage { english, simplifiedChinese };

// The user's language setting, persisted by case name.
enum class AppLanguage { english, simplifiedChinese, system };

// Every text key, in declaration order; the index fits in one byte.
enum class L10nKey : std::uint8_t {
    appSubtitle,
    browse,
    library,
    albums,
    artists,
    tracks,
    searchPlaceholder,
    importMusicFolder,
    importMusicFolderCommand,
    nowPlaying,
    notPlaying,
    nothingToPlay,
    emptyLibraryTitle,
    emptyLibraryMessage,
    output,
    signal,
    pause,
    play,
    title,
    album,
    quality,
    time,
    rating,
    playlist,
    builtInOutput,
    language,
    dragAudio,
    dragAudioSubtitle,
    dropToAdd,
    noSupportedAudio,
    localFile,
    draggedFiles,
    playThisTrack,
    playingFrom,
    year,
    totalTime,
    viewArtist,
    viewAlbum,
    toggleRemainingTime,
    unavailableFile,
    removeFromLibrary,
    libraryMaintenance,
    cloudPendingSection,
    cloudPendingHint,
    missingSection,
    missingHint,
    duplicatesSection,
    duplicatesHint,
    downloadAll,
    removeAllMissing,
    removeDuplicates,
    libraryClean,
    cloudFileHint,
    done,
    cancel,
    languageSettingHint,
    backToMainWindow,
    playAll,
    noResults,
    loved,
    playlistsSection,
    newPlaylist,
    addToPlaylist,
    removeFromPlaylist,
    renameCommand,
    deleteCommand,
    playlistNamePlaceholder,
    ratingNone,
    systemDefaultDevice,
    deviceSwitchFailed,
    soundCheck,
    soundCheckHint,
    addToLibraryCommand,
    increaseVolume,
    decreaseVolume,
    volumeLabel,
    equalizer,
    eqBass,
    eqMid,
    eqTreble,
    presetFlat,
    presetBassBoost,
    presetTrebleBoost,
    presetVocal,
    presetLoudness,
    presetRock,
    presetJazz,
    presetClassical,
    presetElectronic,
    presetAcoustic,
    preampLabel,
    savePreset,
    deletePresetMenu,
    presetNamePlaceholder,
    findCommand,
    helpTitle,
    helpImportTitle,
    helpImportBody,
    helpPlaybackTitle,
    helpPlaybackBody,
    helpModesTitle,
    helpModesBody,
    helpCloudTitle,
    helpCloudBody,
    helpMaintenanceTitle,
    helpMaintenanceBody,
    helpShortcutsTitle,
    shuffleLabel,
    repeatLabel,
    settingsLabel,
    themeSection,
    accentColor,
    cornerStyle,
    cornerSharp,
    cornerStandard,
    cornerRound,
    backgroundStyle,
    bgDark,
    bgOLED,
    bgAmbient,
    spectrumColor,
    tintAmbient,
    tintMint,
    tintGold,
    tintSunset,
    tintCustom,
    playbackMenu,
    playPause,
    playAlbum,
    showAllTracks,
    miniPlayer,
    fullScreenPlayer,
    toggleNowPlayingPanel,
    clearSearch,
    unknownAlbum,
    unknownArtist,
    shuffleOn,
    shuffleOff,
    previousTrack,
    nextTrack,
    previousNextTrack,
    repeatOff,
    repeatAll,
    repeatOne,
};

inline constexpr int kL10nKeyCount = 144;

// All keys in declaration order.
const std::array<L10nKey, kL10nKeyCount>& allL10nKeys();

// Simplified Chinese when the first preferred system language, lower-cased,
// starts with "zh", else English. Evaluated anew on every call.
ResolvedLanguage systemResolvedLanguage();

// english -> english, simplifiedChinese -> simplifiedChinese, system -> the system's language.
ResolvedLanguage resolve(AppLanguage setting);

namespace L10n {

QString text(L10nKey key, ResolvedLanguage language);

// Counted texts. Numbers are written as plain ASCII decimal digits, never grouped.
QString playbackFailure(const QString& trackTitle, ResolvedLanguage language);
QString downloadingTrack(const QString& trackTitle, ResolvedLanguage language);
// The cloud drive refused to fetch the file.
QString cloudDownloadRefused(const QString& trackTitle, ResolvedLanguage language);
QString maintenanceBadge(qint64 count, ResolvedLanguage language);
QString artistSummary(qint64 albums, qint64 tracks, ResolvedLanguage language);
QString visibleCount(qint64 count, ResolvedLanguage language);
QString confirmRemoveMissing(qint64 count, ResolvedLanguage language);
QString confirmRemoveDuplicates(qint64 groups, ResolvedLanguage language);
QString cloudDownloadStarted(qint64 count, ResolvedLanguage language);
// The cloud drive refused to fetch `count` of the files asked for.
QString cloudDownloadsRefused(qint64 count, ResolvedLanguage language);
QString playlistCount(qint64 count, ResolvedLanguage language);
QString importResult(qint64 added, qint64 skipped, ResolvedLanguage language);
// Audio files an import left out because their paths are not valid UTF-8, which the library cannot keep.
QString unnamedFilesNotAdded(qint64 count, ResolvedLanguage language);
// importResult(), and unnamedFilesNotAdded() after it when `unnamed` is above 0.
QString importResult(qint64 added, qint64 skipped, qint64 unnamed, ResolvedLanguage language);
QString albumDuration(qint64 totalMinutes, ResolvedLanguage language);
QString trackCount(qint64 count, ResolvedLanguage language);

} // namespace L10n
} // namespace quillmere
