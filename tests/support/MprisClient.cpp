/*
 * A client of the player's MPRIS object, used from the test's thread. The constructor subscribes
 * to the object's PropertiesChanged signal, and changed appends each set of changed properties to
 * changes. call sends asynchronously and waits with this thread's event loop running, so a player
 * in the same process can answer. After thirty seconds it returns an error message of its own. The
 * other methods are wrappers around call, for the player interface and the Properties interface.
 */
#include "support/MprisClient.h"

#include "platform/NowPlayingPublisher.h"
#include "support/TestSupport.h"

#include <QDBusPendingCall>
#include <QDBusVariant>

namespace quillmere::test {

MprisClient::MprisClient(QDBusConnection connection)
    : m_connection(std::move(connection))
{
    // The SLOT signature must match changed's parameters exactly, or no signal is delivered.
    m_connection.connect(QString::fromLatin1(NowPlayingPublisher::kServiceName),
        QString::fromLatin1(NowPlayingPublisher::kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"), this, SLOT(changed(QString, QVariantMap, QStringList)));
}

QDBusMessage MprisClient::call(const QString& interface, const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(NowPlayingPublisher::kServiceName),
        QString::fromLatin1(NowPlayingPublisher::kObjectPath), interface, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = m_connection.asyncCall(message);
    if (!waitUntil([&] { return pending.isFinished(); }, 30000))
        return QDBusMessage::createError(QStringLiteral("org.quillmere.Test.Timeout"), QStringLiteral("no answer"));
    return pending.reply();
}

QDBusMessage MprisClient::callPlayer(const QString& method, const QVariantList& arguments)
{
    return call(QString::fromLatin1(NowPlayingPublisher::kPlayerInterface), method, arguments);
}

QDBusMessage MprisClient::setPlayerProperty(const QString& name, const QVariant& value)
{
    return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
        { QString::fromLatin1(NowPlayingPublisher::kPlayerInterface), name, QVariant::fromValue(QDBusVariant(value)) });
}

QVariant MprisClient::property(const QString& interface, const QString& name)
{
    const QDBusMessage reply
        = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), { interface, name });
    // Errors, including the timeout, give an invalid QVariant.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    // value(0) gives an invalid QVariant when the reply has no arguments; the variant is then
    // unwrapped to the property's value.
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

QVariant MprisClient::playerProperty(const QString& name)
{
    return property(QString::fromLatin1(NowPlayingPublisher::kPlayerInterface), name);
}

void MprisClient::changed(const QString&, const QVariantMap& properties, const QStringList&)
{
    changes.append(properties);
}

} // namespace quillmere::test
