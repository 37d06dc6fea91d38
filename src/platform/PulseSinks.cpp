/*
 * Answers questions about sinks synchronously. Each query connects if needed, takes the
 * connection's lock, starts an introspection request, and blocks in waitForOperation while
 * callbacks on the PulseAudio thread fill a stack-held result. The sink queries share runSinkQuery
 * and differ only in their request lambda. The default-sink question uses its own server-info
 * result. Every answer is an optional that is empty on failure.
 */
#include "platform/PulseSinks.h"

#include "platform/PulseConnection.h"

#include <pulse/introspect.h>

namespace quillmere {
namespace {

struct SinkQuery {
    PulseConnection* connection;
    std::vector<PulseSinkInfo> sinks;
    bool failed = false;
};

// Called once per sink and then once more with eol set: 1 at the normal end, negative on error,
// which marks the query failed so that a partial list is not returned.
void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata)
{
    auto* query = static_cast<SinkQuery*>(userdata);
    if (eol < 0)
        query->failed = true;
    if (eol != 0 || !info)
        return;
    PulseSinkInfo sink;
    sink.index = info->index;
    sink.name = QString::fromUtf8(info->name);
    // A sink without a description shows its name instead.
    sink.description = QString::fromUtf8(info->description ? info->description : info->name);
    sink.sampleRate = static_cast<int>(info->sample_spec.rate);
    sink.channelCount = info->sample_spec.channels;
    sink.configuredLatencyUsec = static_cast<std::int64_t>(info->configured_latency);
    sink.dynamicLatency = (info->flags & PA_SINK_DYNAMIC_LATENCY) != 0;
    query->sinks.push_back(std::move(sink));
}

struct ServerQuery {
    std::optional<QString> defaultSink;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* userdata)
{
    auto* query = static_cast<ServerQuery*>(userdata);
    if (info && info->default_sink_name && *info->default_sink_name)
        query->defaultSink = QString::fromUtf8(info->default_sink_name);
}

template <typename Request>
std::optional<std::vector<PulseSinkInfo>> runSinkQuery(
    PulseConnection& connection, QString* error, const Request& request)
{
    if (!connection.ensureReady(error))
        return std::nullopt;
    // ensureReady takes and releases the lock itself, so readiness is checked again under the
    // lock, since the connection may have failed in between.
    PulseConnection::Locker locker(connection);
    if (!connection.isReadyLocked()) {
        if (error)
            *error = connection.lastErrorTextLocked();
        return std::nullopt;
    }
    SinkQuery query { &connection, {}, false };
    // An operation that went unanswered and an error reported through eol both produce the
    // context's error text.
    if (!connection.waitForOperation(request(connection.context(), &query)) || query.failed) {
        if (error)
            *error = connection.lastErrorTextLocked();
        return std::nullopt;
    }
    return std::move(query.sinks);
}

} // namespace

std::optional<std::vector<PulseSinkInfo>> queryPulseSinks(PulseConnection& connection, QString* error)
{
    return runSinkQuery(connection, error, [](pa_context* context, SinkQuery* query) {
        return pa_context_get_sink_info_list(context, onSinkInfo, query);
    });
}

std::optional<PulseSinkInfo> queryPulseSink(PulseConnection& connection, std::uint32_t index)
{
    const auto sinks = runSinkQuery(connection, nullptr, [index](pa_context* context, SinkQuery* query) {
        return pa_context_get_sink_info_by_index(context, index, onSinkInfo, query);
    });
    // Asking for a sink that does not exist ends as a failed query or an empty list, and both
    // cases become nullopt.
    if (!sinks || sinks->empty())
        return std::nullopt;
    return sinks->front();
}

std::optional<PulseSinkInfo> queryPulseSink(PulseConnection& connection, const QString& name)
{
    // The encoded name lives in this scope, which outlasts the lambda that passes its data pointer
    // to the server call.
    const QByteArray encoded = name.toUtf8();
    const auto sinks = runSinkQuery(connection, nullptr, [&encoded](pa_context* context, SinkQuery* query) {
        return pa_context_get_sink_info_by_name(context, encoded.constData(), onSinkInfo, query);
    });
    if (!sinks || sinks->empty())
        return std::nullopt;
    return sinks->front();
}

std::optional<QString> queryDefaultSinkName(PulseConnection& connection)
{
    if (!connection.ensureReady())
        return std::nullopt;
    PulseConnection::Locker locker(connection);
    if (!connection.isReadyLocked())
        return std::nullopt;
    ServerQuery query;
    if (!connection.waitForOperation(pa_context_get_server_info(connection.context(), onServerInfo, &query)))
        return std::nullopt;
    // Stays empty when the server names no default, because onServerInfo ignores a null or empty
    // name.
    return query.defaultSink;
}

} // namespace quillmere
