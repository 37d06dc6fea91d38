#pragma once

// A round transport button of the player bar: a 14 px symbol in a 28 px
// circle, in the accent on a faint accent disc while active (shuffle on,
// repeat on), in the primary text colour on nothing otherwise.
//
// Thread: main thread.

#include "theme/SymbolButton.h"

namespace quillmere {

class TransportButton : public SymbolButton {
    Q_OBJECT

public:
    explicit TransportButton(const QString& symbol, QWidget* parent = nullptr);

    bool isActive() const { return m_active; }
    void setActive(bool active);

    static constexpr int kSymbolSize = 14;
    static constexpr int kSide = 28;

private:
    bool m_active = false;
};

} // namespace quillmere
