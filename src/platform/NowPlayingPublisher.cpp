/*
 * Publishes the player's state as MPRIS properties and turns incoming MPRIS calls into
 * RemoteCommands handler calls. publish, publishOptions and publishAbilities each compare the new
 * values with the stored ones and send a single PropertiesChanged signal for all the differences.
 * Position is not stored: it is computed on every read. Calls from the adaptors either succeed
 * through a handler or are answered with a D-Bus error through replyError, which does nothing
 * outside a D-Bus call. start() must succeed in registering the object before any signal is sent.
 */
#include "platform/NowPlayingPublisher.h"

#include "platform/Logging.h"
#include "platform/MprisAdaptors.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {

// MPRIS measures times in microseconds, so seconds are multiplied by this factor.
constexpr double kMicroseconds = 1e6;
// The MPRIS track id used when no entry is shown.
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
// Used both to build the metadata and to check the bounds in setPosition.
const QString kLength = QStringLiteral("mpris:length");

// LoopStatus::none and any unlisted value map to "None".
QString loopStatusName(LoopStatus status)
{
    switch (status) {
    case LoopStatus::track:
        return QStringLiteral("Track");
    case LoopStatus::playlist:
        return QStringLiteral("Playlist");
    case LoopStatus::none:
        break;
    }
    return QStringLiteral("None");
}

QString trackObjectPath(const QUuid& entryID)
{
    // Id128 renders the UUID as 32 hex digits with no braces or dashes, which are valid
    // object-path characters, and each queue entry gets its own path.
    return QStringLiteral("/org/quillmere/Quillmere/track/") + QString::fromLatin1(entryID.toByteArray(QUuid::Id128));
}

QVariantMap metadataOf(const std::optional<NowPlayingInfo>& info)
{
    // With no entry, the metadata holds only the NoTrack id.
    if (!info)
        return { { QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kNoTrack)) } };
    QVariantMap metadata {
        { QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackObjectPath(info->entryID))) },
        { QStringLiteral("xesam:title"), info->title },
        { QStringLiteral("xesam:album"), info->album },
        { QStringLiteral("xesam:artist"), QStringList { info->artist } },
    };
    // Rounded to whole microseconds, e.g. 215.5 s becomes 215500000. The key is left out while the
    // length is unknown.
    if (info->durationSeconds)
        metadata.insert(kLength, qlonglong(std::llround(*info->durationSeconds * kMicroseconds)));
    if (info->artworkFile)
        metadata.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(*info->artworkFile).toString());
    return metadata;
}

} // namespace

NowPlayingPublisher::NowPlayingPublisher(QDBusConnection connection, QObject* parent)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_metadata(metadataOf(std::nullopt))
{
    // Owned by this object as QObject children, and created before start() so that ExportAdaptors
    // exports them.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    new MprisPropertiesAdaptor(this);
}

NowPlayingPublisher::~NowPlayingPublisher()
{
    // Unregisters only after the object was registered; that happens even when the name could not
    // be taken.
    if (!m_registered)
        return;
    m_connection.unregisterService(QString::fromLatin1(kServiceName));
    m_connection.unregisterObject(QString::fromLatin1(kObjectPath));
}

bool NowPlayingPublisher::start()
{
    if (!m_connection.isConnected()) {
        qCWarning(lcPlatform, "media controls: no session bus");
        return false;
    }
    if (!m_connection.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcPlatform, "media controls: the object could not be registered");
        return false;
    }
    // Set before the name is requested, so signals are still sent from the registered object if
    // the name is taken.
    m_registered = true;
    if (!m_connection.registerService(QString::fromLatin1(kServiceName))) {
        qCWarning(lcPlatform, "media controls: the name %s is taken: %s", kServiceName,
            qUtf8Printable(m_connection.lastError().message()));
        return false;
    }
    return true;
}

void NowPlayingPublisher::publish(const std::optional<NowPlayingInfo>& info, NowPlayingState state)
{
    QVariantMap changed;
    if (state != m_state) {
        m_state = state;
        changed.insert(QStringLiteral("PlaybackStatus"), playbackStatus());
    }
    // Stored every time because position() reads elapsedSeconds from it, even when the metadata is
    // unchanged.
    m_info = info;
    QVariantMap metadata = metadataOf(info);
    // elapsedSeconds and playbackRate are not part of the metadata, so a pause or seek changes no
    // Metadata.
    if (metadata != m_metadata) {
        m_metadata = std::move(metadata);
        changed.insert(QStringLiteral("Metadata"), m_metadata);
    }
    if (!changed.isEmpty())
        announce(changed);
}

void NowPlayingPublisher::publishOptions(const PlayerOptions& options)
{
    QVariantMap changed;
    // Exact comparison: any difference in volume, however small, is announced.
    if (options.volume != m_options.volume)
        changed.insert(QStringLiteral("Volume"), options.volume);
    if (options.loopStatus != m_options.loopStatus)
        changed.insert(QStringLiteral("LoopStatus"), loopStatusName(options.loopStatus));
    if (options.shuffle != m_options.shuffle)
        changed.insert(QStringLiteral("Shuffle"), options.shuffle);
    m_options = options;
    if (!changed.isEmpty())
        announce(changed);
}

void NowPlayingPublisher::publishAbilities(const PlayerAbilities& abilities)
{
    QVariantMap changed;
    // Pairs each property name with its member, so every field is compared and announced the same
    // way.
    const std::pair<const char*, bool PlayerAbilities::*> fields[] = {
        { "CanPlay", &PlayerAbilities::canPlay },
        { "CanPause", &PlayerAbilities::canPause },
        { "CanGoNext", &PlayerAbilities::canGoNext },
        { "CanGoPrevious", &PlayerAbilities::canGoPrevious },
        { "CanSeek", &PlayerAbilities::canSeek },
    };
    for (const auto& [name, field] : fields) {
        if (abilities.*field != m_abilities.*field)
            changed.insert(QString::fromLatin1(name), abilities.*field);
    }
    m_abilities = abilities;
    if (!changed.isEmpty())
        announce(changed);
}

void NowPlayingPublisher::setRemoteCommands(RemoteCommands commands)
{
    m_commands = std::move(commands);
}

void NowPlayingPublisher::seeked(double seconds)
{
    // Example: 12.3456789 s is emitted as 12345679 µs.
    Q_EMIT seekedTo(qlonglong(std::llround(seconds * kMicroseconds)));
}

QString NowPlayingPublisher::playbackStatus() const
{
    switch (m_state) {
    case NowPlayingState::playing:
        return QStringLiteral("Playing");
    case NowPlayingState::paused:
        return QStringLiteral("Paused");
    case NowPlayingState::stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

qlonglong NowPlayingPublisher::position() const
{
    if (!m_info)
        return 0;
    // Prefers the live engine position. Without that handler it uses the elapsed time last
    // published, which is 0 when stopped.
    const double seconds = m_commands.elapsedSeconds ? m_commands.elapsedSeconds() : m_info->elapsedSeconds;
    // Negative values count as 0, e.g. -0.2 s gives 0 and 3.5 s gives 3500000.
    return qlonglong(std::llround(std::max(0.0, seconds) * kMicroseconds));
}

void NowPlayingPublisher::answer(const std::function<RemoteCommandStatus()>& handler)
{
    // A missing handler counts as a failure, just like a handler that returns commandFailed.
    if (!handler || handler() != RemoteCommandStatus::success)
        replyError(QStringLiteral("org.mpris.MediaPlayer2.quillmere.Error.Failed"), QStringLiteral("command failed"));
}

QString NowPlayingPublisher::loopStatus() const
{
    return loopStatusName(m_options.loopStatus);
}

void NowPlayingPublisher::setVolume(double volume)
{
    // NaN is ignored without an error; 1.5 goes out as 1.0 and -0.3 as 0.0.
    if (std::isnan(volume) || !m_commands.changeVolume)
        return;
    // Below 0 is silence; the player goes no louder than 1.
    m_commands.changeVolume(std::clamp(volume, 0.0, 1.0));
}

void NowPlayingPublisher::setLoopStatus(const QString& status)
{
    for (const LoopStatus known : { LoopStatus::none, LoopStatus::track, LoopStatus::playlist }) {
        // Compares against the same names loopStatusName produces, so only "None", "Track" and
        // "Playlist" match.
        if (status == loopStatusName(known)) {
            if (m_commands.changeLoopStatus)
                m_commands.changeLoopStatus(known);
            return;
        }
    }
    // The names are MPRIS's, and exact: 'track' is not one.
    replyError(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
        QStringLiteral("LoopStatus is one of None, Track and Playlist, not '%1'").arg(status));
}

void NowPlayingPublisher::setShuffle(bool shuffle)
{
    if (m_commands.changeShuffle)
        m_commands.changeShuffle(shuffle);
}

void NowPlayingPublisher::openUri(const QString&)
{
    // Every OpenUri call gets this error, whatever URI it carries.
    replyError(QStringLiteral("org.mpris.MediaPlayer2.quillmere.Error.NotSupported"),
        QStringLiteral("files are added from the library window"));
}

void NowPlayingPublisher::seek(qlonglong offsetMicroseconds)
{
    // Added as reals: an offset near either end of the integer range must not overflow.
    changePosition(double(position()) / kMicroseconds + double(offsetMicroseconds) / kMicroseconds);
}

void NowPlayingPublisher::setPosition(const QString& trackID, qlonglong positionMicroseconds)
{
    // A request made for a track that has gone since is stale and ignored.
    if (!m_info || trackID != trackObjectPath(m_info->entryID))
        return;
    // So is a position outside the track.
    if (positionMicroseconds < 0)
        return;
    // Applies only while the metadata has a length: with length 215500000, 215600000 is ignored,
    // while 215500000 itself is accepted.
    if (const QVariant length = m_metadata.value(kLength);
        length.isValid() && positionMicroseconds > length.toLongLong())
        return;
    changePosition(double(positionMicroseconds) / kMicroseconds);
}

void NowPlayingPublisher::changePosition(double seconds)
{
    // The same failure rule as answer(): a missing handler or one returning commandFailed gives an
    // error.
    if (!m_commands.changePlaybackPosition
        || m_commands.changePlaybackPosition(seconds) != RemoteCommandStatus::success)
        replyError(QStringLiteral("org.mpris.MediaPlayer2.quillmere.Error.Failed"), QStringLiteral("command failed"));
}

void NowPlayingPublisher::replyError(const QString& name, const QString& message)
{
    // Calls from C++, for example through the Properties adaptor outside a D-Bus call, send
    // nothing.
    if (calledFromDBus())
        sendErrorReply(name, message);
}

void NowPlayingPublisher::announce(const QVariantMap& changed)
{
    // Before start() has registered the object, changes are stored but not announced.
    if (!m_registered)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // Every announced property belongs to the player interface, and the invalidated list is always
    // empty because each changed value is sent in full.
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    m_connection.send(signal);
}

} // namespace quillmere
