#pragma once

// Notices on the desktop through the notification server of the session bus
// (org.freedesktop.Notifications.Notify). Each notice replaces the one posted
// before it (replaces_id is the id the server gave the last one), so a run of
// track changes leaves one notice. While a notice is on its way, a newer one
// waits for its id and only the latest waiting one is sent. Before the first
// notice the server is asked once for its capabilities: where it reads the
// body as markup ("body-markup"), the body goes out escaped, since a tag in a
// track's tags is text; elsewhere it goes out as it is. Without a notification
// server, notices are dropped; that is logged once.
//
// Thread: main thread.

#include "platform/NowPlayingCenter.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>
#include <utility>

namespace quillmere {

class DesktopNotifications final : public QObject, public NotificationPoster {
    Q_OBJECT

public:
    explicit DesktopNotifications(QDBusConnection connection, QObject* parent = nullptr);

    void post(const QString& title, const QString& body) override;

    // The id of the last notice shown; 0 before the first.
    uint lastID() const { return m_lastID; }

private:
    void askCapabilities();
    void send(const QString& title, const QString& body);
    void sendWaiting();

    QDBusConnection m_connection;
    uint m_lastID = 0;
    bool m_inFlight = false;
    std::optional<std::pair<QString, QString>> m_waiting;
    bool m_reportedFailure = false;
    bool m_asked = false; // the server's capabilities were asked for
    std::optional<bool> m_readsMarkup; // none until the server has answered (or failed to)
    std::optional<std::pair<QString, QString>> m_first; // the first notice, posted before that answer
};

} // namespace quillmere
