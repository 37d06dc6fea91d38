#pragma once

// The two MPRIS interfaces of NowPlayingPublisher's object as QtDBus
// adaptors: each property and method forwards to the publisher, which is the
// adaptors' parent. A third adaptor serves the object's properties
// (org.freedesktop.DBus.Properties) from the other two, so that a value of
// the wrong type is refused: QtDBus would convert it ('yes' to true). QtDBus
// describes that interface in every object's introspection already; the
// adaptor adds no second description of it, which tools that read the
// introspection (busctl, desktop widgets) refuse as a duplicate.
//
// Thread: main thread.

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMetaProperty>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace quillmere {

class NowPlayingPublisher;

class MprisRootAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    explicit MprisRootAdaptor(NowPlayingPublisher* publisher);

    bool canQuit() const { return false; }
    bool canRaise() const;
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Quillmere"); }
    QString desktopEntry() const { return QStringLiteral("org.quillmere.Quillmere"); }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise();
    void Quit() { }

private:
    NowPlayingPublisher* m_publisher;
};

class MprisPlayerAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    explicit MprisPlayerAdaptor(NowPlayingPublisher* publisher);

    QString playbackStatus() const;
    double rate() const { return 1.0; }
    QVariantMap metadata() const;
    qlonglong position() const;
    double volume() const;
    void setVolume(double volume);
    QString loopStatus() const;
    void setLoopStatus(const QString& status);
    bool shuffle() const;
    void setShuffle(bool shuffle);
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    bool canControl() const { return true; }

public Q_SLOTS:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    void OpenUri(const QString& Uri);

Q_SIGNALS:
    void Seeked(qlonglong Position);

private:
    NowPlayingPublisher* m_publisher;
};

class MprisPropertiesAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
    // Described by QtDBus itself, with the same methods and signal: an empty description adds nothing.
    Q_CLASSINFO("D-Bus Introspection", "")

public:
    explicit MprisPropertiesAdaptor(NowPlayingPublisher* publisher);

public Q_SLOTS:
    QDBusVariant Get(const QString& interface_name, const QString& property_name);
    // An interface the object does not carry is an UnknownInterface error; the empty name reads every one.
    QVariantMap GetAll(const QString& interface_name);
    // A value of another type than the property's is refused with InvalidArgs, and nothing changes.
    void Set(const QString& interface_name, const QString& property_name, const QDBusVariant& value);

Q_SIGNALS:
    // Sent by the publisher itself; declared for the object's introspection.
    void PropertiesChanged(const QString& interface_name, const QVariantMap& changed_properties,
        const QStringList& invalidated_properties);

private:
    // The MPRIS adaptor of the interface (any, for the empty name), and its property of that name;
    // none when either is unknown, the call then answered with the one error that says which.
    std::optional<QMetaProperty> findProperty(
        const QString& interfaceName, const QString& propertyName, QDBusAbstractAdaptor** adaptor);
    // The MPRIS adaptors of the interface (every one, for the empty name); none for another
    // interface, and the call is answered with UnknownInterface.
    QList<QDBusAbstractAdaptor*> adaptors(const QString& interfaceName) const;

    NowPlayingPublisher* m_publisher;
};

} // namespace quillmere
