/*
 * Test doubles for the media controls and for notices: each override appends what it receives to a
 * public list in call order, and the remote commands handed over are kept so a test can invoke
 * them as the system would.
 */
#pragma once

// Media controls and notices that record what the view model hands them, and
// send remote commands when the test says so.

#include "platform/NowPlayingCenter.h"

#include <QList>

#include <optional>
#include <utility>

namespace quillmere::test {

class FakeNowPlayingCenter final : public NowPlayingCenter {
public:
    struct Publication {
        std::optional<NowPlayingInfo> info;
        NowPlayingState state;
    };

    void publish(const std::optional<NowPlayingInfo>& info, NowPlayingState state) override
    {
        publications.append({ info, state });
    }
    void publishOptions(const PlayerOptions& published) override { options.append(published); }
    void publishAbilities(const PlayerAbilities& published) override { abilities.append(published); }
    void setRemoteCommands(RemoteCommands remote) override { commands = std::move(remote); }
    void seeked(double seconds) override { seeks.append(seconds); }

    // The latest publication; publications must not be empty when this is called.
    const Publication& last() const { return publications.last(); }

    QList<Publication> publications;
    QList<PlayerOptions> options;
    QList<PlayerAbilities> abilities;
    QList<double> seeks;
    RemoteCommands commands;
};

class FakeNotificationPoster final : public NotificationPoster {
public:
    // Each notice is kept as a (title, body) pair in posting order.
    void post(const QString& title, const QString& body) override { posted.append({ title, body }); }
    QList<std::pair<QString, QString>> posted;
};

} // namespace quillmere::test
