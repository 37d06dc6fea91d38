#include "platform/DesktopNotifications.h"

#include "platform/Logging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

namespace quillmere {

DesktopNotifications::DesktopNotifications(QDBusConnection connection, QObject* parent)
    : QObject(parent)
    , m_connection(std::move(connection))
{
}

void DesktopNotifications::post(const QString& title, const QString& body)
{
    if (m_inFlight) {
        m_waiting = { title, body };
        return;
    }
    send(title, body);
}

void DesktopNotifications::send(const QString& title, const QString& body)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("Notify"));
    const QVariantMap hints { { QStringLiteral("desktop-entry"), QStringLiteral("org.quillmere.Quillmere") } };
    call << QStringLiteral("Quillmere") << m_lastID << QString() << title << body.toHtmlEscaped() << QStringList()
         << hints << qint32(-1);
    m_inFlight = true;
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        m_inFlight = false;
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            if (!m_reportedFailure) {
                m_reportedFailure = true;
                qCWarning(lcPlatform, "notifications: not shown: %s", qUtf8Printable(reply.error().message()));
            }
        } else {
            m_lastID = reply.value();
        }
        if (m_waiting) {
            const auto [title, body] = *std::exchange(m_waiting, std::nullopt);
            send(title, body);
        }
    });
}

} // namespace quillmere
