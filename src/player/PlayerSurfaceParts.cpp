/*
 * Builds the pieces a player surface shares (artwork with its placeholder, title and artist lines,
 * the previous, play and next buttons, and the spectrum strip) as children of the given owner,
 * leaving their layout to that owner. Clicks go straight to the view model, and the view model's
 * signals drive three refreshes: updateTrack for the title, artist and artwork, updatePlayState
 * for the play symbol, its tip and the strip, and updateTexts for the skip tips. Theme signals
 * either retint the strip or only repaint the pieces that read the theme while painting.
 */
#include "player/PlayerSurfaceParts.h"

#include "library/LibraryViewModel.h"
#include "player/PlayerText.h"
#include "player/SpectrumStrip.h"
#include "theme/AlbumArtwork.h"
#include "theme/ArtworkPlaceholder.h"
#include "theme/FittedLabel.h"
#include "theme/SymbolButton.h"
#include "theme/ThemeFonts.h"

#include <QAbstractButton>

namespace quillmere {

namespace {

constexpr int kArtistSize = 11;
const ThemeColor kPlaySymbolColor = ThemeColor::onAccentFill(0.78);

// Makes a one-line label that starts empty and cuts its text in the middle; the Ignored horizontal
// policy means a long title never widens the surface's least width.
FittedLabel* oneLine(int size, FontWeight weight, ThemeColor color, QWidget* owner)
{
    auto* label = new FittedLabel({}, ThemeFonts::font(size, weight), color, owner);
    label->setRules({ .truncation = Qt::ElideMiddle });
    // Narrower than the text is fine: the middle gives way.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

} // namespace

PlayerSurfaceParts::PlayerSurfaceParts(LibraryViewModel& library, const Sizes& sizes, QWidget* owner)
    : QObject(owner)
    , m_library(library)
    , m_artworkBox(new QWidget(owner))
    , m_artwork(new AlbumArtwork(Album(), sizes.artworkRadius, m_artworkBox))
    , m_placeholder(new ArtworkPlaceholder(sizes.artworkRadius, m_artworkBox))
    , m_title(oneLine(sizes.titleSize, FontWeight::bold, AppTheme::primaryText(), owner))
    , m_artist(oneLine(kArtistSize, FontWeight::medium, AppTheme::secondaryText(), owner))
    , m_previous(new SymbolButton(QStringLiteral("backward.fill"), sizes.skipSymbolSize, sizes.skipColor, owner))
    , m_play(new SymbolButton(QStringLiteral("play.fill"), sizes.playSymbolSize, kPlaySymbolColor, owner))
    , m_next(new SymbolButton(QStringLiteral("forward.fill"), sizes.skipSymbolSize, sizes.skipColor, owner))
    , m_strip(
          new SpectrumStrip(library.spectrum(), library.isPlaying(), library.spectrumTint(), sizes.stripHeight, owner))
{
    // The artwork and the placeholder fill the same box at its origin, one over the other;
    // updateTrack shows exactly one of them.
    m_artworkBox->setFixedSize(sizes.artworkSide, sizes.artworkSide);
    m_artwork->setGeometry(0, 0, sizes.artworkSide, sizes.artworkSide);
    m_placeholder->setGeometry(0, 0, sizes.artworkSide, sizes.artworkSide);
    m_play->setFrameSide(sizes.playSide);
    m_play->setCircle(ThemeColor::accent());
    // Clicking these buttons never takes the keyboard focus from whatever holds it.
    for (SymbolButton* button : { m_previous, m_play, m_next })
        button->setFocusPolicy(Qt::NoFocus);

    connect(m_previous, &QAbstractButton::clicked, this, [this] { m_library.playPrevious(); });
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_library.togglePlayback(); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { m_library.playNext(true); });

    using VM = LibraryViewModel;
    // isPlayingChanged reaches both updateTrack and updatePlayState; updateTrack was connected
    // first, so it runs first.
    for (auto signal : { &VM::playlistChanged, &VM::albumsChanged, &VM::selectedAlbumIDChanged, &VM::isPlayingChanged })
        connect(&m_library, signal, this, &PlayerSurfaceParts::updateTrack);
    connect(&m_library, &VM::isPlayingChanged, this, &PlayerSurfaceParts::updatePlayState);
    // Any of these changes can alter the colour spectrumTint returns, so the strip is handed a
    // fresh one.
    for (auto signal : { &VM::spectrumTintModeChanged, &VM::customSpectrumColorChanged, &VM::ambientColorChanged,
             &VM::themeAccentModeChanged, &VM::customThemeAccentChanged })
        connect(&m_library, signal, this, [this] { m_strip->setTint(m_library.spectrumTint()); });
    // The radii, the accent and the window background are read at each paint.
    for (auto signal : { &VM::themeCornerStyleChanged, &VM::themeAccentModeChanged, &VM::customThemeAccentChanged,
             &VM::themeBackgroundStyleChanged, &VM::ambientColorChanged }) {
        // Nothing has to be recomputed here; a repaint is enough because the paint reads the
        // current theme.
        connect(&m_library, signal, this, [this] {
            for (QWidget* piece : { static_cast<QWidget*>(m_artwork), static_cast<QWidget*>(m_placeholder),
                     static_cast<QWidget*>(m_play) })
                piece->update();
        });
    }
    // Every text shown comes from playerText, so a change of language reruns all three refreshes:
    // the "not playing" title, the play or pause tip, and the skip tips.
    connect(&m_library, &VM::languageSettingChanged, this, [this] {
        updateTrack();
        updatePlayState();
        updateTexts();
    });
    // The signals only report later changes, so the pieces are filled once here from the current
    // state.
    updateTrack();
    updatePlayState();
    updateTexts();
}

void PlayerSurfaceParts::updateTrack()
{
    const std::optional<QueueItem> track = m_library.currentTrack();
    // With no current track the title shows the not-playing text and the artist line is empty.
    m_title->setText(track ? track->title : playerText(m_library, L10nKey::notPlaying));
    m_artist->setText(track ? track->artist : QString());

    const std::optional<Album> album = m_library.currentArtworkAlbum();
    // Without an album the last album set stays in the artwork widget, but it is hidden and the
    // placeholder is shown.
    if (album)
        m_artwork->setAlbum(*album);
    m_artwork->setVisible(album.has_value());
    m_placeholder->setVisible(!album.has_value());
}

void PlayerSurfaceParts::updatePlayState()
{
    const bool playing = m_library.isPlaying();
    // The symbol and its tip name what a click will do: while playing they show pause, otherwise
    // play.
    m_play->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_play->setToolTip(playerText(m_library, playing ? L10nKey::pause : L10nKey::play));
    m_strip->setPlaying(playing);
}

void PlayerSurfaceParts::updateTexts()
{
    m_previous->setToolTip(playerText(m_library, L10nKey::previousTrack));
    m_next->setToolTip(playerText(m_library, L10nKey::nextTrack));
}

} // namespace quillmere
