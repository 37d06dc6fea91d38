#pragma once

// One connection to a PulseAudio server: a pa_threaded_mainloop with its
// context, connected on first use and connected again after the server went
// away. The device list and the playback stream both run over it.
//
// Thread: connect, lock and wait from any thread other than the PulseAudio
// thread (the player uses the main thread, the render thread only locks to
// write). Every PulseAudio callback runs on the mainloop's own thread with the
// lock held; listeners registered here are called there and must return
// quickly. Waits are bounded: a server that stops answering yields a timeout
// error instead of a frozen window.

#include <pulse/context.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace quillmere {

class PulseConnection {
public:
    // server: an address such as "unix:/run/user/1000/pulse/native"; empty for
    // the environment's (PULSE_SERVER, or the user's session server).
    explicit PulseConnection(QString server = QString());
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // The process-wide connection to the environment's server.
    static PulseConnection& shared();

    static constexpr int kDefaultTimeoutMs = 4000;

    // Connects unless already connected. On failure returns false with a
    // sentence for the user in *error. Must not be called with the lock held.
    bool ensureReady(QString* error = nullptr);

    const QString& server() const { return m_server; }

    // Valid under the lock while the connection is ready.
    pa_context* context() const { return m_context; }
    pa_threaded_mainloop* mainloop() const { return m_mainloop; }
    bool isReadyLocked() const;

    void lock();
    void unlock();
    class Locker {
    public:
        explicit Locker(PulseConnection& connection)
            : m_connection(connection)
        {
            m_connection.lock();
        }
        ~Locker() { m_connection.unlock(); }
        Locker(const Locker&) = delete;
        Locker& operator=(const Locker&) = delete;

    private:
        PulseConnection& m_connection;
    };

    // With the lock held: waits until done() holds or the time is up; returns done().
    bool waitUntil(const std::function<bool()>& done, int timeoutMs = kDefaultTimeoutMs);
    // With the lock held: waits for the operation to finish (takes it over and
    // unreferences it); false unless it was answered: on timeout (after
    // cancelling it) and when the connection failed meanwhile.
    bool waitForOperation(pa_operation* operation, int timeoutMs = kDefaultTimeoutMs);
    // PulseAudio thread: wakes the waiters.
    void signal();

    // Server events (sinks, streams and server changes), called on the PulseAudio thread
    // with the lock held. Listeners are kept across reconnections.
    using EventListener = std::function<void(pa_subscription_event_type_t type, std::uint32_t index)>;
    int addEventListener(EventListener listener);
    // Called on the PulseAudio thread when the connection failed or ended
    // (also when an attempt to connect failed).
    using FailureListener = std::function<void()>;
    int addFailureListener(FailureListener listener);
    // Called each time a connection became ready, on the thread that
    // connected, with the lock held.
    int addConnectedListener(FailureListener listener);
    void removeListener(int id);

    // The context's last error as a sentence for the user.
    QString lastErrorTextLocked() const;

private:
    static void onContextState(pa_context* context, void* self);
    static void onSubscriptionEvent(
        pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self);
    void dropContextLocked();

    template <typename Listener> struct Registered {
        int id;
        Listener listener;
    };

    QString m_server;
    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    int m_nextListenerId = 1;
    std::vector<Registered<EventListener>> m_eventListeners;
    std::vector<Registered<FailureListener>> m_failureListeners;
    std::vector<Registered<FailureListener>> m_connectedListeners;
};

} // namespace quillmere
