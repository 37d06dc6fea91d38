#pragma once

// LibraryViewModel: the one state object of the application. Every window
// reads its properties and calls its operations; it owns the audio engine.
//
// Properties: each announced property has a getter, a setter and its own
// change signal. Every assignment, also of an unchanged value, stores the
// value, runs the property's handler (which writes a persisted setting to the
// user defaults at once and applies it: engine, theme) and then emits the
// signal, so a slot reads the new value and a redraw sees the applied theme.
// Views connect to the signals of what they draw.
//
// The settings are restored once, in the constructor: every stored value is
// read first (StoredSettings), then each is assigned through its setter.
//
// The class is split by concern over several sources:
//   LibraryViewModel.cpp             construction and restore order
//   LibraryViewModel_State.cpp       browse, window and playback state (not persisted)
//   LibraryViewModel_Settings.cpp    transport, output-device and Sound Check settings
//   LibraryViewModel_Appearance.cpp  language, theme and spectrum colour
//   LibraryViewModel_Equalizer.cpp   equalizer and presets
//   LibraryViewModel_Ratings.cpp     loved tracks, ratings and play counts
//   LibraryViewModel_Playlists.cpp   playlists
//   LibraryViewModel_Status.cpp      the status line and the log
//
// Thread: main thread only, every member. Work done elsewhere (the defaults
// writer, later the metadata and availability tasks) gets copies and hands
// results back to the main thread.

#include "audio/AudioOutput.h"
#include "audio/PlaybackEngine.h"
#include "library/PathTable.h"
#include "library/SettingColor.h"
#include "model/Localization.h"
#include "model/Models.h"
#include "model/SettingEnums.h"

#include <QColor>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

namespace quillmere {

class Defaults;
class SpectrumModel;

class LibraryViewModel : public QObject {
    Q_OBJECT

public:
    // One built-in equalizer preset: ten band gains in dB; the preamp is always 0.
    struct EQPreset {
        QString id;
        L10nKey labelKey;
        QList<double> gains;
    };

    // The application's view model: the standard user defaults and a new AudioPlaybackEngine.
    explicit LibraryViewModel(QObject* parent = nullptr);
    // The engine is a seam: tests pass a fake that records calls.
    LibraryViewModel(Defaults& defaults, std::unique_ptr<PlaybackEngine> engine, QObject* parent = nullptr);
    ~LibraryViewModel() override;

    PlaybackEngine& audio() const { return *m_audio; }
    // The engine's published spectrum; views draw it directly.
    SpectrumModel* spectrum() const { return m_audio->spectrum(); }
    // The language window texts use now: the setting, or the system's for "system" (never cached).
    ResolvedLanguage resolvedLanguage() const;
    // The "library" log of the view model.
    static const QLoggingCategory& logger();

    // --- Browsing, windows and playback state (not persisted) ---------------
    SidebarItem selectedSidebar() const { return m_selectedSidebar; }
    void setSelectedSidebar(SidebarItem item);
    LibraryMode mode() const { return m_mode; }
    void setMode(LibraryMode mode);
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    bool showFullPlayer() const { return m_showFullPlayer; }
    void setShowFullPlayer(bool show);
    bool isSearchFieldFocused() const { return m_isSearchFieldFocused; }
    void setSearchFieldFocused(bool focused);
    int searchFocusRequest() const { return m_searchFocusRequest; }
    void setSearchFocusRequest(int request);
    bool isMiniPlayerOpen() const { return m_isMiniPlayerOpen; }
    void setMiniPlayerOpen(bool open);
    const std::optional<QString>& focusedArtist() const { return m_focusedArtist; }
    void setFocusedArtist(const std::optional<QString>& artist);
    const std::optional<QString>& selectedAlbumID() const { return m_selectedAlbumID; }
    void setSelectedAlbumID(const std::optional<QString>& albumID);
    bool isPlaying() const { return m_isPlaying; }
    void setPlaying(bool playing);
    double progress() const { return m_progress; }
    void setProgress(double progress);
    const QString& elapsedTime() const { return m_elapsedTime; }
    void setElapsedTime(const QString& text);
    const QString& outputDeviceName() const { return m_outputDeviceName; }
    void setOutputDeviceName(const QString& name);
    // The devices the output menu offers.
    const QList<AudioOutput::OutputDevice>& availableOutputDevices() const { return m_availableOutputDevices; }
    void setAvailableOutputDevices(QList<AudioOutput::OutputDevice> devices);
    // The play queue ("Up Next"); at most one entry has isPlaying set.
    const QList<QueueItem>& playlist() const { return m_playlist; }
    void setPlaylist(QList<QueueItem> queue);
    const QList<Track>& tracks() const { return m_tracks; }
    void setTracks(QList<Track> tracks);
    const QList<Album>& albums() const { return m_albums; }
    void setAlbums(QList<Album> albums);
    // What the queue was built from (album title, artist, playlist name); none means the library.
    const std::optional<QString>& queueSourceLabel() const { return m_queueSourceLabel; }
    void setQueueSourceLabel(const std::optional<QString>& label);
    const QSet<QString>& unavailablePaths() const { return m_unavailablePaths; }
    void setUnavailablePaths(QSet<QString> paths);
    const QSet<QString>& cloudPendingPaths() const { return m_cloudPendingPaths; }
    void setCloudPendingPaths(QSet<QString> paths);
    bool showMaintenance() const { return m_showMaintenance; }
    void setShowMaintenance(bool show);
    bool isQuitting() const { return m_isQuitting; }
    void setQuitting(bool quitting);
    bool cloudDownloadInFlight() const { return m_cloudDownloadInFlight; }
    void setCloudDownloadInFlight(bool inFlight);
    int duplicateGroupCount() const { return m_duplicateGroupCount; }
    void setDuplicateGroupCount(int count);

    // --- Transport, output device and Sound Check settings (persisted) ------
    // Applied to the engine (which clamps it to 0...1) and stored unclamped.
    double volume() const { return m_volume; }
    void setVolume(double volume);
    bool isShuffleEnabled() const { return m_isShuffleEnabled; }
    void setShuffleEnabled(bool enabled);
    PlaybackRepeatMode repeatMode() const { return m_repeatMode; }
    void setRepeatMode(PlaybackRepeatMode mode);
    bool showNowPlayingPanel() const { return m_showNowPlayingPanel; }
    void setShowNowPlayingPanel(bool show);
    bool showRemainingTime() const { return m_showRemainingTime; }
    void setShowRemainingTime(bool show);
    // The output device chosen by name; none follows the system default (and removes the key).
    const std::optional<QString>& selectedOutputDeviceName() const { return m_selectedOutputDeviceName; }
    void setSelectedOutputDeviceName(const std::optional<QString>& name);
    bool soundCheckEnabled() const { return m_soundCheckEnabled; }
    void setSoundCheckEnabled(bool enabled);
    // Measured loudness per track path: [RMS dB, peak dB].
    const PathTable<QList<double>>& trackLoudness() const { return m_trackLoudness; }
    void setTrackLoudness(PathTable<QList<double>> table);

    // --- Appearance (persisted) ----------------------------------------------
    AppLanguage languageSetting() const { return m_languageSetting; }
    void setLanguageSetting(AppLanguage language);
    SpectrumTintMode themeAccentMode() const { return m_themeAccentMode; }
    void setThemeAccentMode(SpectrumTintMode mode);
    const QColor& customThemeAccent() const { return m_customThemeAccent; }
    void setCustomThemeAccent(const QColor& color);
    CornerStyle themeCornerStyle() const { return m_themeCornerStyle; }
    void setThemeCornerStyle(CornerStyle style);
    BackgroundStyle themeBackgroundStyle() const { return m_themeBackgroundStyle; }
    void setThemeBackgroundStyle(BackgroundStyle style);
    SpectrumTintMode spectrumTintMode() const { return m_spectrumTintMode; }
    void setSpectrumTintMode(SpectrumTintMode mode);
    const QColor& customSpectrumColor() const { return m_customSpectrumColor; }
    void setCustomSpectrumColor(const QColor& color);
    // The colour of the current or selected artwork (not persisted).
    const QColor& ambientColor() const { return m_ambientColor; }
    void setAmbientColor(const QColor& color);

    // Derived on every read.
    QColor resolvedThemeAccent() const;
    QColor spectrumTint() const;
    double ambientBackgroundBoost() const;

    // --- Equalizer (persisted) -------------------------------------------------
    static const QList<EQPreset>& builtInEQPresets();

    bool eqEnabled() const { return m_eqEnabled; }
    void setEqEnabled(bool enabled);
    // Ten band gains in dB, band order. A hand-made change clears the preset id.
    const QList<double>& eqGains() const { return m_eqGains; }
    void setEqGains(QList<double> gains);
    double eqPreamp() const { return m_eqPreamp; }
    void setEqPreamp(double preamp);
    // "builtin:<id>" or "user:<name>"; none removes the stored key.
    const std::optional<QString>& currentEQPresetID() const { return m_currentEQPresetID; }
    void setCurrentEQPresetID(const std::optional<QString>& presetID);
    // By name: ten gains followed by the preamp.
    const QMap<QString, QList<double>>& userEQPresets() const { return m_userEQPresets; }
    void setUserEQPresets(QMap<QString, QList<double>> presets);

    void applyBuiltInEQPreset(const QString& id);
    void applyUserEQPreset(const QString& name);
    void saveCurrentEQPreset(const QString& name);
    void deleteUserEQPreset(const QString& name);

    // --- Loved tracks, ratings and play counts (persisted) ------------------
    const PathSet& lovedPaths() const { return m_lovedPaths; }
    void setLovedPaths(PathSet paths);
    // Stars 1 to 5 by track path; no entry means no rating.
    const PathTable<qint64>& trackRatings() const { return m_trackRatings; }
    void setTrackRatings(PathTable<qint64> ratings);
    // Starts by track path; no entry means 0.
    const PathTable<qint64>& playCounts() const { return m_playCounts; }
    void setPlayCounts(PathTable<qint64> counts);
    bool showLovedOnly() const { return m_showLovedOnly; }
    void setShowLovedOnly(bool lovedOnly);

    void toggleLoved(const std::optional<QString>& path);
    // Below 1 clears the rating; above 5 stores 5.
    void setRating(qint64 rating, const std::optional<QString>& path);

    // --- Playlists (persisted) ---------------------------------------------------
    const QList<Playlist>& playlists() const { return m_playlists; }
    void setPlaylists(QList<Playlist> playlists);
    const std::optional<QUuid>& selectedPlaylistID() const { return m_selectedPlaylistID; }
    void setSelectedPlaylistID(const std::optional<QUuid>& id);

    // None for a blank name.
    std::optional<QUuid> createPlaylist(const QString& name);
    void renamePlaylist(const QUuid& id, const QString& name);
    void deletePlaylist(const QUuid& id);
    void addTrackPaths(const QStringList& paths, const QUuid& playlistID);
    void removeTrackPath(const QString& path, const QUuid& playlistID);

    // --- Status line -----------------------------------------------------------
    // Written only by showStatus(); cleared a while after the last message.
    const QString& lastImportMessage() const { return m_lastImportMessage; }
    bool statusIsError() const { return m_statusIsError; }
    // Shows a message; it stays until the clearing delay (4 s) after the last call.
    void showStatus(const QString& message, bool isError);
    void setStatusClearDelay(std::chrono::milliseconds delay);

Q_SIGNALS:
    void selectedSidebarChanged();
    void modeChanged();
    void searchTextChanged();
    void ambientColorChanged();
    void showFullPlayerChanged();
    void isSearchFieldFocusedChanged();
    void searchFocusRequestChanged();
    void isMiniPlayerOpenChanged();
    void focusedArtistChanged();
    void selectedAlbumIDChanged();
    void isPlayingChanged();
    void volumeChanged();
    void progressChanged();
    void elapsedTimeChanged();
    void outputDeviceNameChanged();
    void isShuffleEnabledChanged();
    void repeatModeChanged();
    void playlistChanged();
    void tracksChanged();
    void albumsChanged();
    void lastImportMessageChanged();
    void statusIsErrorChanged();
    void languageSettingChanged();
    void showNowPlayingPanelChanged();
    void themeAccentModeChanged();
    void customThemeAccentChanged();
    void themeCornerStyleChanged();
    void themeBackgroundStyleChanged();
    void availableOutputDevicesChanged();
    void selectedOutputDeviceNameChanged();
    void soundCheckEnabledChanged();
    void trackLoudnessChanged();
    void lovedPathsChanged();
    void trackRatingsChanged();
    void playCountsChanged();
    void showLovedOnlyChanged();
    void showRemainingTimeChanged();
    void queueSourceLabelChanged();
    void playlistsChanged();
    void selectedPlaylistIDChanged();
    void eqEnabledChanged();
    void eqGainsChanged();
    void eqPreampChanged();
    void currentEQPresetIDChanged();
    void userEQPresetsChanged();
    void spectrumTintModeChanged();
    void customSpectrumColorChanged();
    void unavailablePathsChanged();
    void cloudPendingPathsChanged();
    void showMaintenanceChanged();
    void isQuittingChanged();
    void cloudDownloadInFlightChanged();
    void duplicateGroupCountChanged();

private:
    // Stores the value and announces it; for properties without a handler.
    template <typename T> void assign(T& member, T value, void (LibraryViewModel::*changed)())
    {
        member = std::move(value);
        Q_EMIT(this->*changed)();
    }

    void restoreSettings();

    // Equalizer handlers.
    void applyEQ();
    void eqSettingsChanged();

    // Appearance: the colour setters keep the exact stored reals (see SettingColor.h).
    void assignCustomThemeAccent(const QColor& color, std::optional<ColorComponents> components);
    void assignCustomSpectrumColor(const QColor& color, std::optional<ColorComponents> components);
    void applyTheme();

    void persistPlaylists();

    void setLastImportMessage(const QString& message);
    void setStatusIsError(bool isError);

    Defaults& m_defaults;
    std::unique_ptr<PlaybackEngine> m_audio;

    SidebarItem m_selectedSidebar = SidebarItem::library;
    LibraryMode m_mode = LibraryMode::albums;
    QString m_searchText;
    QColor m_ambientColor;
    bool m_showFullPlayer = false;
    bool m_isSearchFieldFocused = false;
    int m_searchFocusRequest = 0;
    bool m_isMiniPlayerOpen = false;
    std::optional<QString> m_focusedArtist;
    std::optional<QString> m_selectedAlbumID;
    bool m_isPlaying = false;
    double m_volume = 0.72;
    double m_progress = 0;
    QString m_elapsedTime = QStringLiteral("0:00");
    QString m_outputDeviceName;
    bool m_isShuffleEnabled = false;
    PlaybackRepeatMode m_repeatMode = PlaybackRepeatMode::off;
    QList<QueueItem> m_playlist;
    QList<Track> m_tracks;
    QList<Album> m_albums;
    QString m_lastImportMessage;
    bool m_statusIsError = false;
    AppLanguage m_languageSetting = AppLanguage::english;
    bool m_showNowPlayingPanel = true;
    SpectrumTintMode m_themeAccentMode = SpectrumTintMode::mint;
    QColor m_customThemeAccent;
    std::optional<ColorComponents> m_customThemeAccentComponents;
    CornerStyle m_themeCornerStyle = CornerStyle::standard;
    BackgroundStyle m_themeBackgroundStyle = BackgroundStyle::dark;
    QList<AudioOutput::OutputDevice> m_availableOutputDevices;
    std::optional<QString> m_selectedOutputDeviceName;
    bool m_soundCheckEnabled = false;
    PathTable<QList<double>> m_trackLoudness;
    PathSet m_lovedPaths;
    PathTable<qint64> m_trackRatings;
    PathTable<qint64> m_playCounts;
    bool m_showLovedOnly = false;
    bool m_showRemainingTime = false;
    std::optional<QString> m_queueSourceLabel;
    QList<Playlist> m_playlists;
    std::optional<QUuid> m_selectedPlaylistID;
    bool m_eqEnabled = false;
    QList<double> m_eqGains = QList<double>(10, 0.0);
    double m_eqPreamp = 0;
    std::optional<QString> m_currentEQPresetID;
    QMap<QString, QList<double>> m_userEQPresets;
    // While set, gain and preamp changes keep the preset id (preset operations and the restore).
    bool m_isApplyingEQPreset = false;
    SpectrumTintMode m_spectrumTintMode = SpectrumTintMode::ambient;
    QColor m_customSpectrumColor;
    std::optional<ColorComponents> m_customSpectrumColorComponents;
    QSet<QString> m_unavailablePaths;
    QSet<QString> m_cloudPendingPaths;
    bool m_showMaintenance = false;
    bool m_isQuitting = false;
    bool m_cloudDownloadInFlight = false;
    int m_duplicateGroupCount = 0;

    // Clears the status line; restarted by every message.
    QTimer m_statusDismissTimer;
};

} // namespace quillmere
