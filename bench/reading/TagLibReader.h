#pragma once

// The yardstick the batch reader is measured against: TagLib reading what the
// library shows of a file (the common tags, the audio properties and the
// bytes of every embedded picture). Benchmark only; the player does not use it.
//
// Thread: any; each call opens its own file.

#include <QString>

namespace quillmere::bench {

// Reads one file; the result only keeps the compiler from dropping the work
// (a sum over what was read).
qint64 readWithTagLib(const QString& path);

} // namespace quillmere::bench
