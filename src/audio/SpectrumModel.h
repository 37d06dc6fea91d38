#pragma once

// The published spectrum that the player surfaces draw: 48 smoothed band
// levels (0...0.92, band 0 lowest), their slowly falling peaks and the overall
// level (0...1). Owned by the engine; updated from the analysis at most 30
// times a second, never while the output stays silent.
//
// Thread: main thread only. The analysis hands results over with a queued call.

#include <QObject>

#include <array>

namespace quillmere {

inline constexpr int kSpectrumBandCount = 48;
using SpectrumBands = std::array<float, kSpectrumBandCount>;

class SpectrumModel : public QObject {
    Q_OBJECT

public:
    explicit SpectrumModel(QObject* parent = nullptr);

    const SpectrumBands& bands() const { return m_bands; }
    const SpectrumBands& peaks() const { return m_peaks; }
    float level() const { return m_level; }

    // Stores a new result and announces it.
    void publish(const SpectrumBands& bands, const SpectrumBands& peaks, float level);

Q_SIGNALS:
    // Emitted after every publish(), once the new values are stored.
    void spectrumChanged();

private:
    SpectrumBands m_bands{};
    SpectrumBands m_peaks{};
    float m_level = 0;
};

} // namespace quillmere
