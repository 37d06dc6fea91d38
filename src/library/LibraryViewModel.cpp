/*
 * Builds the view model from its services, filling in a default wherever a service was left empty,
 * and routes each helper's callbacks back into its own methods. Then it restores the settings, the
 * bookmarks and the library in a fixed order. The settings are restored by reading every stored
 * key once and assigning each through its setter. The equalizer part is wrapped so that the stored
 * preset id survives. It also watches the application: coming back to the front checks file
 * availability again and recounts the library's size, and quitting sets the quit flag.
 */
#include "library/LibraryViewModel.h"

#include "library/LibraryPersistence.h"
#include "library/LibrarySizeCounter.h"
#include "library/OutputDeviceFollower.h"
#include "library/SaveRetry.h"
#include "library/StoredSettings.h"
#include "model/LocalizationStorage.h"
#include "platform/Defaults.h"
#include "platform/Logging.h"
#include "theme/AppTheme.h"

#include <QGuiApplication>

namespace quillmere {

LibraryViewModel::LibraryViewModel(Services services, QObject* parent)
    : QObject(parent)
    , m_defaults(services.defaults)
    , m_scheduler(services.scheduler)
    , m_outputDevices(std::move(services.outputDevices))
    , m_audio(std::move(services.engine))
    , m_openPanel(std::move(services.openPanel))
    , m_ownTasks(services.tasks ? nullptr : std::make_unique<ThreadPoolTaskRunner>())
    , m_tasks(services.tasks ? *services.tasks : *m_ownTasks)
    , m_nowPlaying(std::move(services.nowPlaying))
    , m_notifications(std::move(services.notifications))
    , m_isApplicationActive(std::move(services.isApplicationActive))
    , m_ambientColor(AppTheme::accent())
    , m_customThemeAccent(AppTheme::defaultAccent())
    , m_customThemeAccentComponents(srgbComponents(AppTheme::defaultAccent()))
    , m_customSpectrumColor(AppTheme::accent())
    , m_customSpectrumColorComponents(srgbComponents(AppTheme::accent()))
{
    // Both are dereferenced below, by the device follower and by setVolume().
    Q_ASSERT(m_audio && m_outputDevices);
    m_statusDismissTimer = m_scheduler.makeTimer(TimerKind::singleShot, [this] { settleStatus(); });
    // Each SaveRetry tries its own save again on the scheduler's timers: one for the settings, one
    // for the metadata cache.
    m_settingsRetry = std::make_unique<SaveRetry>(m_scheduler, [this] { m_defaults.saveNow(); });
    m_cacheRetry = std::make_unique<SaveRetry>(m_scheduler, [this] { persistMetadataCache(); });
    m_persistence = std::make_unique<LibraryPersistence>(m_defaults);
    // Without probes from the services, the availability checks ask this computer's file system.
    std::shared_ptr<const FileProbes> probes = services.fileProbes;
    if (!probes)
        probes = std::make_shared<SystemFileProbes>();
    // The monitor hands its scans to applyAvailabilityScan(), asks for a rescan through
    // refreshAvailability(), and polls cloud downloads through checkCloudDownloads(), which is
    // told whether it is the last poll.
    m_availability = std::make_unique<AvailabilityMonitor>(this, m_scheduler, m_tasks, std::move(probes),
        AvailabilityMonitor::Hooks {
            .apply = [this](AvailabilityMonitor::Scan scan) { applyAvailabilityScan(std::move(scan)); },
            .rescan = [this] { refreshAvailability(); },
            .pollCheck = [this](bool last) { return checkCloudDownloads(last); },
        });
    // A QObject child, deleted with the view model.
    m_importer = new LibraryImporter(this);
    // Each finished count lands in setTotalLibrarySize(). The counter is a child, so it goes with
    // the view model.
    m_sizeCounter = new LibrarySizeCounter([this](qint64 bytes) { setTotalLibrarySize(bytes); }, this);
    m_importProgressTimer = m_scheduler.makeTimer(TimerKind::repeating, [this] { updateImportProgress(); });
    // With no probe handed in, the application counts as active only when a QGuiApplication exists
    // and is in front.
    if (!m_isApplicationActive) {
        m_isApplicationActive = [] {
            const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
            return application && application->applicationState() == Qt::ApplicationActive;
        };
    }
    m_outputFollower = std::make_unique<OutputDeviceFollower>(*m_outputDevices, *m_audio);
    LoudnessScanner::Measure measure = std::move(services.measureLoudness);
    // Without a measure from the services, Sound Check measures files with LoudnessAnalyzer.
    if (!measure)
        measure = [](const QUrl& url) { return LoudnessAnalyzer::measure(url); };
    m_loudnessScanner = std::make_unique<LoudnessScanner>(
        std::move(measure), [this](const QList<LoudnessScanner::Result>& results) { storeLoudness(results); });
    // The controller's hooks carry the engine's reports. A rebuilt graph announces a new signal
    // path, then tries again to queue the next file behind the current one.
    m_playback = std::make_unique<PlaybackController>(*m_audio, m_scheduler,
        PlaybackController::Hooks {
            .tick = [this] { tickProgress(); },
            .adopted = [this](const QUrl& url) { advanceUIForGaplessTrack(url); },
            .ended = [this] { handleTrackEnd(); },
            .graphRebuilt =
                [this] {
                    Q_EMIT signalPathChanged();
                    attemptGaplessPreschedule();
                },
            .interrupted = [this](const QString& message) { handlePlaybackInterrupted(message); },
            .lengthFound = [this](const QUrl& url, double seconds) { adoptFoundLength(url, seconds); },
        });

    // Runs before the status message below, so resolvedLanguage() already reflects the stored
    // language setting.
    restoreSettings();

    // The status line tells what the stored files say. Once, at launch: the
    // library and the settings start empty, and the user should know why.
    if (const std::optional<Defaults::UnreadableFile>& unreadable = m_defaults.unreadableFile())
        showStatus(L10n::settingsUnreadable(unreadable->keptAs, resolvedLanguage()), true);
    // Every finished settings save goes to finishStoredSave(), which retries a failure through
    // m_settingsRetry.
    connect(&m_defaults, &Defaults::saveFinished, this,
        [this](bool written) { finishStoredSave(*m_settingsRetry, written); });

    // The bookmarks first, so that the restore can read the files they open.
    restoreBookmarkAccess();
    restoreImportedAudio();
    observeApplication();
    setupRemoteCommands();
    // Also when nothing was stored, the engine follows the setting.
    m_audio->setVolume(m_volume);
}

// Defined here, where LibraryPersistence, OutputDeviceFollower and SaveRetry are complete types,
// as their unique_ptr members need.
LibraryViewModel::~LibraryViewModel() = default;

ResolvedLanguage LibraryViewModel::resolvedLanguage() const
{
    // Resolved on every call, so a "system" setting follows the system's language as it is now.
    return resolve(m_languageSetting);
}

const QLoggingCategory& LibraryViewModel::logger()
{
    return lcLibrary();
}

void LibraryViewModel::restoreSettings()
{
    // Read every key before applying any: applying writes keys back (the
    // gains' handler writes the preamp), and a key written before it is read
    // would lose its stored value.
    const StoredSettings stored = StoredSettings::read(m_defaults);

    // A key that was not stored keeps the member's default. Shuffle, remaining time, the equalizer
    // switch and Sound Check are assigned unconditionally, taking whatever StoredSettings gives.
    if (stored.language)
        setLanguageSetting(*stored.language);
    if (stored.repeatMode)
        setRepeatMode(*stored.repeatMode);
    if (stored.volume)
        setVolume(*stored.volume);
    setShuffleEnabled(stored.shuffleEnabled);
    if (stored.showNowPlayingPanel)
        setShowNowPlayingPanel(*stored.showNowPlayingPanel);
    if (stored.spectrumTintMode)
        setSpectrumTintMode(*stored.spectrumTintMode);
    // The stored components go along, so the exact stored reals are kept rather than the ones the
    // QColor rounds to.
    if (stored.customSpectrumColor)
        assignCustomSpectrumColor(colorFromComponents(*stored.customSpectrumColor), stored.customSpectrumColor);

    // The restored gains and preamp keep the restored preset id.
    m_isApplyingEQPreset = true;
    if (stored.eqGains)
        setEqGains(*stored.eqGains);
    if (stored.eqPreamp)
        setEqPreamp(*stored.eqPreamp);
    if (stored.userEQPresets)
        setUserEQPresets(*stored.userEQPresets);
    // Assigned after the gains and preamp, so the restored id is what remains.
    setCurrentEQPresetID(stored.eqPresetID);
    setEqEnabled(stored.eqEnabled);
    // Cleared, so any later hand-made gain or preamp change clears the preset id.
    m_isApplyingEQPreset = false;

    if (stored.lovedPaths)
        setLovedPaths(*stored.lovedPaths);
    if (stored.trackRatings)
        setTrackRatings(*stored.trackRatings);
    if (stored.playCounts)
        setPlayCounts(*stored.playCounts);
    if (stored.playlists)
        setPlaylists(*stored.playlists);

    if (stored.themeAccentMode)
        setThemeAccentMode(*stored.themeAccentMode);
    if (stored.customThemeAccent)
        assignCustomThemeAccent(colorFromComponents(*stored.customThemeAccent), stored.customThemeAccent);
    if (stored.themeCornerStyle)
        setThemeCornerStyle(*stored.themeCornerStyle);
    if (stored.themeBackgroundStyle)
        setThemeBackgroundStyle(*stored.themeBackgroundStyle);
    applyTheme(); // also when no theme key was stored, before any window draws

    setShowRemainingTime(stored.showRemainingTime);

    // The system default is followed even when no device name was stored.
    startFollowingOutputDevices();
    if (stored.outputDeviceName) {
        setSelectedOutputDeviceName(*stored.outputDeviceName);
        refreshOutputDeviceList(); // switches to it when it is there
    }

    setSoundCheckEnabled(stored.soundCheckEnabled);
    if (stored.trackLoudness)
        setTrackLoudness(*stored.trackLoudness);
}

void LibraryViewModel::observeApplication()
{
    // Only a GUI application reports state changes; without one, nothing is refreshed on
    // activation.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Files can change while another application is in front: look at them again on return.
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                return;
            refreshAvailability();
            // The counter takes its own copy of the library, so later changes to m_tracks do not
            // reach the running count.
            m_sizeCounter->count(m_tracks);
        });
    }
    // Connected for any application object; the first setQuitting(true) fades out what plays.
    if (auto* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { setQuitting(true); });
}

} // namespace quillmere
