#pragma once

// A desktop's side of the player's MPRIS object (org.mpris.MediaPlayer2.quillmere
// at /org/mpris/MediaPlayer2): methods called and properties read and written
// as panels and widgets do, each answer awaited with this thread's event loop
// going (a player of this process answers from it), and every
// PropertiesChanged signal the object sends kept in order.
//
// Main thread.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QVariant>
#include <QVariantMap>

namespace quillmere::test {

class MprisClient : public QObject {
    Q_OBJECT

public:
    // Listens for the object's changes from now on, over this connection.
    explicit MprisClient(QDBusConnection connection);

    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {});
    QDBusMessage callPlayer(const QString& method, const QVariantList& arguments = {});
    // Properties.Set on the player interface; the value goes in a variant of its own type.
    QDBusMessage setPlayerProperty(const QString& name, const QVariant& value);
    // Properties.Get; an invalid value when the call fails.
    QVariant property(const QString& interface, const QString& name);
    QVariant playerProperty(const QString& name);

    // The changed properties of each PropertiesChanged received, in order.
    QList<QVariantMap> changes;

private Q_SLOTS:
    void changed(const QString& interface, const QVariantMap& properties, const QStringList& invalidated);

private:
    QDBusConnection m_connection;
};

} // namespace quillmere::test
