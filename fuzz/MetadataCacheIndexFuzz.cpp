// The metadata cache's index reader: any text is read or refused without
// harm, and what it accepts is written back to a text that reads as the same
// records (the same text again, once written).

#include "FuzzCheck.h"
#include "model/CachedTrackMetadata.h"

#include <cstddef>
#include <cstdint>

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QList<CachedTrackMetadata>> records = CachedTrackMetadata::decodeList(json);
    if (!records)
        return 0;
    const QByteArray written = CachedTrackMetadata::encodeList(*records);
    const std::optional<QList<CachedTrackMetadata>> again = CachedTrackMetadata::decodeList(written);
    QUILLMERE_FUZZ_CHECK(again.has_value());
    QUILLMERE_FUZZ_CHECK(again->size() == records->size());
    QUILLMERE_FUZZ_CHECK(CachedTrackMetadata::encodeList(*again) == written);
    return 0;
}
