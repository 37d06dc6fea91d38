#pragma once

// The length of an ADTS stream (a raw AAC file, ".aac") from its frame
// headers. Such a file has no header stating its length, and FFmpeg works one
// out from the bit rate of its first frames, which can lie seconds off. But
// each frame starts with a 7-byte header giving the frame's size in bytes, and
// each frame decodes to 1,024 samples at the rate its header names (FFmpeg's
// decoder plays one raw data block a frame; SBR doubles samples and rate
// alike), so walking the headers from the first frame to the file's end
// counts what the player plays.
//
// The walk reads the whole file, so only files up to kLargestAdtsWalk bytes
// are walked. A count is given only where the frames follow each other to the
// file's end: an ID3v2 tag between them is stepped over, as FFmpeg does, and
// an ID3v1 or APE tag may follow the last one; a last frame (or header) cut
// short by the file's end is not counted. Junk between frames (which FFmpeg skips to the
// next header), a change of sample rate or a larger file give no count: such
// a file keeps the estimate until it has been played to its end.
//
// Thread: any; each call reads its own file and shares nothing.

#include <QString>

#include <optional>

namespace quillmere {

class HeaderFile;

// About 8 minutes at 128 kbit/s.
inline constexpr qint64 kLargestAdtsWalk = 8 * 1024 * 1024;

struct AdtsLength {
    qint64 frames = 0; // ADTS frames, 1,024 samples each
    int sampleRate = 0; // Hz, as the frame headers state it

    double seconds() const { return sampleRate > 0 ? static_cast<double>(frames) * 1024.0 / sampleRate : 0.0; }
};

std::optional<AdtsLength> adtsLength(const HeaderFile& file);

// The same for the file at the path.
std::optional<AdtsLength> readAdtsLength(const QString& path);

} // namespace quillmere
