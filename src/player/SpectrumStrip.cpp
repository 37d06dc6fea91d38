#include "player/SpectrumStrip.h"

namespace quillmere {

SpectrumStrip::SpectrumStrip(QWidget* parent)
    : QWidget(parent)
{
}

} // namespace quillmere
