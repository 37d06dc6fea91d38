/*
 * Owns a threaded PulseAudio mainloop and the single context on it, and connects lazily through
 * ensureReady. Callers take the mainloop lock, start a connection or operation, and then block in
 * waitUntil. waitUntil sleeps on the mainloop's condition until a predicate holds or a timer event
 * on the mainloop marks the deadline. Each callback here ends by calling signal() to wake such
 * waiters. The listener lists are read by callbacks on the PulseAudio thread and changed only
 * under the same lock.
 */
#include "platform/PulseConnection.h"

#include "platform/Logging.h"
#include "platform/PulseError.h"

#include <pulse/error.h>
#include <pulse/mainloop-api.h>
#include <pulse/operation.h>
#include <pulse/timeval.h>

#include <algorithm>

namespace quillmere {
namespace {

constexpr char kClientName[] = "Quillmere";

// Lives on the waiter's stack for a single waitUntil call; the timer callback sets expired and
// wakes the waiter.
struct Deadline {
    PulseConnection* connection;
    bool expired = false;
};

void onDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata)
{
    auto* deadline = static_cast<Deadline*>(userdata);
    deadline->expired = true;
    deadline->connection->signal();
}

void onOperationState(pa_operation*, void* userdata)
{
    static_cast<PulseConnection*>(userdata)->signal();
}

} // namespace

// A mainloop thread that fails to start is only logged; the caller is not told.
PulseConnection::PulseConnection(QString server)
    : m_server(std::move(server))
    , m_mainloop(pa_threaded_mainloop_new())
{
    pa_threaded_mainloop_set_name(m_mainloop, "quillmere-pulse");
    if (pa_threaded_mainloop_start(m_mainloop) < 0)
        qCWarning(lcPlatform, "could not start the PulseAudio thread");
}

// The context is dropped under the lock so that no callback runs on it mid-teardown, and the lock
// is released before stopping, because stopping joins the mainloop thread.
PulseConnection::~PulseConnection()
{
    lock();
    dropContextLocked();
    unlock();
    pa_threaded_mainloop_stop(m_mainloop);
    pa_threaded_mainloop_free(m_mainloop);
}

PulseConnection& PulseConnection::shared()
{
    static PulseConnection connection;
    return connection;
}

void PulseConnection::lock()
{
    pa_threaded_mainloop_lock(m_mainloop);
}

void PulseConnection::unlock()
{
    pa_threaded_mainloop_unlock(m_mainloop);
}

void PulseConnection::signal()
{
    pa_threaded_mainloop_signal(m_mainloop, 0);
}

bool PulseConnection::isReadyLocked() const
{
    return m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

QString PulseConnection::lastErrorTextLocked() const
{
    return pulseErrorText(m_context ? pa_context_errno(m_context) : PA_ERR_CONNECTIONREFUSED);
}

// Sleeping in pa_threaded_mainloop_wait releases the lock and retakes it on wake, so done() is
// always evaluated under the lock, and a spurious wake just loops.
bool PulseConnection::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    Deadline deadline { this };
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
    timeval when {};
    // The deadline is now plus timeoutMs in microseconds, so the default 4000 ms becomes 4,000,000
    // µs.
    pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(timeoutMs) * PA_USEC_PER_MSEC);
    pa_time_event* event = api->time_new(api, &when, onDeadline, &deadline);
    while (!done() && !deadline.expired)
        pa_threaded_mainloop_wait(m_mainloop);
    // The event is freed before returning, so onDeadline can no longer reach the stack-held
    // Deadline.
    api->time_free(event);
    return done();
}

bool PulseConnection::waitForOperation(pa_operation* operation, int timeoutMs)
{
    // A null operation, where the call that should have made it failed, counts as unanswered.
    if (!operation)
        return false;
    // An operation without a state callback never wakes the waiter.
    pa_operation_set_state_callback(operation, onOperationState, this);
    const bool finished
        = waitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, timeoutMs);
    // Once cancelled, the operation's callbacks no longer fire into the caller's stack-held
    // userdata.
    if (!finished)
        pa_operation_cancel(operation);
    // A connection that died meanwhile cancels the operation: its answer never came.
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    // The callback is cleared before the unreference so that this operation cannot signal waiters
    // later.
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    pa_operation_unref(operation);
    return done;
}

bool PulseConnection::ensureReady(QString* error)
{
    // The lock is held for the whole connect; the waits below release it while sleeping.
    Locker locker(*this);
    if (isReadyLocked())
        return true;
    // Any context that is not ready, whether failed, ended or still connecting, is discarded and a
    // fresh one is made.
    dropContextLocked();

    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
    m_context = pa_context_new(api, kClientName);
    if (!m_context) {
        if (error)
            *error = pulseErrorText(PA_ERR_INTERNAL);
        return false;
    }
    pa_context_set_state_callback(m_context, onContextState, this);
    const QByteArray address = m_server.toUtf8();
    // With an empty server, a null address lets the library choose the default; NOAUTOSPAWN keeps
    // the library from starting a server.
    if (pa_context_connect(
            m_context, m_server.isEmpty() ? nullptr : address.constData(), PA_CONTEXT_NOAUTOSPAWN, nullptr)
        < 0) {
        if (error)
            *error = lastErrorTextLocked();
        dropContextLocked();
        return false;
    }
    pa_context* context = m_context;
    // The wait settles on READY or on any failed or terminated state, and re-reads the state at
    // each wake.
    const bool settled = waitUntil([context] {
        return pa_context_get_state(context) == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
    });
    if (!isReadyLocked()) {
        if (error)
            *error = settled ? lastErrorTextLocked() : pulseErrorText(PA_ERR_TIMEOUT);
        dropContextLocked();
        return false;
    }

    pa_context_set_subscribe_callback(m_context, onSubscriptionEvent, this);
    const auto mask = static_cast<pa_subscription_mask_t>(
        PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK_INPUT);
    // A refused subscription is only logged; the connection still counts as ready.
    if (!waitForOperation(pa_context_subscribe(m_context, mask, nullptr, nullptr)))
        qCWarning(lcPlatform, "PulseAudio did not confirm the device subscription");
    // Connected listeners run here, on the connecting thread, while the lock is held.
    for (const auto& entry : m_connectedListeners)
        entry.listener();
    return true;
}

void PulseConnection::dropContextLocked()
{
    if (!m_context)
        return;
    // Callbacks are cleared before disconnecting so that this deliberate teardown does not reach
    // the failure listeners through onContextState.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

int PulseConnection::addEventListener(EventListener listener)
{
    Locker locker(*this);
    // All three lists draw ids from one counter, so removeListener can search every list without
    // knowing the listener's kind.
    m_eventListeners.push_back({ m_nextListenerId, std::move(listener) });
    return m_nextListenerId++;
}

int PulseConnection::addFailureListener(FailureListener listener)
{
    Locker locker(*this);
    m_failureListeners.push_back({ m_nextListenerId, std::move(listener) });
    return m_nextListenerId++;
}

int PulseConnection::addConnectedListener(FailureListener listener)
{
    Locker locker(*this);
    m_connectedListeners.push_back({ m_nextListenerId, std::move(listener) });
    return m_nextListenerId++;
}

void PulseConnection::removeListener(int id)
{
    Locker locker(*this);
    std::erase_if(m_eventListeners, [id](const auto& entry) { return entry.id == id; });
    std::erase_if(m_failureListeners, [id](const auto& entry) { return entry.id == id; });
    std::erase_if(m_connectedListeners, [id](const auto& entry) { return entry.id == id; });
}

void PulseConnection::onContextState(pa_context* context, void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    // Both a failed and a terminated context notify the failure listeners; signal always follows
    // so that a waiting ensureReady re-checks the state.
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
        qCInfo(lcPlatform, "PulseAudio connection ended: %s", pa_strerror(pa_context_errno(context)));
        for (const auto& entry : connection->m_failureListeners)
            entry.listener();
    }
    connection->signal();
}

void PulseConnection::onSubscriptionEvent(
    pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    for (const auto& entry : connection->m_eventListeners)
        entry.listener(type, index);
}

} // namespace quillmere
