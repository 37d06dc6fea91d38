#pragma once

// How loud a whole audio file is, for Sound Check: the RMS over every sample
// of every channel and the largest absolute sample, both in dB relative to
// full scale, with no frequency weighting and no gating. The file is decoded
// with the engine's decoder in blocks of 262,144 frames through one reused
// buffer, so memory stays bounded whatever the file's length.
//
// Thread: any; keeps no state and shares nothing. Meant for a background task,
// one file at a time (a whole file is decoded synchronously).

#include <QUrl>

#include <optional>

namespace quillmere {

class LoudnessAnalyzer {
public:
    // Frames decoded per block.
    static constexpr int kBlockFrames = 262144;
    // Both figures are floored at 20 x log10(1e-9) = -180 dB.
    static constexpr double kFloorDb = -180.0;

    struct Measurement {
        double rmsDb = kFloorDb;
        double peakDb = kFloorDb;
    };

    LoudnessAnalyzer() = delete;

    // Nothing when the file cannot be opened as audio, no block buffer can be
    // made or not one sample could be read. A read error part-way gives the
    // measurement of what came before it.
    static std::optional<Measurement> measure(const QUrl& url);
};

} // namespace quillmere
