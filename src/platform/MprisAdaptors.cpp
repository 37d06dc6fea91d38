#include "platform/MprisAdaptors.h"

#include "platform/NowPlayingPublisher.h"

namespace quillmere {

MprisRootAdaptor::MprisRootAdaptor(NowPlayingPublisher* publisher)
    : QDBusAbstractAdaptor(publisher)
{
}

MprisPlayerAdaptor::MprisPlayerAdaptor(NowPlayingPublisher* publisher)
    : QDBusAbstractAdaptor(publisher)
    , m_publisher(publisher)
{
    connect(publisher, &NowPlayingPublisher::seekedTo, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_publisher->playbackStatus();
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_publisher->metadata();
}

qlonglong MprisPlayerAdaptor::position() const
{
    return m_publisher->position();
}

void MprisPlayerAdaptor::Next()
{
    m_publisher->next();
}

void MprisPlayerAdaptor::Previous()
{
    m_publisher->previous();
}

void MprisPlayerAdaptor::Pause()
{
    m_publisher->pause();
}

void MprisPlayerAdaptor::PlayPause()
{
    m_publisher->playPause();
}

void MprisPlayerAdaptor::Stop()
{
    m_publisher->stop();
}

void MprisPlayerAdaptor::Play()
{
    m_publisher->play();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    m_publisher->seek(Offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    m_publisher->setPosition(TrackId.path(), Position);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri)
{
    m_publisher->openUri(Uri);
}

} // namespace quillmere
