#pragma once

// LibraryViewModel: the one state object of the application. Every window
// reads its properties and calls its operations. It owns the audio engine and
// the output devices; the application builds them, with the defaults store and
// the scheduler of its timers, and hands them in (tests hand in fakes).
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
//   LibraryViewModel.cpp               construction and restore order
//   LibraryViewModel_State.cpp         browse, window and playback state (not persisted)
//   LibraryViewModel_Settings.cpp      transport, output-device and Sound Check settings
//   LibraryViewModel_Appearance.cpp    language, theme and spectrum colour
//   LibraryViewModel_Equalizer.cpp     equalizer and presets
//   LibraryViewModel_Ratings.cpp       loved tracks, ratings and play counts
//   LibraryViewModel_Playlists.cpp     playlists
//   LibraryViewModel_Status.cpp        the status line and the log
//   LibraryViewModel_Playback.cpp      play and pause, next and previous, starts, stops and the engine's reports
//   LibraryViewModel_Transport.cpp     progress, seeking, repeat, shuffle and volume steps
//   LibraryViewModel_Queue.cpp         the current entry, collections, queue moves and navigation jumps
//   LibraryViewModel_Counts.cpp        queue and library display texts, the library's size
//   LibraryViewModel_Albums.cpp        album building and the playlist track map
//   LibraryViewModel_Import.cpp        import of files and folders, restore at launch
//   LibraryViewModel_Persistence.cpp   stored paths, bookmarks and the metadata cache
//   LibraryViewModel_Browse.cpp        browsing: selections, the search and the lists the browser shows
//   LibraryViewModel_Availability.cpp  availability of files, the scan and cloud downloads
//   LibraryViewModel_Repair.cpp        reading again the files whose metadata was incomplete
//   LibraryViewModel_Removal.cpp       removing tracks from the library
//   LibraryViewModel_Maintenance.cpp   duplicates and the maintenance actions
//   LibraryViewModel_OutputDevice.cpp  the chosen output device and the device in use
//   LibraryViewModel_NowPlaying.cpp    the desktop's media controls, remote commands and track-change notices
//   LibraryViewModel_SoundCheck.cpp    Sound Check gains and the loudness scan
//   LibraryViewModel_Gapless.cpp       the file queued behind the current one and its hand-over
//
// Thread: main thread only, every member. Work done elsewhere (the defaults
// writer, the import and restore (LibraryImporter), the size count; on the
// task runner the artwork colour; later the availability tasks) gets copies
// and hands results back to the main thread with a queued call, guarded by a
// QPointer and its generation counter.

#include "audio/AudioOutput.h"
#include "audio/OutputDevices.h"
#include "audio/PlaybackEngine.h"
#include "library/AvailabilityMonitor.h"
#include "library/LibraryImporter.h"
#include "library/LibraryIndex.h"
#include "library/LibraryRemoval.h"
#include "library/LibraryRepair.h"
#include "library/LoudnessScanner.h"
#include "library/OpenPanel.h"
#include "library/PathTable.h"
#include "library/PlayQueue.h"
#include "library/PlaybackController.h"
#include "library/QueueNavigator.h"
#include "library/SettingColor.h"
#include "library/TrackRows.h"
#include "model/Localization.h"
#include "model/Models.h"
#include "model/SettingEnums.h"
#include "platform/NowPlayingCenter.h"
#include "platform/Scheduler.h"
#include "platform/TaskRunner.h"
#include "theme/ResolvedTheme.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quillmere {

class Defaults;
class LibraryPersistence;
class LibrarySizeCounter;
class OutputDeviceFollower;
class SaveRetry;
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

    // What the view model works with, built by the application (or a test).
    struct Services {
        Defaults& defaults; // outlives the view model
        Scheduler& scheduler; // outlives the view model; every timer comes from it
        std::unique_ptr<PlaybackEngine> engine;
        std::unique_ptr<OutputDevices> outputDevices;
        // The import's file chooser; none where there are no windows.
        std::unique_ptr<OpenPanel> openPanel = {};
        // Where work off the main thread runs; outlives the view model. None
        // (the application's choice): a low-priority thread pool of the view
        // model's own, which its destruction waits for.
        TaskRunner* tasks = nullptr;
        // What the availability checks ask of files; none means this computer's file system.
        std::shared_ptr<const FileProbes> fileProbes = {};
        // The desktop's media controls; none publishes nothing and takes no remote command.
        std::unique_ptr<NowPlayingCenter> nowPlaying = {};
        // Track-change notices; none posts nothing.
        std::unique_ptr<NotificationPoster> notifications = {};
        // Whether the application is the one in front; empty asks QGuiApplication.
        std::function<bool()> isApplicationActive = {};
        // Measures a file for Sound Check, on a background thread; empty uses LoudnessAnalyzer.
        LoudnessScanner::Measure measureLoudness = {};
    };

    // A file's availability, as the lists dim it.
    enum class TrackAvailabilityState {
        available = 0,
        cloudPending = 1, // a cloud file not yet downloaded
        missing = 2, // no file, the file unreadable or gone, or its last playback failed
    };

    // The key by which tracks are grouped into albums: the trimmed title and
    // artist (the language's unknown texts when blank) and the album id made of them.
    struct AlbumGroupKey {
        QString id;
        QString title;
        QString artist;
        // Canonically equivalent texts are equal.
        friend bool operator==(const AlbumGroupKey& a, const AlbumGroupKey& b);
    };

    // How far the running import (or the restore at launch) has read.
    struct ImportProgress {
        qsizetype done = 0; // files read or served by the cache
        qsizetype total = 0; // 0 while the chosen folders are still walked
        friend bool operator==(const ImportProgress&, const ImportProgress&) = default;
    };

    // Restores the settings and starts restoring the library; nothing plays. The engine and the devices must be set.
    explicit LibraryViewModel(Services services, QObject* parent = nullptr);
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
    const QList<QueueItem>& playlist() const { return m_queue.entries(); }
    // Replaces the whole queue; its first flagged entry becomes the current one.
    void setPlaylist(QList<QueueItem> queue);
    const QList<Track>& tracks() const { return m_tracks; }
    void setTracks(QList<Track> tracks);
    // Set from the start until the library restored at launch is assigned (also when the restore found
    // nothing to restore: then never set); meanwhile the library is not known yet, only empty.
    bool isRestoringLibrary() const { return m_isRestoringLibrary; }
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
    // Set as the run ends; the first time, what plays is faded out, and heard so, before this returns.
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
    // An invalid colour (a cancelled colour chooser) is ignored, as is one for customSpectrumColor.
    void setCustomThemeAccent(const QColor& color);
    CornerStyle themeCornerStyle() const { return m_themeCornerStyle; }
    void setThemeCornerStyle(CornerStyle style);
    BackgroundStyle themeBackgroundStyle() const { return m_themeBackgroundStyle; }
    void setThemeBackgroundStyle(BackgroundStyle style);
    SpectrumTintMode spectrumTintMode() const { return m_spectrumTintMode; }
    void setSpectrumTintMode(SpectrumTintMode mode);
    const QColor& customSpectrumColor() const { return m_customSpectrumColor; }
    void setCustomSpectrumColor(const QColor& color);
    // The colour of the current or selected artwork (not persisted). While the
    // accent follows the artwork, an assignment re-applies the theme.
    const QColor& ambientColor() const { return m_ambientColor; }
    void setAmbientColor(const QColor& color);

    // The seven choices above as the theme rules take them.
    ThemeChoices themeChoices() const;
    // Derived on every read, by the theme rules.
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
    // Shows a message; it stays until kStatusClearDelay after the last call.
    void showStatus(const QString& message, bool isError);
    static constexpr std::chrono::milliseconds kStatusClearDelay { 4000 };

    // --- Transport ---------------------------------------------------------------
    void togglePlayback();
    // The next entry under the shuffle and repeat rules; manual is a user's request.
    void playNext(bool manual);
    void playPrevious();
    void toggleShuffle();
    // off -> all -> one -> off.
    void advanceRepeatMode();
    // Volume plus delta, kept within 0...1.
    void stepVolume(double delta);
    // Moves the shown position (0...1) while a progress slider is dragged; never seeks.
    void scrub(double toProgress);
    // True while a progress slider is dragged; false ends the drag with a seek to the shown position.
    void setScrubbing(bool scrubbing);
    void seek(double toProgress);
    // Plays the queue entry with this id; userInitiated for a user's click, false for automatic advances.
    void playItem(const QUuid& id, bool userInitiated);
    // The engine forgets a pre-scheduled next file and the next entry is pre-scheduled anew where it can be
    // (after the queue was reordered).
    void refreshGaplessPreschedule();
    // "--:--" without a current entry; the length, or "-" and the time left while showRemainingTime.
    QString durationDisplay() const;
    // Format, bit depth and sample rates of what plays ("FLAC · 24-bit · 96 kHz → 48 kHz"); none while nothing is
    // loaded.
    std::optional<QString> signalPathDescription() const;

    // --- Collections and the queue -----------------------------------------------------
    // A library track by its id: its queue entry, or a new one at the end of the queue.
    void playTrack(const QUuid& trackID);
    // These replace the queue with the collection's tracks and play from the first playable one.
    void playAlbum(const QString& albumID);
    void playArtist(const QString& artist);
    void playPlaylist(const QUuid& playlistID);
    // Moves an entry to the position of another (after it moving down, before it moving up).
    void moveQueueItem(const QUuid& id, const QUuid& targetID);
    // The entry flagged playing, else the first entry; none for an empty queue.
    std::optional<QueueItem> currentTrack() const;
    // The album of the current entry, else the selected album.
    std::optional<Album> currentArtworkAlbum() const;
    // Whether the entry flagged playing is the file at this track path.
    bool isTrackPlaying(const std::optional<QString>& path) const;
    // Leave the full-screen player for the artist's or the entry's album in the browser.
    void jumpToArtist(const QString& artist);
    void jumpToAlbum(const QueueItem& item);

    // --- Library and queue texts -----------------------------------------------------
    // "3 / 12": the position of the entry flagged playing; none without one.
    std::optional<QString> queuePositionText() const;
    // "Playing from: <album, artist or playlist>"; none for an empty queue.
    std::optional<QString> queueSourceText() const;
    // The number of queue entries ("12 items").
    QString playlistCount() const;
    // Tracks, albums and the library's size on disk, in one line.
    QString librarySummary() const;
    // The library's size on disk as last counted ("4.7 GB"); counted again off the main thread whenever
    // the library changes and when the application becomes active.
    QString totalLibrarySizeString() const;
    qint64 totalLibrarySize() const { return m_totalLibrarySize; }
    // The count beside a sidebar row; none where the row shows no badge.
    std::optional<QString> sidebarBadge(SidebarItem item) const;

    // --- Browsing --------------------------------------------------------------------
    static AlbumGroupKey albumGroupKey(const QString& title, const QString& artist, ResolvedLanguage language);
    // The gradient of an album without artwork; the first colour is the fallback ambient colour.
    static QList<QColor> albumColors(const QString& title, const QString& artist);
    // The album named by selectedAlbumID, else the first album.
    std::optional<Album> selectedAlbum() const;
    // In the albums mode only: the album named by selectedAlbumID.
    std::optional<Album> focusedAlbum() const;
    std::optional<Playlist> selectedPlaylist() const;
    // What the browser lists under the selection and the search text. The
    // texts they search are folded once per change of the library, so each
    // read costs one scan of them. The tracks are the library's own, read
    // through the rows that pass (no track is copied).
    TrackRows visibleTracks() const;
    QList<Album> visibleAlbums() const;
    // The distinct artists of the library in plain text order (upper case first), narrowed by the search.
    QStringList visibleArtists() const;
    // The whole library's tracks and distinct albums of one artist (exact text), counted once per change.
    LibraryIndex::ArtistCounts artistCounts(const QString& artist) const;
    // A playlist's library tracks in playlist order.
    QList<Track> orderedTracks(const Playlist& playlist) const;
    // The sidebar's rows and the browse tabs; the library row goes home.
    void selectSidebarItem(SidebarItem item);
    void selectBrowseMode(LibraryMode mode);
    // Back to the library's albums: no selected album, artist, playlist or loved filter.
    void goHome();

    // --- Availability, downloads and maintenance --------------------------------------
    TrackAvailabilityState availabilityState(const QueueItem& item) const;
    TrackAvailabilityState availabilityState(const Track& track) const;
    // Checks every queue entry's file again, off the main thread.
    void refreshAvailability();
    void downloadAllCloudTracks();
    // Library tracks that look like one another, in groups of two or more.
    QList<QList<Track>> duplicateTrackGroups() const;
    // Missing and cloud files plus duplicate groups: what the maintenance sheet offers to tidy.
    int maintenanceActionCount() const;
    // Library tracks in library order that have no file, or whose file is unavailable and not in the cloud.
    QList<Track> missingTracks() const;
    // Keeps one track of each duplicate group and removes the others.
    void removeDuplicateTracks();
    // Removes the tracks from the queue, the library, the playlists and every per-track table; files stay on disk.
    // What is left is made off the main thread and shown once it is there.
    void removeTracks(const QSet<QString>& paths);
    // Whether a removal is being made and not shown yet.
    bool isRemovingTracks() const;

    // --- Import ------------------------------------------------------------------------
    // Imports files and folders (walked for audio files) and plays the first file found.
    void importDroppedURLs(const QList<QUrl>& urls);
    // The URLs of a drop (QMimeData::urls()): false, with a status message, when none is a local file.
    bool importDroppedProviders(const QList<QUrl>& droppedURLs);
    // Shows the file chooser for files, folders or both, and imports what is chosen.
    void chooseAndImportMusic(bool files, bool directories);
    // Set from the moment an import (or the restore at launch) is asked for until it is done; none meanwhile.
    const std::optional<ImportProgress>& importProgress() const { return m_importProgress; }
    static constexpr std::chrono::milliseconds kImportProgressInterval { 200 };

    // --- Output device and Sound Check ------------------------------------------------------
    // None follows the system default.
    void selectOutputDevice(const std::optional<AudioOutput::OutputDevice>& device);
    // The Sound Check gain of a track in dB; none while Sound Check is off or the track is not measured.
    std::optional<double> soundCheckGain(const QString& path) const;
    // The gain in dB the engine gives the queue entry's file, as it is heard: the Sound Check gain clamped to the
    // engine's range; 0 for an entry without a file, an unmeasured track, or with Sound Check off.
    double trackGainAt(qsizetype index) const;

Q_SIGNALS:
    void selectedSidebarChanged();
    void modeChanged();
    void searchTextChanged();
    void ambientColorChanged();
    void showFullPlayerChanged();
    void isSearchFieldFocusedChanged();
    void searchFocusRequestChanged();
    void isMiniPlayerOpenChanged();
    // The desktop's media controls asked to bring the main window forward.
    void mainWindowRequested();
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
    void importProgressChanged();
    void isRestoringLibraryChanged();
    void totalLibrarySizeChanged();
    // The engine's output may run at another format (after a device switch, or the output was
    // connected anew): signalPathDescription() is read again.
    void signalPathChanged();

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
    // Derives the ambient colour from artwork off the main thread; the newest
    // request wins, and without a colour from the artwork the fallback, else
    // the default accent, is taken.
    void updateAmbientColor(const std::optional<QByteArray>& artworkData, const std::optional<QUrl>& coverURL,
        const std::optional<QColor>& fallback);
    void finishAmbientColor(
        quint64 generation, const std::optional<QColor>& color, const std::optional<QColor>& fallback);
    // The selected album's artwork gives the ambient colour while no file is loaded.
    void followSelectedAlbumArtwork();
    // A starting entry's artwork gives the ambient colour, else its album colour.
    void followEntryArtwork(const QueueItem& entry);

    void persistPlaylists();

    void setLastImportMessage(const QString& message);
    void setStatusIsError(bool isError);
    // What the status line shows once no message is left: that the settings
    // are still not written, or nothing.
    void settleStatus();
    QString unsavedFilesMessage() const;
    QString notSavedMessage(const SaveRetry& retry) const;
    // A save of the settings (m_settingsRetry) or of the cache (m_cacheRetry)
    // ended; a failure is tried again by `retry`. The settings' failure is said
    // at once and the status line comes back to it until they are written. The
    // cache is rebuilt from the files whenever it is lost: its failure is said
    // once a run, when it first fails.
    void finishStoredSave(SaveRetry& retry, bool written);

    // Steps that one feature runs for another; each belongs to the part file of its feature.
    void stopPlayer(bool keepSelection);
    // Whether the queue entry at the index may be started by a step of the queue (play from stopped, next,
    // previous, the automatic advance, the gapless hand-over): it has a file that is neither in the cloud,
    // unavailable nor being removed.
    bool isSteppable(qsizetype index) const;
    bool isCloudEvicted(const QString& path) const;
    void markUnavailable(const QString& path);
    // Asks the cloud drive for each file and watches those it accepted; returns how many it accepted.
    qsizetype startCloudDownloads(const QSet<QString>& paths);
    void persistImportedAudio();
    void persistMetadataCache();
    void rebuildImportedAlbums();
    void updateNowPlayingInfo();
    void notifyTrackChange(const QueueItem& item);
    // The empty path (no entry, or one without a file) sets 0 dB.
    void applySoundCheck(const QString& path);
    void applySoundCheckForCurrentTrack();
    void scanLoudnessIfNeeded();
    // replacing: the entry queued behind the current file, if any, stays queued until the file of the one
    // that follows now is open, and then makes way for it at once.
    void attemptGaplessPreschedule(bool replacing = false);
    // The candidate, when Sound Check lets it follow the current entry without a step in gain.
    std::optional<qsizetype> gaplessTarget() const;
    // The entry the engine may queue behind the current one, before the gain check; none where none may be.
    std::optional<qsizetype> gaplessCandidate() const;
    // After entries left the queue: the entry queued behind the current one stays when it still follows,
    // else the one that follows now takes its place (replaceGaplessPreschedule()).
    void followGaplessPreschedule();
    // The entry that follows the current one changed while another may be queued: the new one takes its place
    // in the engine in one step, however close the current file's end is.
    void replaceGaplessPreschedule();

    // Output devices (LibraryViewModel_OutputDevice.cpp).
    void startFollowingOutputDevices();
    void refreshOutputDeviceList();
    void refreshOutputDevice();
    void applyOutputDevice(const AudioOutput::OutputDevice& device);
    void followDefaultOutputDevice();
    // Someone moved the player's sound to the device outside the player: it becomes the chosen one.
    void adoptMovedOutputDevice(quint32 deviceId);

    // Now Playing, Sound Check (LibraryViewModel_NowPlaying.cpp, _SoundCheck.cpp).
    void setupRemoteCommands();
    // Volume, repeat and shuffle as the media controls show them.
    void publishPlayerOptions();
    // Whether Play, Pause, Next, Previous and a seek would do anything now, as the media controls show it.
    void publishPlayerAbilities();
    // The cover of the entry as an image file; none without a cover, and none yet while the file is
    // written off the main thread (the controls are told again once it is).
    std::optional<QString> nowPlayingArtwork(const QueueItem& item);
    void finishNowPlayingArtwork(quint64 generation, const QString& path, const std::optional<QString>& file);
    void storeLoudness(const QList<LoudnessScanner::Result>& results);
    // The files a loudness scan is to measure, made off the main thread from the lists as they were at
    // `tracksRevision`, are back: they are scanned unless a newer request came or the lists changed meanwhile.
    void startLoudnessScan(quint64 request, quint64 tracksRevision, const QSet<QString>& cloudPending,
        const QSet<QString>& unavailable, QList<LoudnessScanner::File> files);
    // The application's activation and quit.
    void observeApplication();

    // Import and restore (LibraryViewModel_Import.cpp, _Persistence.cpp, _Albums.cpp, _Counts.cpp).
    void restoreBookmarkAccess();
    void restoreImportedAudio();
    void persistBookmarks(const QList<QUrl>& roots);
    void importWalkedFiles(const QList<QUrl>& roots, const LibraryImporter::Walked& walked, ResolvedLanguage language);
    // `firstFile` is the first file the walk found; `unnamed` the files it left out for paths that are not UTF-8.
    void finishImport(LibraryImporter::Batch batch, const QUrl& firstFile, qsizetype unnamed);
    void finishRestore(LibraryImporter::Batch batch);
    // Appends the batch's entries whose paths the queue lacks and its rows and albums; returns the entries appended.
    QList<QueueItem> appendBatch(LibraryImporter::Batch batch);
    // The queue part of appendBatch(): the queue the worker grew when nothing changed it meanwhile.
    QList<QueueItem> appendBatchToQueue(LibraryImporter::Batch& batch);
    // The path keys of the queue's entries.
    QSet<QString> queuedPaths() const;
    // Rows for the items whose paths the library lacks, appended as one change.
    void appendImportedTracks(const QList<QueueItem>& items);
    // Assigns the albums, built from the library as it is now in the language now, and keeps selectedAlbumID
    // only while it names one of them.
    void applyAlbums(QList<Album> albums);
    // The running import job is done; the next one starts, or the progress ends.
    void finishImportJob();
    void setImportProgress(const std::optional<ImportProgress>& progress);
    void updateImportProgress();
    void setTotalLibrarySize(qint64 bytes);
    // Assigns the library as setTracks() does, with its index when one was made for it elsewhere (a
    // new library's index is in place before the change is announced).
    // `lovedRows`, when given, are the loved rows of `tracks` for the loved set as it is now.
    void assignTracks(
        QList<Track> tracks, std::unique_ptr<LibraryIndex> index, std::optional<QList<qsizetype>> lovedRows = {});

    // Loved tracks (LibraryViewModel_Ratings.cpp).
    // The library rows whose files are loved, in library order; found once per change of the library or of the
    // loved set, and brought up to date by a toggle without going over the library again.
    const QList<qsizetype>& lovedRows() const;
    // Assigns the loved set as setLovedPaths() does; `rows`, when given, are the loved rows that go with it.
    void assignLovedPaths(PathSet paths, std::optional<QList<qsizetype>> rows);
    // The rows whose files have this track path (as a pathKey), in library order.
    QList<qsizetype> rowsOfPath(const QString& keyOfPath) const;

    // The entry flagged playing; none when no entry is.
    std::optional<qsizetype> playingIndex() const { return m_queue.currentIndex(); }
    // New entries at the end of the queue (imported or restored files), announced once; `paths` as PlayQueue::append.
    void appendToQueue(QList<QueueItem> entries, QStringList paths = {});
    // The first album whose id is the same text (textEquals), found through an index of the albums' ids.
    std::optional<Album> albumWithID(const std::optional<QString>& id) const;

    // Playing (LibraryViewModel_Playback.cpp, _Transport.cpp, _Queue.cpp).
    void playItemAt(qsizetype index, bool userInitiated);
    // Loads and starts the file of the entry just made current; false when it did not start.
    bool startPlayer(const QUrl& url, const QUuid& entryID);
    void handlePlaybackFailure(const PlaybackFailure& failure);
    void finishPlaybackAtQueueEnd();
    void tickProgress();
    void advanceOnce(bool manual);
    NavigationQueue navigationQueue() const;
    void selectAlbum(const QueueItem& item);
    // Leaves the full-screen player for the browser in this mode, without a playlist or the loved filter.
    void showInBrowser(LibraryMode mode, SidebarItem sidebar);
    void playCollection(const QList<Track>& tracks, const Track& start, const std::optional<QString>& context);
    // The engine's reports.
    void handleTrackEnd();
    void advanceUIForGaplessTrack(const QUrl& url);
    void handlePlaybackInterrupted(const QString& message);

    // Availability and repair (LibraryViewModel_Availability.cpp, _Repair.cpp).
    void applyAvailabilityScan(AvailabilityMonitor::Scan scan);
    // A change of the availability sets made outside a scan: a scan under way must not undo it.
    void invalidateAvailabilityScan();
    bool checkCloudDownloads(bool last);
    void healIncompleteMetadata();
    // What a repair read, handed back to the main thread.
    struct HealRead {
        QStringList notReady; // path keys of the files still unreadable or in the cloud
        QList<QueueItem> items; // one per ready file
        QHash<QString, QString> sizes; // the size text of each ready file, by path key
        // The items merged where the files were read, into the lists as they were when the repair began; none
        // when no item merges.
        std::shared_ptr<LibraryRepair> repair;
    };
    // Back on the main thread: the files not ready are given back, the items read are merged.
    void finishHeal(HealRead read);
    void applyHealedMetadata(HealRead& read);
    // The items read go into the rows and entries of their files, the albums, the duplicate count and the
    // cache follow; returns the item the current entry took, if any.
    std::optional<QueueItem> mergeReadItems(HealRead& read);
    // A file's audio ended before the length it states: its rows and entries take the length it holds.
    void adoptFoundLength(const QUrl& url, double seconds);
    // What a merge of repaired rows leaves for the albums: the albums made with the repair when they hold for
    // the library as it is now; else the album ids (canonical) the changed rows had and have now, and whether
    // the albums were built for the library as it was, so that only those need building.
    struct HealedRows {
        std::optional<QList<Album>> albums;
        QSet<QString> touchedAlbumIDs;
        bool albumsFollow = false;
    };
    // The library rows whose files are in `read` take their texts: the library and its index as `made` made
    // them when it holds for the library as it is now, else merged here, the library's index following by
    // the changed rows alone.
    HealedRows mergeHealedRows(const LibraryRepair::Read& read, LibraryRepair* made);

    // Removal (LibraryViewModel_Removal.cpp).
    // The lists as they are now, to make the pending removal from.
    LibraryRemoval::Source removalSource() const;
    // Makes the pending removal off the main thread; what was being made for it before is dropped.
    void startRemoval();
    void finishRemoval(quint64 generation, std::shared_ptr<LibraryRemoval> removal);
    // Applies the pending removal now, made here, for an action that must see the library without it.
    void settlePendingRemoval();
    void applyRemoval(LibraryRemoval& removal);

    // Browsing (LibraryViewModel_Browse.cpp).
    // The index of the library as it is now, made again after each change of it.
    const LibraryIndex& libraryIndex() const;
    // The rows visibleTracks() shows before the search narrows them; none means every row.
    std::optional<QList<qsizetype>> browsedRows() const;

    Defaults& m_defaults;
    Scheduler& m_scheduler;
    std::unique_ptr<OutputDevices> m_outputDevices; // outlives the engine, which may ask it
    std::unique_ptr<PlaybackEngine> m_audio;
    std::unique_ptr<OpenPanel> m_openPanel;
    std::unique_ptr<PlaybackController> m_playback; // goes before the engine, taking its reports with it
    std::unique_ptr<TaskRunner> m_ownTasks; // when none was handed in
    TaskRunner& m_tasks;
    std::unique_ptr<OutputDeviceFollower> m_outputFollower;
    std::unique_ptr<NowPlayingCenter> m_nowPlaying;
    std::unique_ptr<NotificationPoster> m_notifications;
    std::function<bool()> m_isApplicationActive;
    std::unique_ptr<LoudnessScanner> m_loudnessScanner;
    // Grows with every request for a loudness scan and when Sound Check is switched off; a list of files made
    // for an older request is dropped.
    quint64 m_loudnessRequest = 0;
    // The queue entry whose file the engine holds behind the current one.
    std::optional<QUuid> m_prescheduledEntryID;
    // The queue entry whose file is being opened to take the place of the one queued (replaceGaplessPreschedule()).
    std::optional<QUuid> m_replacingEntryID;
    // The last cover handed to the media controls: (track path, image file; empty when it has none).
    std::optional<std::pair<QString, QString>> m_nowPlayingArtworkCache;
    // The track path whose cover is being written, and the request's number (newer ones drop older).
    std::optional<QString> m_nowPlayingArtworkWriting;
    quint64 m_nowPlayingArtworkGeneration = 0;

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
    PlayQueue m_queue; // the announced playlist, its current entry and the shuffle history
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
    QSet<QString> m_cloudDownloadsStarted; // the paths whose download the cloud drive accepted; the poll watches these
    int m_duplicateGroupCount = 0;

    // Clears the status line; restarted by every message.
    std::unique_ptr<Timer> m_statusDismissTimer;
    bool m_statusShowsUnsavedFiles = false; // the line rests on unsavedFilesMessage()
    bool m_cacheFailureSaid = false; // this run has said that the cache could not be saved
    std::unique_ptr<SaveRetry> m_settingsRetry;
    std::unique_ptr<SaveRetry> m_cacheRetry;

    std::unique_ptr<LibraryPersistence> m_persistence;
    std::unique_ptr<AvailabilityMonitor> m_availability;
    QSet<QString> m_metadataHealAttempts; // track paths taken up by a repair in this run
    LibraryImporter* m_importer = nullptr; // a child; results of its work never outlive this object
    LibrarySizeCounter* m_sizeCounter = nullptr; // a child
    // Grows with every assignment of the library, so that work made from a copy of it can tell whether it still fits.
    quint64 m_tracksRevision = 0;
    mutable std::unique_ptr<LibraryIndex> m_libraryIndex; // of m_tracksRevision once read
    quint64 m_albumsRevision = 0;
    // The library revision and language the albums were last built for; none after an assignment from outside.
    std::optional<std::pair<quint64, ResolvedLanguage>> m_albumsBuiltFor;
    mutable std::optional<SearchTexts> m_albumSearchTexts; // of m_albumSearchRevision
    mutable quint64 m_albumSearchRevision = 0;
    // Each album id's canonical text to the first album with that id, as of m_albumIndexRevision.
    mutable std::optional<QHash<QString, qsizetype>> m_albumIndex;
    mutable quint64 m_albumIndexRevision = 0;
    quint64 m_lovedRevision = 0;
    // The library rows whose files are loved, in library order, with the library and loved revisions they
    // were found for: what the loved list shows and the sidebar counts.
    struct LovedRows {
        quint64 tracksRevision = 0;
        quint64 lovedRevision = 0;
        QList<qsizetype> rows;
    };
    mutable std::optional<LovedRows> m_lovedRows;
    QSet<QString> m_pendingRemoval; // the track path keys of the removals not applied yet
    quint64 m_removalGeneration = 0; // grows with every removal started or applied; older results are dropped
    qint64 m_totalLibrarySize = 0;
    std::optional<ImportProgress> m_importProgress;
    bool m_isRestoringLibrary = false;
    std::unique_ptr<Timer> m_importProgressTimer; // runs only while an import or restore does
    // Grows with every ambient-colour request; a result of an older one is dropped.
    quint64 m_ambientGeneration = 0;
};

} // namespace quillmere
