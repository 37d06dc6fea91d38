#pragma once

// Reading what the library shows straight from a file's headers, with a few
// small reads and no codec: the MP3 (ID3v2 tag and Xing/LAME frame), FLAC
// (metadata blocks) and MP4 (movie box) readers give exactly what FFmpeg's stream analysis gives
// for the files they accept, and no result for any file whose layout they do
// not handle exactly as FFmpeg does; the probe then asks FFmpeg.
//
// Thread: any; each call reads its own file.

#include "platform/HeaderFile.h"
#include "platform/MediaProbe.h"
#include "platform/TagDictionary.h"

#include <optional>

namespace quillmere {

std::optional<MediaProbeResult> readMp3Headers(const HeaderFile& file);
std::optional<MediaProbeResult> readFlacHeaders(const HeaderFile& file);
std::optional<MediaProbeResult> readMp4Headers(const HeaderFile& file);

// The tags of a dictionary as the library's items, in the dictionary's order.
void appendCommonTags(const TagDictionary& tags, QList<MediaTag>& out);

} // namespace quillmere
