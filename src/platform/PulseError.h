#pragma once

// PulseAudio error codes as sentences of ours, each saying that the sound
// output (not the file) is what failed.
//
// Thread: any.

#include <QString>

namespace quillmere {

QString pulseErrorText(int errorCode);

} // namespace quillmere
