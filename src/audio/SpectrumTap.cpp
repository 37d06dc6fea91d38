#include "audio/SpectrumTap.h"

#include "audio/SpectrumModel.h"
#include "platform/Logging.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quillmere {

SpectrumTap::SpectrumTap(SpectrumModel* model, SpectrumAnalyzer::Clock clock)
    : m_analyzer(std::move(clock))
    , m_watched(model ? model->watchedFlag() : nullptr)
    , m_model(model)
{
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        qCWarning(lcAudio) << "The spectrum cannot reach the window:" << std::strerror(errno);
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_wakeFd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { deliver(); });
    if (model)
        QObject::connect(model, &SpectrumModel::watchStarted, m_notifier.get(), [this] { deliver(); });
}

SpectrumTap::~SpectrumTap()
{
    m_notifier.reset();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void SpectrumTap::process(const float* interleaved, int frameCount, int channelCount, int sampleRate)
{
    if (!interleaved || frameCount <= 0 || channelCount <= 0 || sampleRate <= 0)
        return;
    if (sampleRate != m_historyRate) {
        m_historyFrames = 0;
        m_historyRate = sampleRate;
    }
    remember(interleaved, frameCount, channelCount);
    // The history is channel 0 alone, so it is analysed as a mono buffer.
    const float* recent = m_history.data() + (m_history.size() - m_historyFrames);
    if (std::optional<SpectrumAnalyzer::Output> output
        = m_analyzer.processIfDue(recent, m_historyFrames, 1, sampleRate))
        post(*output);
}

void SpectrumTap::reset()
{
    m_historyFrames = 0;
}

void SpectrumTap::remember(const float* interleaved, int frameCount, int channelCount)
{
    // m_history ends with the newest sample; the first kFftSize - m_historyFrames places are unused.
    constexpr int size = SpectrumAnalyzer::kFftSize;
    const int n = std::min(frameCount, size);
    const int kept = std::min(m_historyFrames, size - n);
    std::memmove(m_history.data() + size - n - kept, m_history.data() + size - kept, sizeof(float) * kept);
    const float* source = interleaved + static_cast<std::ptrdiff_t>(frameCount - n) * channelCount;
    float* target = m_history.data() + size - n;
    for (int i = 0; i < n; ++i)
        target[i] = source[static_cast<std::ptrdiff_t>(i) * channelCount];
    m_historyFrames = kept + n;
}

void SpectrumTap::post(const SpectrumAnalyzer::Output& output)
{
    if (m_wakeFd < 0)
        return;
    m_slots[m_back] = output;
    m_back = m_middle.exchange(m_back | kFresh, std::memory_order_acq_rel) & ~kFresh;
    // Waking the main thread is most of what a result costs; nobody to draw it, no wake-up. A listener
    // that connects later takes the result left here.
    if (!m_watched || !m_watched->load(std::memory_order_relaxed))
        return;
    const std::uint64_t one = 1;
    // A full counter (never reached at 30 wake-ups a second) only means the main thread is already due to wake.
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

void SpectrumTap::deliver()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_wakeFd, &count, sizeof count);
    if (!(m_middle.load(std::memory_order_acquire) & kFresh))
        return;
    m_front = m_middle.exchange(m_front, std::memory_order_acq_rel) & ~kFresh;
    const SpectrumAnalyzer::Output& output = m_slots[m_front];
    if (m_model)
        m_model->publish(output.bands, output.peaks, output.level);
}

} // namespace quillmere
