/*
 * Lays out the tray popup from one shared PlayerSurfaceParts, built on the view model with this
 * file's compact sizes. The result is a header (artwork, title over artist, and a main-window
 * button), then the previous, play/pause and next buttons centred in a row of their own, then the
 * spectrum strip. The only behaviour added here is forwarding the main-window button's click as
 * mainWindowRequested and keeping that button's tooltip in the current language, reread on every
 * languageSettingChanged.
 */
#include "player/MenuBarPlayerView.h"

#include "library/LibraryViewModel.h"
#include "player/PlayerSurfaceParts.h"
#include "player/PlayerText.h"
#include "player/SpectrumStrip.h"
#include "theme/FittedLabel.h"
#include "theme/SymbolButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillmere {

namespace {

constexpr int kInset = 14;
constexpr int kStackSpacing = 12;
constexpr int kHeaderSpacing = 10;
constexpr int kTextSpacing = 3;
constexpr int kTransportSpacing = 10;

// The transport row takes the surrounding view's colour, the primary text colour here.
const PlayerSurfaceParts::Sizes kSizes {
    .artworkSide = 44,
    .artworkRadius = CornerRadius::small(),
    .titleSize = 12,
    .skipSymbolSize = 12,
    .skipColor = AppTheme::primaryText(),
    .playSymbolSize = 14,
    .playSide = 32,
    .stripHeight = 10,
};

} // namespace

MenuBarPlayerView::MenuBarPlayerView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
    setObjectName(QStringLiteral("MenuBarPlayerView"));
    // Only the width is fixed; the popup's height comes from the layout's content.
    setFixedWidth(kWidth);
    m_parts = new PlayerSurfaceParts(library, kSizes, this);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(kInset, kInset, kInset, kInset);
    stack->setSpacing(kStackSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(kHeaderSpacing);
    header->addWidget(m_parts->artworkBox(), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(kTextSpacing);
    texts->addWidget(m_parts->title());
    texts->addWidget(m_parts->artist());
    // Stretch 1 gives the text column all the free width, so the artwork stays at the left and the
    // main-window button at the right edge.
    header->addLayout(texts, 1);
    m_mainWindow = new SymbolButton(QStringLiteral("macwindow"), 12, AppTheme::secondaryText());
    // Clicking or tabbing never moves the keyboard focus onto this button.
    m_mainWindow->setFocusPolicy(Qt::NoFocus);
    header->addWidget(m_mainWindow, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    m_transport = new QWidget;
    m_transport->setObjectName(QStringLiteral("CompactTransportRow"));
    auto* transport = new QHBoxLayout(m_transport);
    transport->setContentsMargins(0, 0, 0, 0);
    transport->setSpacing(kTransportSpacing);
    // The list's order gives the left-to-right order: previous, play/pause, next.
    for (SymbolButton* button : { m_parts->previousButton(), m_parts->playButton(), m_parts->nextButton() })
        transport->addWidget(button, 0, Qt::AlignVCenter);
    // Centred at its natural width rather than stretched across the popup, so the buttons stay
    // together.
    stack->addWidget(m_transport, 0, Qt::AlignHCenter);
    stack->addWidget(m_parts->strip());

    connect(m_mainWindow, &QAbstractButton::clicked, this, &MenuBarPlayerView::mainWindowRequested);
    connect(&m_library, &LibraryViewModel::languageSettingChanged, this, &MenuBarPlayerView::updateTexts);
    // Called once here so the tooltip is set before any language change arrives.
    updateTexts();
}

void MenuBarPlayerView::updateTexts()
{
    m_mainWindow->setToolTip(playerText(m_library, L10nKey::backToMainWindow));
}

} // namespace quillmere
