// The defaults file's JSON reader: both readers agree on every text, a text
// they accept is written back to one that reads as the same value, and a
// refusal always says why.

#include "FuzzCheck.h"
#include "platform/DefaultsJson.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const DefaultsJson::ParseResult plain = DefaultsJson::parseSequentially(json);
    QUILLMERE_FUZZ_CHECK(plain.value.has_value() == plain.errorText.isEmpty());

    if (const std::optional<DefaultsJson::ParseResult> parallel = DefaultsJson::parseInParallel(json)) {
        QUILLMERE_FUZZ_CHECK(parallel->value.has_value() == plain.value.has_value());
        QUILLMERE_FUZZ_CHECK(!plain.value || *parallel->value == *plain.value);
    }

    if (plain.value) {
        QByteArray written;
        DefaultsJson::write(*plain.value, written);
        const DefaultsJson::ParseResult again = DefaultsJson::parseSequentially(written);
        QUILLMERE_FUZZ_CHECK(again.value.has_value());
        QUILLMERE_FUZZ_CHECK(*again.value == *plain.value);
    }
    return 0;
}
