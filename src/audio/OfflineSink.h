#pragma once

// An output without a clock: a test pulls the engine's output into memory,
// exactly as rendered, as fast as the render thread makes it. The heard
// position is what was pulled. Made replacing, it lets the engine replace
// what the ring holds and has not been pulled yet, as a real output replaces
// the audio it queued: a test sees those replacements sample for sample. It
// may also hold a device buffer: the frames right after those pulled, which a
// real output has handed on already and can no longer replace.
//
// Thread: main thread (the test's). render() consumes the ring on that thread.

#include "audio/AudioSink.h"

#include <vector>

namespace quillmere {

class OfflineSink final : public AudioSink {
public:
    // deviceFrames: the device buffer of a replacing sink.
    explicit OfflineSink(const AudioFormat& format, bool replacing = false, int deviceFrames = 0);

    EngineStatus open() override;
    bool isOpen() const override { return m_open; }
    AudioFormat format() override { return m_format; }
    void attach(SpscRing* ring, std::function<void()> consumed) override;
    void setRunning(bool running) override { m_running = running; }
    void flush() override;
    std::optional<std::int64_t> playedFrames() override { return m_played; }
    bool hasClock() const override { return false; }
    bool replacesQueued() const override { return m_replacing; }
    std::optional<std::int64_t> replaceableFrom() override;
    void replace(std::int64_t from, const float* frames, int count) override;
    bool replaceInTime(std::int64_t from, const float* frames, int count) override;
    // The engine's thread held back once, as a busy machine does: between the next replaceableFrom() and the
    // replacement that follows it, the device reads on by this many frames, which it then holds (they are
    // heard as they were queued, whatever replaces them) until they are pulled.
    void holdBackOnce(int frames) { m_holdBack = frames; }

    bool isRunning() const { return m_running; }
    // Frames rendered and not pulled yet.
    int queuedFrames() const;

    // Pulls frames of output (interleaved). Returns fewer only when the output
    // is paused, or when the render thread produced nothing for a second.
    std::vector<float> render(int frames);
    // The same into a caller's buffer (room for frames frames); returns the frames written.
    int renderInto(float* out, int frames);

    // The next times open() is called, it fails with this message, as a broken output would.
    void failNextOpen(const QString& message, int times = 1)
    {
        m_openFailure = message;
        m_openFailures = times;
    }

    EngineStatus selectDevice(quint32 deviceId) override;
    // The device last selected (0: the default).
    quint32 device() const { return m_device; }
    // The next selectDevice() fails with this message, as a device that vanished would.
    void failNextDeviceSwitch(const QString& message) { m_deviceFailure = message; }
    // Reports a fault as a real output does when its device goes away: the
    // output closes and onFault is called.
    void raiseFault();

private:
    AudioFormat m_format;
    bool m_replacing = false;
    int m_deviceFrames = 0;
    SpscRing* m_ring = nullptr;
    std::function<void()> m_consumed;
    bool m_open = false;
    bool m_running = false;
    std::int64_t m_played = 0;
    // Frames beyond the device buffer that the device read while the engine was held back.
    std::int64_t m_taken = 0;
    int m_holdBack = 0;
    bool m_heldBack = false;
    // The device reads on if the engine was held back since it asked; the first frame it can replace.
    std::int64_t catchUp();
    QString m_openFailure;
    int m_openFailures = 0;
    quint32 m_device = 0;
    QString m_deviceFailure;
};

} // namespace quillmere
