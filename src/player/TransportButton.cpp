/*
 * Gives a symbol button a fixed 28 px round frame; each activity change recolours the symbol and
 * sets or clears a faint accent disc behind it.
 */
#include "player/TransportButton.h"

namespace quillmere {

namespace {

constexpr qreal kActiveDiscOpacity = 0.13;

} // namespace

TransportButton::TransportButton(const QString& symbol, QWidget* parent)
    : SymbolButton(symbol, kSymbolSize, AppTheme::primaryText(), parent)
{
    setFrameSide(kSide);
}

void TransportButton::setActive(bool active)
{
    m_active = active;
    setColor(active ? ThemeColor::accent() : ThemeColor(AppTheme::primaryText()));
    // With no colour given, an inactive button draws its symbol on nothing.
    setCircle(active ? std::optional(ThemeColor::accent(kActiveDiscOpacity)) : std::nullopt);
}

} // namespace quillmere
