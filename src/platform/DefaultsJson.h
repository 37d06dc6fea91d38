#pragma once

// The JSON text of defaults values, both ways, without an intermediate
// document: the defaults file holds tables of tens of thousands of entries,
// and the application reads it on the main thread at launch.
//
// Reading is strict JSON (RFC 8259) in UTF-8: anything else, invalid UTF-8
// in a text included, is an error, so a damaged file is never half taken in.
// Numbers are read and written exactly (shortest round-trip form).
//
// Thread: any; no state.

#include "platform/DefaultsValue.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillmere::DefaultsJson {

// Compact JSON; non-finite numbers are written as null.
void write(const DefaultsValue& value, QByteArray& out);

struct ParseResult {
    std::optional<DefaultsValue> value; // none on error
    QString errorText; // what and where, when there is no value
};

ParseResult parse(const QByteArray& json);

// The two readers parse() chooses between by size, for checks that compare
// them: the plain one, and the one that reads the members of an object in
// parallel (none for a text that is not an object of two or more members,
// which only the plain reader reads).
ParseResult parseSequentially(const QByteArray& json);
std::optional<ParseResult> parseInParallel(const QByteArray& json);

} // namespace quillmere::DefaultsJson
