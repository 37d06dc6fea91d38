/*
 * Notices are held until the answer to GetCapabilities has set m_readsMarkup. After that they are
 * sent at once, or parked behind the one in flight. Each Notify call is asynchronous and replaces
 * the notice with id m_lastID. Its reply stores the new id and sends the one notice waiting.
 * m_first and m_waiting each hold at most one notice, so a later post overwrites an earlier one
 * that is still waiting.
 */
#include "platform/DesktopNotifications.h"

#include "platform/Logging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

namespace quillmere {

namespace {

QDBusMessage serverCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"), method);
}

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection connection, QObject* parent)
    : QObject(parent)
    , m_connection(std::move(connection))
{
}

void DesktopNotifications::post(const QString& title, const QString& body)
{
    // This tests whether an answer has come, not its value: after a failed or plain-text answer,
    // the optional holds false and posting proceeds.
    if (!m_readsMarkup) {
        // The first notice waits for the server's capabilities, the latest of any later ones for it.
        if (!m_asked)
            askCapabilities();
        if (!m_first)
            m_first = { title, body };
        else
            m_waiting = { title, body };
        return;
    }
    if (m_inFlight) {
        m_waiting = { title, body };
        return;
    }
    send(title, body);
}

void DesktopNotifications::askCapabilities()
{
    m_asked = true;
    auto* watcher
        = new QDBusPendingCallWatcher(m_connection.asyncCall(serverCall(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        // Asked once: a server that does not answer gets plain text (and the notice's failure is logged).
        const QDBusPendingReply<QStringList> reply = *finished;
        // A failed call counts as no markup, so the body is sent unescaped.
        m_readsMarkup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
        if (m_first) {
            const auto [title, body] = *std::exchange(m_first, std::nullopt);
            // Notices posted meanwhile sit in m_waiting and follow when this send completes.
            send(title, body);
        }
    });
}

void DesktopNotifications::send(const QString& title, const QString& body)
{
    QDBusMessage call = serverCall(QStringLiteral("Notify"));
    const QVariantMap hints { { QStringLiteral("desktop-entry"), QStringLiteral("org.quillmere.Quillmere") } };
    // The Notify arguments are: the application name, replaces_id, an empty icon, the summary, the
    // body, no actions, the hints, and -1 for the server's own timeout.
    call << QStringLiteral("Quillmere") << m_lastID << QString() << title
         << (m_readsMarkup.value_or(false) ? body.toHtmlEscaped() : body) << QStringList() << hints << qint32(-1);
    m_inFlight = true;
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        m_inFlight = false;
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            // Only the first failure on this object is logged.
            if (!m_reportedFailure) {
                m_reportedFailure = true;
                qCWarning(lcPlatform, "notifications: not shown: %s", qUtf8Printable(reply.error().message()));
            }
        } else {
            // After a failure m_lastID keeps the last good id, so the next notice still replaces
            // the one on screen.
            m_lastID = reply.value();
        }
        // The waiting notice is sent whether or not this one succeeded.
        sendWaiting();
    });
}

void DesktopNotifications::sendWaiting()
{
    if (m_waiting) {
        const auto [title, body] = *std::exchange(m_waiting, std::nullopt);
        send(title, body);
    }
}

} // namespace quillmere
