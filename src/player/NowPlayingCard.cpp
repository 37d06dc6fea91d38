/*
 * Builds the card once, then refills it from the view model whenever the queue, the albums, the
 * selected album or the language changes. The constructor lays out a fixed square holding the
 * artwork and its placeholder, with a column of texts beside it. updateContent decides which of
 * the two images shows and what the texts say. Each refresh copies the current entry into m_shown,
 * and the artist and album links read that copy when clicked, so a click acts on what the card
 * last drew, not on what the model holds by then.
 */
#include "player/NowPlayingCard.h"

#include "library/LibraryViewModel.h"
#include "player/PlayerText.h"
#include "theme/AlbumArtwork.h"
#include "theme/ArtworkPlaceholder.h"
#include "theme/FittedLabel.h"
#include "theme/LinkText.h"
#include "theme/SubtlePanel.h"
#include "theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillmere {

namespace {

constexpr int kPadding = 13;
constexpr int kSpacing = 12;
constexpr int kLineSpacing = 4;

} // namespace

NowPlayingCard::NowPlayingCard(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kSpacing);

    // The artwork and the placeholder are both children of this plain square and share its whole
    // geometry, so only their visibility decides which is seen and the row's layout never changes
    // between the two.
    auto* art = new QWidget;
    art->setFixedSize(kArtworkSide, kArtworkSide);
    m_artwork = new AlbumArtwork(Album(), CornerRadius::medium(), art);
    m_artwork->setGeometry(0, 0, kArtworkSide, kArtworkSide);
    m_placeholder = new ArtworkPlaceholder(CornerRadius::medium(), art);
    m_placeholder->setGeometry(0, 0, kArtworkSide, kArtworkSide);
    row->addWidget(art);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(kLineSpacing);
    // This stretch and the one after the links centre the text lines vertically against the 76 px
    // artwork.
    texts->addStretch(1);
    m_title = new FittedLabel({}, ThemeFonts::font(15, FontWeight::bold), AppTheme::primaryText());
    m_title->setRules({ .maxLines = 2, .truncation = Qt::ElideMiddle });
    // An ignored horizontal policy lets the title take whatever width the row gives it instead of
    // widening the card for a long title.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_title);
    m_artist = new LinkText({}, ThemeFonts::font(12, FontWeight::semibold), AppTheme::secondaryText(), [this] {
        // With no entry drawn, the click does nothing.
        if (m_shown)
            m_library.jumpToArtist(m_shown->artist);
    });
    m_album = new LinkText({}, ThemeFonts::font(12, FontWeight::medium), AppTheme::tertiaryText(), [this] {
        if (m_shown)
            m_library.jumpToAlbum(*m_shown);
    });
    for (LinkText* link : { m_artist, m_album }) {
        link->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        texts->addWidget(link);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(subtlePanel(content, CornerRadius::medium()));

    using VM = LibraryViewModel;
    // All four signals lead to the same full refresh; the language signal is among them because
    // the not-playing text and both tool tips come from playerText.
    for (auto signal :
        { &VM::playlistChanged, &VM::albumsChanged, &VM::selectedAlbumIDChanged, &VM::languageSettingChanged })
        connect(&library, signal, this, &NowPlayingCard::updateContent);
    // One call here fills the card before any signal arrives.
    updateContent();
}

void NowPlayingCard::updateContent()
{
    m_shown = m_library.currentTrack();
    m_title->setText(m_shown ? m_shown->title : playerText(m_library, L10nKey::notPlaying));
    // Without an entry only the title shows, holding the not-playing text.
    m_artist->setVisible(m_shown.has_value());
    m_album->setVisible(m_shown.has_value());
    if (m_shown) {
        m_artist->setText(m_shown->artist);
        m_album->setText(m_shown->album);
    }
    // The tool tips are reset on every refresh, even while the links are hidden, so a language
    // change reaches them.
    m_artist->setToolTip(playerText(m_library, L10nKey::viewArtist));
    m_album->setToolTip(playerText(m_library, L10nKey::viewAlbum));

    // The image follows currentArtworkAlbum, not the current entry; without an album the last
    // album stays set on the now hidden artwork and the placeholder shows instead.
    const std::optional<Album> album = m_library.currentArtworkAlbum();
    if (album)
        m_artwork->setAlbum(*album);
    m_artwork->setVisible(album.has_value());
    m_placeholder->setVisible(!album.has_value());
}

} // namespace quillmere
