#pragma once

// The published spectrum that the player surfaces draw: 48 smoothed band
// levels (0...0.92, band 0 lowest), their slowly falling peaks and the overall
// level (0...1). Owned by the engine; updated from the analysis at most 30
// times a second, never while the output stays silent, and only while
// something listens to spectrumChanged: with no view to draw them, results
// are not handed over at all (the newest follows once a listener connects).
//
// Thread: main thread only, but for the flag of watchedFlag(), which any
// thread may read. The analysis hands results over with a queued call.

#include <QObject>

#include <array>
#include <atomic>
#include <memory>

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

    // Whether anything is connected to spectrumChanged. The flag is shared so that the analysing
    // thread can read it without the model (and past its end).
    bool isWatched() const { return m_watched->load(std::memory_order_relaxed); }
    std::shared_ptr<const std::atomic<bool>> watchedFlag() const { return m_watched; }

Q_SIGNALS:
    // Emitted after every publish(), once the new values are stored.
    void spectrumChanged();
    // A listener connected to spectrumChanged where none was: the newest result is due.
    void watchStarted();

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    void updateWatched();

    std::shared_ptr<std::atomic<bool>> m_watched = std::make_shared<std::atomic<bool>>(false);
    SpectrumBands m_bands {};
    SpectrumBands m_peaks {};
    float m_level = 0;
};

} // namespace quillmere
