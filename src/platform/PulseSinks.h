#pragma once

// Synchronous questions to the PulseAudio server about its sinks (the output
// devices) and its default sink.
//
// Thread: any thread but the PulseAudio one, without the connection's lock;
// each call waits for its answer (bounded by the connection's timeout).

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

class PulseConnection;

struct PulseSinkInfo {
    std::uint32_t index = 0;
    QString name; // the server's identifier, e.g. "alsa_output.pci-0000_00_1f.3.analog-stereo"
    QString description; // what people read, e.g. "Built-in Audio Analog Stereo"
    int sampleRate = 0;
    int channelCount = 0;
    // The latency the sink runs at, as its clients asked for it (0 when it does not say): how far ahead of
    // the listener it may read the audio queued for it.
    std::int64_t configuredLatencyUsec = 0;
    // Whether the sink takes the latency its clients ask for (otherwise it keeps its own, fixed one).
    bool dynamicLatency = false;
};

// Every sink in the server's order; none when the server cannot be asked.
std::optional<std::vector<PulseSinkInfo>> queryPulseSinks(PulseConnection& connection, QString* error = nullptr);

std::optional<PulseSinkInfo> queryPulseSink(PulseConnection& connection, std::uint32_t index);
std::optional<PulseSinkInfo> queryPulseSink(PulseConnection& connection, const QString& name);

// The default sink's name; none without a server or a default.
std::optional<QString> queryDefaultSinkName(PulseConnection& connection);

} // namespace quillmere
