#pragma once

// The user's ordered list of preferred interface languages (BCP 47 tags such as
// "zh-Hans-CN" or "en-GB"), read from the system locale on every call. Tests
// install a provider of their own. Any thread.

#include <QStringList>

#include <functional>

namespace quillmere::PreferredLanguages {

using Provider = std::function<QStringList()>;

// The current list; empty when the system names none.
QStringList current();

// Replaces the source of current(); an empty provider restores the system's.
void setProvider(Provider provider);

} // namespace quillmere::PreferredLanguages
