#include "platform/NowPlayingPublisher.h"

#include "platform/Logging.h"
#include "platform/MprisAdaptors.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QUrl>

#include <cmath>

namespace quillmere {

namespace {

constexpr double kMicroseconds = 1e6;
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

QString trackObjectPath(const QUuid& entryID)
{
    return QStringLiteral("/org/quillmere/Quillmere/track/") + QString::fromLatin1(entryID.toByteArray(QUuid::Id128));
}

QVariantMap metadataOf(const std::optional<NowPlayingInfo>& info)
{
    if (!info)
        return { { QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kNoTrack)) } };
    QVariantMap metadata {
        { QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackObjectPath(info->entryID))) },
        { QStringLiteral("xesam:title"), info->title },
        { QStringLiteral("xesam:album"), info->album },
        { QStringLiteral("xesam:artist"), QStringList { info->artist } },
    };
    if (info->durationSeconds)
        metadata.insert(
            QStringLiteral("mpris:length"), qlonglong(std::llround(*info->durationSeconds * kMicroseconds)));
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
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

NowPlayingPublisher::~NowPlayingPublisher()
{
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
    m_info = info;
    QVariantMap metadata = metadataOf(info);
    if (metadata != m_metadata) {
        m_metadata = std::move(metadata);
        changed.insert(QStringLiteral("Metadata"), m_metadata);
    }
    if (!changed.isEmpty())
        announce(changed);
}

void NowPlayingPublisher::setRemoteCommands(RemoteCommands commands)
{
    m_commands = std::move(commands);
}

void NowPlayingPublisher::seeked(double seconds)
{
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
    const double seconds = m_commands.elapsedSeconds ? m_commands.elapsedSeconds() : m_info->elapsedSeconds;
    return qlonglong(std::llround(std::max(0.0, seconds) * kMicroseconds));
}

void NowPlayingPublisher::answer(const std::function<RemoteCommandStatus()>& handler)
{
    if (!handler || handler() != RemoteCommandStatus::success)
        replyError(QStringLiteral("org.mpris.MediaPlayer2.quillmere.Error.Failed"), QStringLiteral("command failed"));
}

void NowPlayingPublisher::stop()
{
    replyError(QStringLiteral("org.mpris.MediaPlayer2.quillmere.Error.NotSupported"),
        QStringLiteral("Quillmere pauses instead of stopping"));
}

void NowPlayingPublisher::openUri(const QString&)
{
    replyError(QStringLiteral("org.mpris.MediaPlayer2.quillmere.Error.NotSupported"),
        QStringLiteral("files are added from the library window"));
}

void NowPlayingPublisher::seek(qlonglong offsetMicroseconds)
{
    changePosition(double(position() + offsetMicroseconds) / kMicroseconds);
}

void NowPlayingPublisher::setPosition(const QString& trackID, qlonglong positionMicroseconds)
{
    // A request made for a track that has gone since is stale and ignored.
    if (!m_info || trackID != trackObjectPath(m_info->entryID))
        return;
    changePosition(double(positionMicroseconds) / kMicroseconds);
}

void NowPlayingPublisher::changePosition(double seconds)
{
    if (!m_commands.changePlaybackPosition
        || m_commands.changePlaybackPosition(seconds) != RemoteCommandStatus::success)
        replyError(QStringLiteral("org.mpris.MediaPlayer2.quillmere.Error.Failed"), QStringLiteral("command failed"));
}

void NowPlayingPublisher::replyError(const QString& name, const QString& message)
{
    if (calledFromDBus())
        sendErrorReply(name, message);
}

void NowPlayingPublisher::announce(const QVariantMap& changed)
{
    if (!m_registered)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    m_connection.send(signal);
}

} // namespace quillmere
