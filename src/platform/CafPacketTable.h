#pragma once

// The number of frames an ALAC stream in a CAF file really holds. The file's
// packet table counts whole packets (FFmpeg's own writer states no remainder),
// but the last ALAC packet is usually shorter and says so in its own header,
// which is what the decoder returns and the player plays.
//
// Thread: any; reads the file, shares nothing.

#include <QString>

#include <optional>

namespace quillmere {

// Frames of the file's ALAC stream; none when the file is no CAF with ALAC
// or its packet table cannot be read.
std::optional<qint64> cafAlacFrameCount(const QString& path);

} // namespace quillmere
