#include "browser/HeroPlaybackView.h"

#include "browser/BrowserText.h"
#include "browser/MetricPill.h"
#include "library/AlbumBuilder.h"
#include "theme/AlbumArtwork.h"
#include "theme/ArtworkPlaceholder.h"
#include "theme/BorderedButton.h"
#include "theme/CapsuleLabel.h"
#include "theme/FittedLabel.h"
#include "theme/LinkText.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace quillmere {
namespace {

constexpr int kColumnSpacing = 15;
constexpr int kTitleSpacing = 5;
constexpr int kLinkSpacing = 6;
constexpr int kFigureSpacing = 12;
constexpr qreal kTitleMinimumScale = 0.62;

} // namespace

HeroPlaybackView::HeroPlaybackView(LibraryViewModel& library, QWidget* parent)
    : SubtlePanel(CornerRadius::large(), parent)
    , m_library(library)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kPadding);

    auto* artworkBox = new QWidget;
    artworkBox->setFixedSize(kArtworkSide, kArtworkSide);
    m_artwork = new AlbumArtwork(Album(), CornerRadius::large(), artworkBox);
    m_artwork->setGeometry(0, 0, kArtworkSide, kArtworkSide);
    m_placeholder = new ArtworkPlaceholder(CornerRadius::large(), artworkBox);
    m_placeholder->setGeometry(0, 0, kArtworkSide, kArtworkSide);
    row->addWidget(artworkBox, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(kColumnSpacing);
    m_capsule = new CapsuleLabel({}, {}, ThemeColor::accent());
    column->addWidget(m_capsule, 0, Qt::AlignLeft);

    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(kTitleSpacing);
    m_title = new FittedLabel({}, ThemeFonts::font(28, FontWeight::bold), AppTheme::primaryText());
    m_title->setRules({ .minimumScale = kTitleMinimumScale });
    titleBlock->addWidget(m_title);
    m_links = new QWidget;
    auto* links = new QHBoxLayout(m_links);
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(kLinkSpacing);
    m_artistLink = new LinkText({}, ThemeFonts::font(14, FontWeight::semibold), AppTheme::secondaryText(), {});
    // A cut name stays against the dash: what it gives up lies at its outer end.
    m_artistLink->setTextAlignment(Qt::AlignRight);
    m_dash = new FittedLabel(QStringLiteral("—"), ThemeFonts::font(14, FontWeight::medium), AppTheme::tertiaryText());
    // Long names give way around the dash; the dash itself stays whole.
    m_dash->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_albumLink = new LinkText({}, ThemeFonts::font(14, FontWeight::medium), AppTheme::secondaryText(), {});
    links->addWidget(m_artistLink);
    links->addWidget(m_dash);
    links->addWidget(m_albumLink);
    links->addStretch(1);
    // A name the row cuts is read whole in its tool tip, whatever width the row has now.
    for (LinkText* link : { m_artistLink, m_albumLink })
        link->installEventFilter(this);
    // The names share the row anew at each width it takes.
    m_links->installEventFilter(this);
    titleBlock->addWidget(m_links);
    column->addLayout(titleBlock);

    m_figures = new QWidget;
    auto* figures = new QHBoxLayout(m_figures);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(kFigureSpacing);
    m_year = new MetricPill;
    m_tracks = new MetricPill;
    m_totalTime = new MetricPill;
    for (MetricPill* pill : { m_year, m_tracks, m_totalTime })
        figures->addWidget(pill);
    figures->addStretch(1);
    column->addWidget(m_figures);

    m_button = new BorderedButton({}, {}, ThemeColor::accent(), BorderedButton::Style::prominent);
    column->addWidget(m_button, 0, Qt::AlignLeft);
    row->addLayout(column, 1);

    connect(m_button, &QAbstractButton::clicked, this, [this] { m_library.togglePlayback(); });
    m_artistLink->setAction([this] {
        if (m_track)
            m_library.jumpToArtist(m_track->artist);
        else if (m_album)
            m_library.jumpToArtist(m_album->artist());
    });
    m_albumLink->setAction([this] {
        if (m_track)
            m_library.jumpToAlbum(*m_track);
    });

    using VM = LibraryViewModel;
    for (auto signal : { &VM::playlistChanged, &VM::albumsChanged, &VM::selectedAlbumIDChanged, &VM::isPlayingChanged,
             &VM::languageSettingChanged })
        connect(&library, signal, this, &HeroPlaybackView::scheduleRefresh);
    refresh();
}

void HeroPlaybackView::scheduleRefresh()
{
    if (std::exchange(m_refreshPending, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshPending = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void HeroPlaybackView::refresh()
{
    m_album = m_library.currentArtworkAlbum();
    m_track = m_library.currentTrack();
    const bool playing = m_library.isPlaying();

    if (m_album)
        m_artwork->setAlbum(*m_album);
    m_artwork->setVisible(m_album.has_value());
    m_placeholder->setVisible(!m_album);

    // The capsule shows the state, the button the action.
    const L10nKey state = m_track && playing ? L10nKey::nowPlaying : L10nKey::notPlaying;
    m_capsule->setText(uiText(m_library, state).toUpper());
    m_capsule->setIcon(playing ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));

    m_title->setText(m_track ? m_track->title : m_album ? m_album->title() : uiText(m_library, L10nKey::notPlaying));
    m_links->setVisible(m_track || m_album);
    m_artistLink->setText(m_track ? m_track->artist : m_album ? m_album->artist() : QString());
    m_dash->setVisible(m_track.has_value());
    m_albumLink->setVisible(m_track.has_value());
    m_albumLink->setText(m_track ? m_track->album : QString());
    shareNameRow();
    updateLinkTips();

    m_figures->setVisible(m_album.has_value());
    if (m_album) {
        m_year->setVisible(m_album->year() >= 1);
        m_year->setTexts(uiText(m_library, L10nKey::year), QString::number(m_album->year()));
        m_tracks->setTexts(uiText(m_library, L10nKey::tracks), QString::number(m_album->trackCount()));
        m_totalTime->setVisible(m_album->totalSeconds() > 0);
        // Written in the language in force: the album's own text keeps the
        // language of the last rebuild of the albums.
        m_totalTime->setTexts(uiText(m_library, L10nKey::totalTime),
            L10n::albumDuration(AlbumBuilder::wholeMinutes(m_album->totalSeconds()), m_library.resolvedLanguage()));
    }

    m_button->setText(uiText(m_library, playing ? L10nKey::pause : L10nKey::play));
    m_button->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_button->updateGeometry();
}

bool HeroPlaybackView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && (watched == m_artistLink || watched == m_albumLink))
        updateLinkTips();
    else if (event->type() == QEvent::Resize && watched == m_links)
        shareNameRow();
    return SubtlePanel::eventFilter(watched, event);
}

HeroPlaybackView::NameWidths HeroPlaybackView::shareNames(int room, int artistNeeds, int albumNeeds)
{
    if (artistNeeds + albumNeeds <= room)
        return { artistNeeds, albumNeeds };
    const int half = room / 2;
    if (artistNeeds <= half)
        return { artistNeeds, room - artistNeeds };
    if (albumNeeds <= room - half)
        return { room - albumNeeds, albumNeeds };
    return { half, room - half };
}

// The row's layout alone would take as much from the shorter name as from the
// longer one, and so cut a short album down to its ellipsis beside a long
// artist: each name is held to its share instead.
void HeroPlaybackView::shareNameRow()
{
    if (m_albumLink->isHidden()) {
        m_artistLink->setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    const int room = m_links->width() - m_dash->sizeHint().width() - 2 * kLinkSpacing;
    const NameWidths widths = shareNames(room, m_artistLink->sizeHint().width(), m_albumLink->sizeHint().width());
    // The artist keeps to the right of its share, against the dash; held to the width its cut name takes, it
    // also starts where the title does.
    const int artistShare = std::max(widths.artist, m_artistLink->minimumSizeHint().width());
    const TextFit::Fitted artist
        = TextFit::fit(m_artistLink->text(), m_artistLink->linkFont(), artistShare, { .truncation = Qt::ElideMiddle });
    m_artistLink->setMaximumWidth(std::min(artistShare, std::max(1, int(std::ceil(artist.size.width())))));
    m_albumLink->setMaximumWidth(std::max(widths.album, m_albumLink->minimumSizeHint().width()));
}

// What a click does, and below it the whole name where the link cuts it.
void HeroPlaybackView::updateLinkTips()
{
    const auto tip = [this](LinkText* link, L10nKey help) {
        const QString action = uiText(m_library, help);
        link->setToolTip(link->isTruncated()
                ? Qt::convertFromPlainText(action + u'\n' + link->text(), Qt::WhiteSpaceNormal)
                : action);
    };
    tip(m_artistLink, L10nKey::viewArtist);
    tip(m_albumLink, L10nKey::viewAlbum);
}

QString HeroPlaybackView::titleText() const
{
    return m_title->text();
}

bool HeroPlaybackView::isShowingArtwork() const
{
    return !m_artwork->isHidden();
}

QList<MetricPill*> HeroPlaybackView::visiblePills() const
{
    QList<MetricPill*> pills;
    if (m_figures->isHidden())
        return pills;
    for (MetricPill* pill : { m_year, m_tracks, m_totalTime })
        if (!pill->isHidden())
            pills.append(pill);
    return pills;
}

} // namespace quillmere
