#pragma once

// Internal to Localization.cpp: the raw (key, text) pairs of both tables.

#include "model/Localization.h"

#include <QStringView>

namespace quillmere::l10n_tables {

struct Entry {
    L10nKey key;
    const char16_t* text;
};

const std::array<Entry, kL10nKeyCount>& englishEntries();
const std::array<Entry, kL10nKeyCount>& simplifiedChineseEntries();

} // namespace quillmere::l10n_tables
