#include "audio/SpectrumModel.h"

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

} // namespace quillmere
