#include "platform/MprisAdaptors.h"

#include "platform/NowPlayingPublisher.h"

namespace quillmere {

MprisRootAdaptor::MprisRootAdaptor(NowPlayingPublisher* publisher)
    : QDBusAbstractAdaptor(publisher)
    , m_publisher(publisher)
{
}

bool MprisRootAdaptor::canRaise() const
{
    return m_publisher->canRaise();
}

void MprisRootAdaptor::Raise()
{
    m_publisher->raise();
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

double MprisPlayerAdaptor::volume() const
{
    return m_publisher->volume();
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    m_publisher->setVolume(volume);
}

QString MprisPlayerAdaptor::loopStatus() const
{
    return m_publisher->loopStatus();
}

void MprisPlayerAdaptor::setLoopStatus(const QString& status)
{
    m_publisher->setLoopStatus(status);
}

bool MprisPlayerAdaptor::shuffle() const
{
    return m_publisher->shuffle();
}

void MprisPlayerAdaptor::setShuffle(bool shuffle)
{
    m_publisher->setShuffle(shuffle);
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
