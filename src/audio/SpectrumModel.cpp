#include "audio/SpectrumModel.h"

#include <QMetaMethod>

namespace quillmere {

SpectrumModel::SpectrumModel(QObject* parent)
    : QObject(parent)
{
}

void SpectrumModel::publish(const SpectrumBands& bands, const SpectrumBands& peaks, float level)
{
    m_bands = bands;
    m_peaks = peaks;
    m_level = level;
    Q_EMIT spectrumChanged();
}

// Qt calls these with its connection lock held, which the look at the connections takes again: the look
// is queued.
void SpectrumModel::connectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&SpectrumModel::spectrumChanged))
        QMetaObject::invokeMethod(this, &SpectrumModel::updateWatched, Qt::QueuedConnection);
}

void SpectrumModel::disconnectNotify(const QMetaMethod& signal)
{
    // An invalid signal stands for a disconnection of everything.
    if (!signal.isValid() || signal == QMetaMethod::fromSignal(&SpectrumModel::spectrumChanged))
        QMetaObject::invokeMethod(this, &SpectrumModel::updateWatched, Qt::QueuedConnection);
}

void SpectrumModel::updateWatched()
{
    const bool watched = isSignalConnected(QMetaMethod::fromSignal(&SpectrumModel::spectrumChanged));
    if (!m_watched->exchange(watched) && watched)
        Q_EMIT watchStarted();
}

} // namespace quillmere
