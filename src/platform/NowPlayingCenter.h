#pragma once

// What the player shows to the desktop's media controls (the panel's media
// widget, media keys, headphone buttons) and the commands those controls send
// back. NowPlayingPublisher serves it over MPRIS on the session bus; tests hand
// the view model a fake that records what was published.
//
// Thread: main thread, every member; the command handlers are called there too.

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace quillmere {

enum class RemoteCommandStatus {
    success,
    commandFailed,
};

enum class NowPlayingState {
    stopped,
    playing,
    paused,
};

// How the player repeats, in the media controls' terms.
enum class LoopStatus {
    none, // repeat off
    track, // repeat one
    playlist, // repeat all
};

// The player's settings the media controls show and may change.
struct PlayerOptions {
    double volume = 1; // 0...1
    LoopStatus loopStatus = LoopStatus::none;
    bool shuffle = false;
    friend bool operator==(const PlayerOptions&, const PlayerOptions&) = default;
};

// What the window's transport controls would do now: whether Play has
// something to start or resume (and Pause something to pause), whether Next
// and Previous lead to an entry (or restart one, as the window's do), and
// whether the current file can be moved in.
struct PlayerAbilities {
    bool canPlay = false;
    bool canPause = false;
    bool canGoNext = false;
    bool canGoPrevious = false;
    bool canSeek = false;
    friend bool operator==(const PlayerAbilities&, const PlayerAbilities&) = default;
};

// The queue entry the window shows (what plays, or what a play would start) as the media controls show it.
struct NowPlayingInfo {
    QUuid entryID; // tells one queue entry from another, also two entries of one file
    QString title;
    QString artist;
    QString album;
    double elapsedSeconds = 0; // where playback was at the last track change, pause, resume or seek; 0 stopped
    double playbackRate = 0; // 1 while playing, 0 while paused or stopped
    std::optional<double> durationSeconds; // none while the length is unknown
    std::optional<QString> artworkFile; // a local image file of the cover; none without a cover
    friend bool operator==(const NowPlayingInfo&, const NowPlayingInfo&) = default;
};

// The handlers the player answers remote commands with. Each may be left empty.
struct RemoteCommands {
    std::function<RemoteCommandStatus()> play;
    std::function<RemoteCommandStatus()> pause;
    std::function<RemoteCommandStatus()> togglePlayPause;
    std::function<RemoteCommandStatus()> nextTrack;
    std::function<RemoteCommandStatus()> previousTrack;
    // Seconds from the start of the current file.
    std::function<RemoteCommandStatus(double seconds)> changePlaybackPosition;
    // Where playback is heard now, in seconds; asked each time a control reads the position.
    std::function<double()> elapsedSeconds;
    // Ends playback: nothing loaded, the position back at 0.
    std::function<RemoteCommandStatus()> stop;
    // Brings the main window forward.
    std::function<RemoteCommandStatus()> raise;
    // The settings of PlayerOptions; each change comes back through publishOptions().
    std::function<void(double volume)> changeVolume;
    std::function<void(LoopStatus status)> changeLoopStatus;
    std::function<void(bool shuffle)> changeShuffle;
};

class NowPlayingCenter {
public:
    virtual ~NowPlayingCenter() = default;

    // The information of the entry the window shows and the play state; none
    // (always stopped) while the queue has no entry.
    virtual void publish(const std::optional<NowPlayingInfo>& info, NowPlayingState state) = 0;
    // The settings as they are now; published at start and after each change.
    virtual void publishOptions(const PlayerOptions& options) = 0;
    // What the controls can do now; published at start and after each change of it.
    virtual void publishAbilities(const PlayerAbilities& abilities) = 0;
    virtual void setRemoteCommands(RemoteCommands commands) = 0;
    // The position jumped (a seek) to these seconds.
    virtual void seeked(double seconds) = 0;
};

// A short notice on the desktop, each replacing the one posted before it.
class NotificationPoster {
public:
    virtual ~NotificationPoster() = default;

    // The title and the body are plain text.
    virtual void post(const QString& title, const QString& body) = 0;
};

} // namespace quillmere
