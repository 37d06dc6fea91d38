// Now Playing: what the desktop's media controls show of the current entry,
// what they can do (as the window's transport controls would), the remote
// commands they send back, and the notice posted on a track change while the
// application is in the background.
//
// The cover is handed to the controls as an image file in the cache folder,
// written once per file, off the main thread: the controls are first told of
// the entry without a cover and again once the file is there. Later updates of
// the same file (pause, resume, seek) reuse it, and the file of the previous
// cover is removed when another replaces it.

#include "library/LibraryViewModel.h"

#include "platform/Logging.h"
#include "platform/StoredFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <mutex>

namespace quillmere {

namespace {

// A cover beside the music larger than this is no picture a desktop shows.
constexpr qint64 kMaxCoverBytes = 64LL * 1024 * 1024;

// Whether the bytes hold an image (its header only: the controls decode it themselves); its format's file suffix.
std::optional<QByteArray> imageFormat(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead() || !reader.size().isValid())
        return std::nullopt;
    return reader.format();
}

// The cover written for the controls, named after the track path.
std::optional<QString> writeArtworkFile(const QString& path, const QByteArray& bytes)
{
    const std::optional<QByteArray> format = imageFormat(bytes);
    if (!format)
        return std::nullopt;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/Quillmere/NowPlaying");
    if (!QDir().mkpath(folder))
        return std::nullopt;
    // Once a run, before its first cover: what a write killed in an earlier run left there.
    static std::once_flag cleared;
    std::call_once(cleared,
        [&folder] { StoredFile::removeStaleTemporaries(folder, [](QStringView name) { return !name.isEmpty(); }); });
    const QString name
        = QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex());
    const QString file = folder + u'/' + name + u'.' + QString::fromLatin1(*format);
    QString error;
    if (!StoredFile::write(file, bytes, &error)) {
        qCWarning(lcLibrary, "now playing: cover not written: %s", qUtf8Printable(error));
        return std::nullopt;
    }
    return file;
}

} // namespace

void LibraryViewModel::updateNowPlayingInfo()
{
    if (!m_nowPlaying)
        return;
    const QueueItem* current = m_queue.current();
    const bool loaded = current && m_audio->hasLoadedFile();
    // Stopped, the controls show the entry the window shows, which a play starts.
    if (!loaded && !m_queue.isEmpty())
        current = current ? current : &m_queue.at(0);
    publishPlayerAbilities();
    if (!current) {
        m_nowPlaying->publish(std::nullopt, NowPlayingState::stopped);
        return;
    }
    const NowPlayingInfo info {
        .entryID = current->id(),
        .title = current->title,
        .artist = current->artist,
        .album = current->album,
        .elapsedSeconds = loaded ? m_playback->elapsedSeconds : 0.0,
        .playbackRate = loaded && m_isPlaying ? 1.0 : 0.0,
        .durationSeconds = current->durationSeconds,
        .artworkFile = nowPlayingArtwork(*current),
    };
    const NowPlayingState state = !loaded ? NowPlayingState::stopped
        : m_isPlaying                     ? NowPlayingState::playing
                                          : NowPlayingState::paused;
    m_nowPlaying->publish(info, state);
}

std::optional<QString> LibraryViewModel::nowPlayingArtwork(const QueueItem& item)
{
    if (!item.sourceURL())
        return std::nullopt;
    const QString path = trackPath(*item.sourceURL());
    if (m_nowPlayingArtworkCache && m_nowPlayingArtworkCache->first == path) {
        const QString& file = m_nowPlayingArtworkCache->second;
        return file.isEmpty() ? std::nullopt : std::optional(file);
    }
    if (m_nowPlayingArtworkWriting == path)
        return std::nullopt;

    m_nowPlayingArtworkWriting = path;
    const quint64 generation = ++m_nowPlayingArtworkGeneration;
    m_tasks.start([viewModel = QPointer(this), generation, path, data = item.coverImageData, url = item.coverURL] {
        std::optional<QString> file;
        if (data) {
            file = writeArtworkFile(path, *data); // bytes that do not decode: no cover, the URL is not tried
        } else if (url && url->isLocalFile()) {
            if (const std::optional<QByteArray> cover = StoredFile::read(url->toLocalFile(), kMaxCoverBytes))
                file = writeArtworkFile(path, *cover);
        }
        // The guard is read on the main thread only, where the view model lives and dies.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [viewModel, generation, path, file] {
                if (viewModel)
                    viewModel->finishNowPlayingArtwork(generation, path, file);
            },
            Qt::QueuedConnection);
    });
    return std::nullopt;
}

void LibraryViewModel::finishNowPlayingArtwork(
    quint64 generation, const QString& path, const std::optional<QString>& file)
{
    const QString kept = m_nowPlayingArtworkCache ? m_nowPlayingArtworkCache->second : QString();
    if (generation != m_nowPlayingArtworkGeneration) {
        if (file && *file != kept)
            QFile::remove(*file); // a newer cover was asked for meanwhile
        return;
    }
    m_nowPlayingArtworkWriting.reset();
    if (!kept.isEmpty() && file != kept)
        QFile::remove(kept);
    m_nowPlayingArtworkCache = std::pair { path, file.value_or(QString()) };
    if (file)
        updateNowPlayingInfo();
}

void LibraryViewModel::notifyTrackChange(const QueueItem& item)
{
    if (!m_notifications || m_isApplicationActive())
        return;
    m_notifications->post(item.title, item.artist + QStringLiteral(" - ") + item.album);
}

void LibraryViewModel::setupRemoteCommands()
{
    if (!m_nowPlaying)
        return;
    const QPointer<LibraryViewModel> self(this);
    constexpr RemoteCommandStatus success = RemoteCommandStatus::success;
    constexpr RemoteCommandStatus failed = RemoteCommandStatus::commandFailed;
    m_nowPlaying->setRemoteCommands({
        .play =
            [self] {
                if (!self)
                    return failed;
                if (!self->m_isPlaying)
                    self->togglePlayback();
                return success;
            },
        .pause =
            [self] {
                if (!self)
                    return failed;
                if (self->m_isPlaying)
                    self->togglePlayback();
                return success;
            },
        .togglePlayPause =
            [self] {
                if (self)
                    self->togglePlayback();
                return success;
            },
        .nextTrack =
            [self] {
                if (self)
                    self->playNext(true);
                return success;
            },
        .previousTrack =
            [self] {
                if (self)
                    self->playPrevious();
                return success;
            },
        .changePlaybackPosition =
            [self](double seconds) {
                if (!self || !self->m_audio->hasLoadedFile())
                    return failed;
                const double duration = self->m_audio->duration();
                if (duration <= 0)
                    return failed;
                self->seek(std::clamp(seconds / duration, 0.0, 1.0));
                return success;
            },
        .elapsedSeconds
        = [self] { return self && self->m_audio->hasLoadedFile() ? self->m_audio->elapsedSeconds() : 0.0; },
        .stop =
            [self] {
                if (!self)
                    return failed;
                self->stopPlayer(true);
                return success;
            },
        .raise =
            [self] {
                if (!self)
                    return failed;
                Q_EMIT self->mainWindowRequested();
                return success;
            },
        .changeVolume =
            [self](double volume) {
                if (self)
                    self->setVolume(volume);
            },
        .changeLoopStatus =
            [self](LoopStatus status) {
                if (!self)
                    return;
                self->setRepeatMode(status == LoopStatus::track ? PlaybackRepeatMode::one
                        : status == LoopStatus::playlist        ? PlaybackRepeatMode::all
                                                                : PlaybackRepeatMode::off);
                self->refreshGaplessPreschedule();
            },
        .changeShuffle =
            [self](bool shuffle) {
                if (self && shuffle != self->m_isShuffleEnabled)
                    self->toggleShuffle();
            },
    });
    for (auto changed : { &LibraryViewModel::volumeChanged, &LibraryViewModel::repeatModeChanged,
             &LibraryViewModel::isShuffleEnabledChanged })
        connect(this, changed, this, &LibraryViewModel::publishPlayerOptions);
    // What Next and Previous lead to, and whether anything can play, follow the queue, its files' availability
    // and the rules; the rest changes with what plays, where the information is published again.
    for (auto changed : { &LibraryViewModel::playlistChanged, &LibraryViewModel::unavailablePathsChanged,
             &LibraryViewModel::cloudPendingPathsChanged, &LibraryViewModel::repeatModeChanged,
             &LibraryViewModel::isShuffleEnabledChanged })
        connect(this, changed, this, &LibraryViewModel::publishPlayerAbilities);
    // While nothing is loaded the shown entry follows the queue (the restore at launch fills it).
    connect(this, &LibraryViewModel::playlistChanged, this, [this] {
        if (!m_audio->hasLoadedFile())
            updateNowPlayingInfo();
    });
    publishPlayerOptions();
    updateNowPlayingInfo();
}

void LibraryViewModel::publishPlayerAbilities()
{
    if (!m_nowPlaying)
        return;
    const NavigationQueue queue = navigationQueue();
    const NavigationRules rules { m_isShuffleEnabled, m_repeatMode };
    // Only whether a step leads anywhere is read, never which entry a shuffle would pick.
    QRandomGenerator random(1);
    const bool loaded = m_audio->hasLoadedFile();
    bool playable = loaded;
    for (qsizetype index = 0; !playable && index < queue.size; ++index)
        playable = queue.isPlayable(index);
    m_nowPlaying->publishAbilities({
        .canPlay = playable,
        .canPause = playable,
        .canGoNext = QueueNavigator::next(queue, rules, true, random).action == NavigationStep::Action::play,
        .canGoPrevious = QueueNavigator::previous(queue, rules, random).action == NavigationStep::Action::play,
        .canSeek = loaded && m_audio->duration() > 0,
    });
}

void LibraryViewModel::publishPlayerOptions()
{
    const LoopStatus loop = m_repeatMode == PlaybackRepeatMode::one ? LoopStatus::track
        : m_repeatMode == PlaybackRepeatMode::all                   ? LoopStatus::playlist
                                                                    : LoopStatus::none;
    m_nowPlaying->publishOptions({ std::clamp(m_volume, 0.0, 1.0), loop, m_isShuffleEnabled });
}

} // namespace quillmere
