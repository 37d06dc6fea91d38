#pragma once

// The player on the session bus as an MPRIS 2 media player: the service
// org.mpris.MediaPlayer2.quillmere with the object /org/mpris/MediaPlayer2,
// which carries the root interface (org.mpris.MediaPlayer2) and the player
// interface (org.mpris.MediaPlayer2.Player). Desktop panels, media keys and
// playerctl read what plays from it and send their commands through it.
//
// What it publishes: PlaybackStatus and Metadata (mpris:trackid, one object
// path per queue entry; mpris:length in microseconds; xesam:title, xesam:album,
// xesam:artist as a list; mpris:artUrl, a file URL), Volume, LoopStatus,
// Shuffle and what the controls can do (CanPlay, CanPause, CanGoNext,
// CanGoPrevious, CanSeek), each change announced with PropertiesChanged;
// Position, read from the engine at each request; Seeked after a seek.
//
// Commands: Play, Pause, PlayPause, Stop, Next, Previous, Raise and
// SetPosition call the handlers of RemoteCommands; Seek moves by an offset
// from where playback is heard, through the same position handler. A handler
// that answers "command failed" makes the call return a D-Bus error. As MPRIS
// asks, a SetPosition before the start or past the published length is
// ignored, and a Seek past either end goes to that end. Volume, LoopStatus and
// Shuffle may be written: the handlers change the player's settings, which
// come back through publishOptions(); a value of another type than the
// property's, or a LoopStatus other than None, Track and Playlist, is refused
// with InvalidArgs. GetAll on an interface the object does not carry answers
// UnknownInterface. OpenUri is not offered: it answers with
// an error of its own.
//
// Thread: main thread, every member.

#include "platform/NowPlayingCenter.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QVariantMap>

namespace quillmere {

class NowPlayingPublisher final : public QObject, protected QDBusContext, public NowPlayingCenter {
    Q_OBJECT

public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.quillmere";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

    explicit NowPlayingPublisher(QDBusConnection connection, QObject* parent = nullptr);
    ~NowPlayingPublisher() override;

    // Registers the object and the service name; false (logged) when the bus refuses either.
    bool start();

    void publish(const std::optional<NowPlayingInfo>& info, NowPlayingState state) override;
    void publishOptions(const PlayerOptions& options) override;
    void publishAbilities(const PlayerAbilities& abilities) override;
    void setRemoteCommands(RemoteCommands commands) override;
    void seeked(double seconds) override;

    // Read by the adaptors.
    QString playbackStatus() const;
    QVariantMap metadata() const { return m_metadata; }
    qlonglong position() const;
    double volume() const { return m_options.volume; }
    QString loopStatus() const;
    bool shuffle() const { return m_options.shuffle; }
    bool canRaise() const { return bool(m_commands.raise); }
    const PlayerAbilities& abilities() const { return m_abilities; }

    // Called by the adaptors for the incoming methods.
    void play() { answer(m_commands.play); }
    void pause() { answer(m_commands.pause); }
    void playPause() { answer(m_commands.togglePlayPause); }
    void next() { answer(m_commands.nextTrack); }
    void previous() { answer(m_commands.previousTrack); }
    void stop() { answer(m_commands.stop); }
    void raise() { answer(m_commands.raise); }
    void setVolume(double volume);
    void setLoopStatus(const QString& status);
    void setShuffle(bool shuffle);
    void seek(qlonglong offsetMicroseconds);
    void setPosition(const QString& trackID, qlonglong positionMicroseconds);
    void openUri(const QString& uri);
    // Answers the D-Bus call being handled with this error (nothing outside a call).
    void replyError(const QString& name, const QString& message);

Q_SIGNALS:
    // Relayed to the bus by the player adaptor.
    void seekedTo(qlonglong positionMicroseconds);

private:
    void answer(const std::function<RemoteCommandStatus()>& handler);
    void changePosition(double seconds);
    void announce(const QVariantMap& changed);

    QDBusConnection m_connection;
    bool m_registered = false;
    RemoteCommands m_commands;
    std::optional<NowPlayingInfo> m_info;
    NowPlayingState m_state = NowPlayingState::stopped;
    QVariantMap m_metadata;
    PlayerOptions m_options;
    PlayerAbilities m_abilities;
};

} // namespace quillmere
