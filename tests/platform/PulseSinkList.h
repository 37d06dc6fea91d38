#pragma once

// Asks a PulseAudio server, synchronously, for its sinks and its default sink.
// Test-only; independent of the player's own PulseAudio layer.

#include <QString>
#include <QStringList>

#include <optional>

namespace quillmere::test {

struct PulseSinks {
    QStringList descriptions;  // in the server's order
    QString defaultDescription; // description of the default sink
};

// server: an address such as "unix:/tmp/x/native"; empty for the environment's.
std::optional<PulseSinks> listPulseSinks(const QString& server = QString(), QString* error = nullptr);

} // namespace quillmere::test
