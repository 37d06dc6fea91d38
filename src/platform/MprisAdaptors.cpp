/*
 * Exposes a NowPlayingPublisher on D-Bus through three adaptors, all parented to it, for the MPRIS
 * root interface, the MPRIS player interface and org.freedesktop.DBus.Properties. The root and
 * player adaptors hold no state: every property read, property write and method forwards to the
 * publisher, which keeps the published values and runs the command handlers. The properties
 * adaptor finds the publisher's other adaptors among its direct children by their "D-Bus
 * Interface" class info, reads and writes their Qt properties, and type-checks each written value
 * first. Errors are reported through the publisher's replyError, so each failing call is answered
 * once.
 */
#include "platform/MprisAdaptors.h"

#include "platform/NowPlayingPublisher.h"

#include <QDBusMetaType>

namespace quillmere {
namespace {

// Interfaces QtDBus gives every exported object; GetAll answers them with an empty map instead of
// UnknownInterface.
const QStringList kStandardInterfaces = { QStringLiteral("org.freedesktop.DBus.Properties"),
    QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("org.freedesktop.DBus.Peer") };

} // namespace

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
    // Adaptor signals are exported by QtDBus, so each seekedTo the publisher emits goes out on the
    // bus as the player interface's Seeked signal.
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

bool MprisPlayerAdaptor::canGoNext() const
{
    // The five Can* properties read the abilities last passed to publishAbilities, all false until
    // then.
    return m_publisher->abilities().canGoNext;
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return m_publisher->abilities().canGoPrevious;
}

bool MprisPlayerAdaptor::canPlay() const
{
    return m_publisher->abilities().canPlay;
}

bool MprisPlayerAdaptor::canPause() const
{
    return m_publisher->abilities().canPause;
}

bool MprisPlayerAdaptor::canSeek() const
{
    return m_publisher->abilities().canSeek;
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
    // The publisher compares this path string against the object path it built for the current
    // entry.
    m_publisher->setPosition(TrackId.path(), Position);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri)
{
    m_publisher->openUri(Uri);
}

MprisPropertiesAdaptor::MprisPropertiesAdaptor(NowPlayingPublisher* publisher)
    : QDBusAbstractAdaptor(publisher)
    , m_publisher(publisher)
{
    // Known by name before QtDBus reads the slots' types.
    qRegisterMetaType<QDBusVariant>();
}

QList<QDBusAbstractAdaptor*> MprisPropertiesAdaptor::adaptors(const QString& interfaceName) const
{
    QList<QDBusAbstractAdaptor*> found;
    // The publisher's direct adaptor children are these three adaptors; this one is skipped, so
    // the empty name matches the root and player adaptors.
    for (QDBusAbstractAdaptor* adaptor : parent()->findChildren<QDBusAbstractAdaptor*>(Qt::FindDirectChildrenOnly)) {
        const QMetaObject* meta = adaptor->metaObject();
        // The interface name comes from each adaptor's Q_CLASSINFO, e.g.
        // "org.mpris.MediaPlayer2.Player".
        const QLatin1StringView name(meta->classInfo(meta->indexOfClassInfo("D-Bus Interface")).value());
        if (adaptor != this && (interfaceName.isEmpty() || interfaceName == name))
            found.append(adaptor);
    }
    // An empty result has already been answered with UnknownInterface, so callers only need to
    // stop.
    if (found.isEmpty()) {
        m_publisher->replyError(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
            QStringLiteral("no such interface: ") + interfaceName);
    }
    return found;
}

std::optional<QMetaProperty> MprisPropertiesAdaptor::findProperty(
    const QString& interfaceName, const QString& propertyName, QDBusAbstractAdaptor** adaptor)
{
    const QList<QDBusAbstractAdaptor*> candidates = adaptors(interfaceName);
    // Answered already (UnknownInterface): a call gets one answer only.
    if (candidates.isEmpty())
        return std::nullopt;
    for (QDBusAbstractAdaptor* candidate : candidates) {
        const QMetaObject* meta = candidate->metaObject();
        // The D-Bus property name is matched exactly against the Q_PROPERTY name, e.g. "Volume",
        // not "volume".
        const int index = meta->indexOfProperty(propertyName.toLatin1().constData());
        // Only the interface's own properties, not those every QObject has.
        if (index >= QDBusAbstractAdaptor::staticMetaObject.propertyCount()) {
            *adaptor = candidate;
            return meta->property(index);
        }
    }
    // Reached only when some adaptor matched the interface but none of them has the property.
    m_publisher->replyError(
        QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), QStringLiteral("no such property"));
    return std::nullopt;
}

QDBusVariant MprisPropertiesAdaptor::Get(const QString& interface_name, const QString& property_name)
{
    QDBusAbstractAdaptor* adaptor = nullptr;
    const std::optional<QMetaProperty> property = findProperty(interface_name, property_name, &adaptor);
    // On failure an error reply has already been sent, and QtDBus then ignores the returned value;
    // false only fills the return type.
    return property ? QDBusVariant(property->read(adaptor)) : QDBusVariant(QVariant(false));
}

QVariantMap MprisPropertiesAdaptor::GetAll(const QString& interface_name)
{
    QVariantMap values;
    // The standard interfaces every object carries have no properties: read, they are empty, not unknown.
    if (kStandardInterfaces.contains(interface_name))
        return values;
    for (QDBusAbstractAdaptor* adaptor : adaptors(interface_name)) {
        const QMetaObject* meta = adaptor->metaObject();
        // Starts past the inherited QObject properties, so only the interface's own properties
        // appear. With the empty name, the root and player properties share one map.
        for (int index = QDBusAbstractAdaptor::staticMetaObject.propertyCount(); index < meta->propertyCount(); ++index)
            values.insert(QString::fromLatin1(meta->property(index).name()), meta->property(index).read(adaptor));
    }
    return values;
}

void MprisPropertiesAdaptor::Set(const QString& interface_name, const QString& property_name, const QDBusVariant& value)
{
    QDBusAbstractAdaptor* adaptor = nullptr;
    const std::optional<QMetaProperty> property = findProperty(interface_name, property_name, &adaptor);
    if (!property)
        return;
    // Only Volume, LoopStatus and Shuffle have WRITE accessors; every other property ends here
    // with PropertyReadOnly.
    if (!property->isWritable()) {
        m_publisher->replyError(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
            property_name + QStringLiteral(" is read-only"));
        return;
    }
    // The types must match exactly: a string "yes" for Shuffle is refused, and so is the integer 1
    // for Volume, because int is not double.
    if (value.variant().metaType() != property->metaType()) {
        m_publisher->replyError(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
            property_name + QStringLiteral(" takes a value of type ")
                + QString::fromLatin1(QDBusMetaType::typeToSignature(property->metaType())));
        return;
    }
    // Writing calls the adaptor's setter, which passes the value on to the publisher's handler.
    property->write(adaptor, value.variant());
}

} // namespace quillmere
