#pragma once

// Notices on the desktop through the notification server of the session bus
// (org.freedesktop.Notifications.Notify). Each notice replaces the one posted
// before it (replaces_id is the id the server gave the last one), so a run of
// track changes leaves one notice. While a notice is on its way, a newer one
// waits for its id and only the latest waiting one is sent. The body goes out
// escaped, since servers read it as markup and a tag in a track's tags is
// text. Without a notification server, notices are dropped; that is logged once.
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
    void send(const QString& title, const QString& body);

    QDBusConnection m_connection;
    uint m_lastID = 0;
    bool m_inFlight = false;
    std::optional<std::pair<QString, QString>> m_waiting;
    bool m_reportedFailure = false;
};

} // namespace quillmere
