#pragma once

// The engine's output tap that feeds the spectrum: it keeps the last 2048
// samples of the first channel of what is heard, runs the analysis on them
// (which gives a result at most 30 times a second) and hands each result to
// the SpectrumModel on the main thread. While nothing listens to the model,
// results stay with the tap and the main thread is not woken; the newest is
// handed over when a listener connects.
//
// Thread: construct and destroy on the main thread; destroy only once the
// engine no longer calls the tap. process() and reset() run on the engine's
// render thread, one call at a time. Render thread to main thread: the newest
// result is written to a lock-free triple buffer and an eventfd wakes the main
// thread, which copies it out and publishes it. Nothing on the render thread
// locks, allocates or touches Qt; results the main thread had no time to take
// are replaced by newer ones.

#include "audio/AudioTap.h"
#include "audio/SpectrumAnalyzer.h"

#include <QPointer>

#include <array>
#include <atomic>
#include <memory>

class QSocketNotifier;

namespace quillmere {

class SpectrumModel;

class SpectrumTap final : public AudioTap {
public:
    // clock: see SpectrumAnalyzer (steady clock when empty).
    explicit SpectrumTap(SpectrumModel* model, SpectrumAnalyzer::Clock clock = {});
    ~SpectrumTap() override;
    SpectrumTap(const SpectrumTap&) = delete;
    SpectrumTap& operator=(const SpectrumTap&) = delete;

    void process(const float* interleaved, int frameCount, int channelCount, int sampleRate) override;
    // Forgets the buffered samples; the levels and the reference carry over.
    void reset() override;

private:
    void remember(const float* interleaved, int frameCount, int channelCount);
    void post(const SpectrumAnalyzer::Output& output); // render thread
    void deliver(); // main thread

    // Render-thread state.
    SpectrumAnalyzer m_analyzer;
    std::array<float, SpectrumAnalyzer::kFftSize> m_history {};
    int m_historyFrames = 0;
    int m_historyRate = 0;

    // Triple buffer: the render thread owns slot m_back, the main thread slot
    // m_front; m_middle holds the third slot's index plus kFresh when it holds
    // a result the main thread has not taken.
    static constexpr unsigned kFresh = 4;
    std::array<SpectrumAnalyzer::Output, 3> m_slots {};
    unsigned m_back = 0;
    unsigned m_front = 1;
    std::atomic<unsigned> m_middle { 2 };

    // Main-thread side.
    int m_wakeFd = -1;
    std::shared_ptr<const std::atomic<bool>> m_watched; // the model's listener flag; read on the render thread
    std::unique_ptr<QSocketNotifier> m_notifier;
    QPointer<SpectrumModel> m_model;
};

} // namespace quillmere
