/*
 * Drives a private pa_mainloop by hand: it connects, sends a server-info request and a sink-list
 * request, and waits up to five seconds for both. The two callbacks fill a shared Query and count
 * down its pending field. The default sink name is then looked up among the collected names to
 * pick its description.
 */
#include "PulseSinkList.h"

#include <pulse/pulseaudio.h>

#include <QElapsedTimer>

namespace quillmere::test {
namespace {

// Both callbacks share this through userdata. names and sinks.descriptions grow in step, so an
// index into one also indexes the other.
struct Query {
    PulseSinks sinks;
    QString defaultName;
    QStringList names;
    int pending = 0;
    bool failed = false;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* userdata)
{
    auto* query = static_cast<Query*>(userdata);
    if (info && info->default_sink_name)
        query->defaultName = QString::fromUtf8(info->default_sink_name);
    // Counts down even when info is null, so a missing reply still ends the wait.
    --query->pending;
}

void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata)
{
    auto* query = static_cast<Query*>(userdata);
    if (eol < 0)
        query->failed = true;
    // eol is positive at the end of the list and negative on error. Either one finishes this
    // request, and info is read only when eol is zero.
    if (eol != 0) {
        --query->pending;
        return;
    }
    query->names.append(QString::fromUtf8(info->name));
    query->sinks.descriptions.append(QString::fromUtf8(info->description));
}

} // namespace

std::optional<PulseSinks> listPulseSinks(const QString& server, QString* error)
{
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "quillmere-tests");
    const QByteArray address = server.toUtf8();
    Query query;
    // PA_CONTEXT_NOAUTOSPAWN stops the library from starting a server, so a missing server makes
    // the call fail.
    bool ok = pa_context_connect(context, server.isEmpty() ? nullptr : address.constData(), PA_CONTEXT_NOAUTOSPAWN,
                                 nullptr)
        >= 0;

    QElapsedTimer timer;
    timer.start();
    bool requested = false;
    while (ok && timer.elapsed() < 5000) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (!PA_CONTEXT_IS_GOOD(state)) {
            ok = false;
            break;
        }
        if (state == PA_CONTEXT_READY && !requested) {
            requested = true;
            query.pending = 2;
            pa_operation_unref(pa_context_get_server_info(context, onServerInfo, &query));
            pa_operation_unref(pa_context_get_sink_info_list(context, onSinkInfo, &query));
        }
        if (requested && query.pending == 0)
            break;
        // With block set to 0 the call returns at once, so the loop keeps polling until both
        // replies arrive or 5000 ms pass.
        pa_mainloop_iterate(loop, 0, nullptr);
    }
    ok = ok && requested && query.pending == 0 && !query.failed;
    if (!ok && error)
        *error = QString::fromUtf8(pa_strerror(pa_context_errno(context)));

    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    if (!ok)
        return std::nullopt;

    // If the default name matches no sink, defaultDescription stays empty.
    const qsizetype defaultIndex = query.names.indexOf(query.defaultName);
    if (defaultIndex >= 0)
        query.sinks.defaultDescription = query.sinks.descriptions.at(defaultIndex);
    return query.sinks;
}

} // namespace quillmere::test
