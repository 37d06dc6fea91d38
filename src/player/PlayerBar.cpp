/*
 * Builds the player bar as a spectrum strip over one row of three groups: artwork, title, artist
 * and loved button at the left; transport and progress in the centre; signal capsule, output menu,
 * volume and window buttons at the right. The controls send their actions straight to the view
 * model or, for the mini player, out as a signal. connectModel maps each model signal to narrow
 * update methods, each of which rereads the model and restyles only its own controls, and the
 * constructor calls every update once so the bar starts in step. setEqualizerShown creates the
 * equalizer popover on demand and closes it.
 */
#include "player/PlayerBar.h"

#include "library/LibraryViewModel.h"
#include "player/EQPopover.h"
#include "player/OutputMenuButton.h"
#include "player/PlayerSlider.h"
#include "player/PlayerText.h"
#include "player/SpectrumStrip.h"
#include "player/TimeButton.h"
#include "player/TransportButton.h"
#include "theme/AlbumArtwork.h"
#include "theme/ArtworkPlaceholder.h"
#include "theme/CapsuleLabel.h"
#include "theme/FittedLabel.h"
#include "theme/LinkText.h"
#include "theme/SymbolView.h"
#include "theme/ThemeFonts.h"
#include "theme/VisualEffectView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace quillmere {
namespace {

constexpr int kRowSpacing = 18;
constexpr int kRowPadding = 18;
// The least width of each of the two spacers around the centre group.
constexpr int kMinimumGap = 10;
constexpr int kGroupSpacing = 12;
constexpr int kTitleSpacing = 4;
constexpr int kCentreSpacing = 11;
constexpr int kTransportSpacing = 16;
constexpr int kProgressSpacing = 9;
// The slider's least width, where the row has no room for more.
constexpr int kProgressLeastWidth = 150;
constexpr int kProgressMaximumWidth = 420;
constexpr int kProgressSteps = 10000;
constexpr int kVolumeSteps = 1000;
constexpr int kVolumeWidth = 94;
constexpr int kVolumePadding = 4;
constexpr int kSignalMaximumWidth = 230;
// The short form of a common signal path with a rate conversion: the capsule's
// slot keeps room for it whole, at the capsule's least scale.
constexpr char16_t kCommonShortSignalPath[] = u"FLAC 44.1→48 kHz";
// The title block's least width, where the row has no room for its 170.
constexpr int kTitleBlockLeastWidth = 120;
constexpr int kPlaySide = 42;
constexpr qreal kBackdropOpacity = 0.86;

QFont timeFont()
{
    return ThemeFonts::font(11, FontWeight::semibold);
}

// The width of a time under an hour, which the time texts never go below, so the slider keeps its place.
qreal shortestTimeWidth()
{
    // Used as the elapsed label's least width so the slider does not shift when the time text gets
    // shorter.
    return TextFit::naturalWidth(QStringLiteral("0:00"), timeFont(), true);
}

// The signal path in few letters: the format and the rates, without the bit
// depth ("FLAC · 16-bit · 44.1 kHz → 48 kHz" gives "FLAC 44.1→48 kHz").
QString shortSignalPath(const QString& path)
{
    // Splitting on " · " turns "FLAC · 16-bit · 44.1 kHz → 48 kHz" into three pieces; the
    // bit-depth piece is dropped and "44.1 kHz → 48 kHz" becomes "44.1→48 kHz". A path without " ·
    // " stays one piece, with only its rate arrow shortened.
    QStringList kept;
    for (QString piece : path.split(QStringLiteral(" · "), Qt::SkipEmptyParts)) {
        if (piece.endsWith(QStringLiteral("-bit")))
            continue;
        // piece is a copy, so replace changes only what is kept, not the caller's string.
        kept.append(piece.replace(QStringLiteral(" kHz → "), QStringLiteral("→")));
    }
    return kept.join(u' ');
}

// A track's quality in few letters: its first part ("FLAC 44.1 kHz / 16-bit"
// gives "FLAC 44.1 kHz", "MP3 320 kbps · 44.1 kHz" gives "MP3 320 kbps").
QString shortQuality(const QString& quality)
{
    // The cut falls at the earlier of the two separators. For "MP3 320 kbps · 44.1 kHz", " / " is
    // absent (-1) and " · " is at 12, so left(12) gives "MP3 320 kbps". The check at > 0 skips
    // both a missing separator and one at the very start; with neither, the whole quality comes
    // back.
    qsizetype end = quality.size();
    for (const QString& separator : { QStringLiteral(" / "), QStringLiteral(" · ") }) {
        const qsizetype at = quality.indexOf(separator);
        if (at > 0)
            end = std::min(end, at);
    }
    return quality.left(end);
}

SymbolButton* barButton(const QString& symbol, int size, ThemeColor color)
{
    auto* button = new SymbolButton(symbol, size, color);
    return button;
}

QHBoxLayout* row(QWidget* owner, int spacing)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// `content` in a box that adds room at its left and right.
QWidget* padded(QWidget* content, int left, int right)
{
    auto* box = new QWidget;
    auto* layout = row(box, 0);
    layout->setContentsMargins(left, 0, right, 0);
    layout->addWidget(content);
    return box;
}

// The signal capsule's place in the right group: as wide as the capsule can
// be (230) where the row has room, down to what the short form of a common
// signal path with a rate conversion needs where it has not (the capsule then
// shows its short form; longer ones shrink and are then cut, the whole text
// in the tool tip), whatever the capsule says and whether it shows, so that
// the transport midway between the groups stays in place from track to
// track, and the smallest window does not change with the track. The capsule
// stands at its right end, as wide as the text it shows.
class SignalSlot : public QWidget {
public:
    explicit SignalSlot(CapsuleLabel* capsule)
        : m_capsule(capsule)
    {
        // The capsule becomes the slot's child and is positioned by place, not by a layout.
        capsule->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // The hint stays 230 wide whatever the capsule says, so the right group's wish never changes
    // from track to track.
    QSize sizeHint() const override { return { kSignalMaximumWidth, m_capsule->sizeHint().height() }; }
    QSize minimumSizeHint() const override
    {
        // The least width is what the common short path needs at the capsule's least scale, capped
        // at 230; it ignores the current text.
        const qreal legible = CapsuleLabel::leastWidth(QString::fromUtf16(kCommonShortSignalPath), m_capsule->icon());
        return { std::min(kSignalMaximumWidth, int(std::ceil(legible))), m_capsule->sizeHint().height() };
    }

    // Places the capsule for its text and the slot's width.
    void place()
    {
        const QString& text = m_capsule->text();
        const QString& icon = m_capsule->icon();
        const qreal room = width();
        qreal wanted = CapsuleLabel::idealSize(text, icon).width();
        // The short form is used only when even the full text at its least scale would not fit and
        // a short form exists. With a 180 px slot and a full text needing 200, the capsule
        // switches to the short text, sized to its ideal width.
        if (CapsuleLabel::leastWidth(text, icon) > room && !m_capsule->shortText().isEmpty())
            wanted = CapsuleLabel::idealSize(m_capsule->shortText(), icon).width();
        // The capsule is capped at the slot's width and height, right-aligned and vertically
        // centred.
        const int capsuleWidth = std::min(width(), int(std::ceil(wanted)));
        const int capsuleHeight = std::min(height(), m_capsule->sizeHint().height());
        m_capsule->setGeometry(width() - capsuleWidth, (height() - capsuleHeight) / 2, capsuleWidth, capsuleHeight);
    }

protected:
    // Re-placed on each resize; a new text does not resize the slot, so updateTrack calls place
    // itself.
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    CapsuleLabel* m_capsule;
};

// The title and the artist: 170 wide where the row has room, down to 120
// where it has not; `resized` runs after each change of width.
class TitleBlock : public QWidget {
public:
    explicit TitleBlock(std::function<void()> resized)
        : m_resized(std::move(resized))
    {
        // Capped at the block's width so a Preferred policy never lets it grow wider.
        setMaximumWidth(PlayerBar::kTitleBlockWidth);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override { return { PlayerBar::kTitleBlockWidth, QWidget::sizeHint().height() }; }
    QSize minimumSizeHint() const override { return { kTitleBlockLeastWidth, QWidget::minimumSizeHint().height() }; }

protected:
    // Through this callback the width-dependent cuts of title and artist reach their tool tips.
    void resizeEvent(QResizeEvent*) override { m_resized(); }

private:
    std::function<void()> m_resized;
};

} // namespace

PlayerBar::PlayerBar(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
    // paintEvent fills the whole rectangle with material and background, so Qt need not clear it
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The strip starts from the model's spectrum, playing state and tint; updatePlayState and
    // updateTint keep the last two current.
    m_strip = new SpectrumStrip(library.spectrum(), library.isPlaying(), library.spectrumTint(), kSpectrumHeight);
    stack->addWidget(m_strip);

    auto* playerRow = new QWidget;
    auto* layout = row(playerRow, kRowSpacing);
    layout->setContentsMargins(kRowPadding, 0, kRowPadding, 0);
    layout->addWidget(makeLeftGroup());
    // Two equal gaps keep the transport midway between the outer groups.
    layout->addSpacerItem(new QSpacerItem(kMinimumGap, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(makeCentreGroup());
    layout->addSpacerItem(new QSpacerItem(kMinimumGap, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(makeRightGroup());
    // The row takes all the height the strip leaves.
    stack->addWidget(playerRow, 1);

    // Connecting before the first updates means no model change can fall between the two.
    connectModel();
    updateTrack();
    updatePlayState();
    updateShuffle();
    updateRepeat();
    updateProgress();
    updateTimes();
    updateVolume();
    updateEqualizerButton();
    updateTexts();
}

QWidget* PlayerBar::makeLeftGroup()
{
    auto* group = new QWidget;
    auto* layout = row(group, kGroupSpacing);

    auto* art = new QWidget;
    // The same stacking as on the card: artwork and placeholder share one fixed square, and only
    // visibility decides which shows.
    art->setFixedSize(kArtworkSide, kArtworkSide);
    m_artwork = new AlbumArtwork(Album(), CornerRadius::small(), art);
    m_artwork->setGeometry(0, 0, kArtworkSide, kArtworkSide);
    m_placeholder = new ArtworkPlaceholder(CornerRadius::small(), art);
    m_placeholder->setGeometry(0, 0, kArtworkSide, kArtworkSide);
    layout->addWidget(art);

    auto* titleBlock = new TitleBlock([this] { updateTitleTips(); });
    auto* titles = new QVBoxLayout(titleBlock);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(kTitleSpacing);
    titles->addStretch(1);
    m_title = new FittedLabel({}, ThemeFonts::font(13, FontWeight::bold), AppTheme::primaryText());
    // Middle elision keeps both the start and the end of a long title.
    m_title->setRules({ .truncation = Qt::ElideMiddle });
    titles->addWidget(m_title);
    m_artist = new LinkText({}, ThemeFonts::font(12, FontWeight::medium), AppTheme::secondaryText(), [this] {
        // This link reads the current track from the model at click time; without one the click
        // does nothing.
        if (const std::optional<QueueItem> track = m_library.currentTrack())
            m_library.jumpToArtist(track->artist);
    });
    titles->addWidget(m_artist);
    titles->addStretch(1);
    layout->addWidget(titleBlock);

    m_loved = barButton(QStringLiteral("heart"), 12, AppTheme::secondaryText());
    // Without a track it hides but keeps its room, as the capsule's slot does.
    QSizePolicy lovedPolicy = m_loved->sizePolicy();
    lovedPolicy.setRetainSizeWhenHidden(true);
    m_loved->setSizePolicy(lovedPolicy);
    // The click passes the path recorded by the last updateTrack; the button is hidden while there
    // is none.
    connect(m_loved, &QAbstractButton::clicked, this, [this] { m_library.toggleLoved(m_lovedPath); });
    layout->addWidget(m_loved);
    return group;
}

QWidget* PlayerBar::makeCentreGroup()
{
    auto* group = new QWidget;
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kCentreSpacing);
    column->addStretch(1);

    auto* transport = new QHBoxLayout;
    transport->setSpacing(kTransportSpacing);
    m_shuffle = new TransportButton(QStringLiteral("shuffle"));
    m_previous = new TransportButton(QStringLiteral("backward.fill"));
    // The play button is an 18 px glyph on a 42 px accent circle, larger than the other transport
    // buttons.
    m_play = new SymbolButton(QStringLiteral("play.fill"), 18, ThemeColor::onAccentFill(0.78));
    m_play->setFrameSide(kPlaySide);
    m_play->setCircle(ThemeColor::accent());
    m_next = new TransportButton(QStringLiteral("forward.fill"));
    m_repeat = new TransportButton(QStringLiteral("repeat"));
    // The stretches on both sides centre the five buttons in the column.
    transport->addStretch(1);
    for (QWidget* button : { static_cast<QWidget*>(m_shuffle), static_cast<QWidget*>(m_previous),
             static_cast<QWidget*>(m_play), static_cast<QWidget*>(m_next), static_cast<QWidget*>(m_repeat) })
        transport->addWidget(button, 0, Qt::AlignVCenter);
    transport->addStretch(1);
    column->addLayout(transport);

    connect(m_shuffle, &QAbstractButton::clicked, this, [this] { m_library.toggleShuffle(); });
    connect(m_previous, &QAbstractButton::clicked, this, [this] { m_library.playPrevious(); });
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_library.togglePlayback(); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { m_library.playNext(true); });
    connect(m_repeat, &QAbstractButton::clicked, this, [this] { m_library.advanceRepeatMode(); });

    auto* progress = new QHBoxLayout;
    progress->setSpacing(kProgressSpacing);
    m_elapsed = new FittedLabel({}, timeFont(), AppTheme::secondaryText());
    // Tabular digits give every digit the same width, so a running time does not jitter.
    m_elapsed->setRules({ .tabularDigits = true });
    m_elapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_elapsed->setMinimumWidth(int(std::ceil(shortestTimeWidth())));
    m_progress = new PlayerSlider(Qt::Horizontal, kProgressSteps);
    m_progress->setMinimumWidth(kProgressLeastWidth);
    m_progress->setMaximumWidth(kProgressMaximumWidth);
    // The slider can shrink to 150 and grow to 420, and asks for 420 when there is room.
    m_progress->setPreferredLength(kProgressMaximumWidth);
    m_progress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_duration = new TimeButton(timeFont(), AppTheme::secondaryText());
    progress->addWidget(m_elapsed);
    progress->addWidget(m_progress, 1);
    progress->addWidget(m_duration);
    column->addLayout(progress);
    column->addStretch(1);

    // The thumb moves only what is shown; the release seeks once, to where it was let go.
    connect(m_progress, &PlayerSlider::edited, this, [this](double value) { m_library.scrub(value); });
    connect(m_progress, &PlayerSlider::editingChanged, this, [this](bool editing) {
        // The model learns when a drag starts and ends; on release the slider is set again from
        // the model's progress, so it shows the model's position, not only where the thumb was
        // left.
        m_library.setScrubbing(editing);
        if (!editing)
            updateProgress();
    });
    // The click only flips the model's flag; the shown text changes when showRemainingTimeChanged
    // reaches updateTimes.
    connect(m_duration, &QAbstractButton::clicked, this,
        [this] { m_library.setShowRemainingTime(!m_library.showRemainingTime()); });
    return group;
}

QWidget* PlayerBar::makeRightGroup()
{
    auto* group = new QWidget;
    auto* layout = row(group, kGroupSpacing);

    // The capsule starts without text; updateTrack fills it, together with its short form and tool
    // tip.
    m_signal = new CapsuleLabel({}, QStringLiteral("waveform"), AppTheme::gold());
    m_signalSlot = new SignalSlot(m_signal);
    layout->addWidget(m_signalSlot);
    m_output = new OutputMenuButton(m_library);
    layout->addWidget(m_output);

    auto* speaker = new SymbolView(QStringLiteral("speaker.wave.2"), 13, AppTheme::secondaryText());
    // The speaker gets 4 px on its left and the volume slider 4 px on its right, setting the pair
    // apart from the buttons around them.
    layout->addWidget(padded(speaker, kVolumePadding, 0));
    m_volume = new PlayerSlider(Qt::Horizontal, kVolumeSteps);
    m_volume->setFixedWidth(kVolumeWidth);
    layout->addWidget(padded(m_volume, 0, kVolumePadding));
    // Each edit of the volume slider goes straight to the model; volumeChanged then brings
    // updateVolume back to the model's value.
    connect(m_volume, &PlayerSlider::edited, this, [this](double value) { m_library.setVolume(value); });

    m_equalizer = barButton(QStringLiteral("slider.horizontal.3"), 13, AppTheme::secondaryText());
    m_mini = barButton(QStringLiteral("arrow.down.right.and.arrow.up.left"), 13, AppTheme::secondaryText());
    m_fullScreen = barButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), 13, AppTheme::secondaryText());
    layout->addWidget(m_equalizer);
    layout->addWidget(m_mini);
    layout->addWidget(m_fullScreen);
    // The button toggles by asking whether the popover is shown now, so a popover closed any other
    // way is reopened by the next click.
    connect(m_equalizer, &QAbstractButton::clicked, this, [this] { setEqualizerShown(!isEqualizerShown()); });
    connect(m_mini, &QAbstractButton::clicked, this, &PlayerBar::miniPlayerRequested);
    connect(m_fullScreen, &QAbstractButton::clicked, this, [this] { m_library.setShowFullPlayer(true); });
    return group;
}

void PlayerBar::connectModel()
{
    using VM = LibraryViewModel;
    // updateTrack rereads title, loved state, artwork and signal path together, so any of these
    // signals redoes the whole left group and the capsule.
    for (auto signal : { &VM::playlistChanged, &VM::lovedPathsChanged, &VM::albumsChanged, &VM::selectedAlbumIDChanged,
             &VM::isPlayingChanged, &VM::signalPathChanged })
        connect(&m_library, signal, this, &PlayerBar::updateTrack);
    connect(&m_library, &VM::isPlayingChanged, this, &PlayerBar::updatePlayState);
    connect(&m_library, &VM::isShuffleEnabledChanged, this, &PlayerBar::updateShuffle);
    connect(&m_library, &VM::repeatModeChanged, this, &PlayerBar::updateRepeat);
    connect(&m_library, &VM::progressChanged, this, &PlayerBar::updateProgress);
    for (auto signal : { &VM::elapsedTimeChanged, &VM::showRemainingTimeChanged, &VM::playlistChanged })
        connect(&m_library, signal, this, &PlayerBar::updateTimes);
    connect(&m_library, &VM::volumeChanged, this, &PlayerBar::updateVolume);
    connect(&m_library, &VM::eqEnabledChanged, this, &PlayerBar::updateEqualizerButton);
    for (auto signal : { &VM::spectrumTintModeChanged, &VM::customSpectrumColorChanged, &VM::ambientColorChanged,
             &VM::themeAccentModeChanged, &VM::customThemeAccentChanged })
        connect(&m_library, signal, this, &PlayerBar::updateTint);
    // A language change reruns each update that sets localised text; progress, volume, tint and
    // the equalizer's colour carry none.
    connect(&m_library, &VM::languageSettingChanged, this, [this] {
        updateTrack();
        updatePlayState();
        updateShuffle();
        updateRepeat();
        updateTexts();
    });
}

void PlayerBar::updateTrack()
{
    const std::optional<QueueItem> track = m_library.currentTrack();
    m_title->setText(track ? track->title : playerText(m_library, L10nKey::notPlaying));
    m_artist->setVisible(track.has_value());
    if (track)
        m_artist->setText(track->artist);

    // A loved path exists only for an entry with a source URL; without one the heart hides but
    // keeps its room.
    m_lovedPath = track && track->sourceURL() ? std::optional(trackPath(*track->sourceURL())) : std::nullopt;
    m_loved->setVisible(m_lovedPath.has_value());
    const bool loved = m_lovedPath && m_library.lovedPaths().contains(*m_lovedPath);
    m_loved->setSymbol(loved ? QStringLiteral("heart.fill") : QStringLiteral("heart"));
    m_loved->setColor(loved ? AppTheme::warmAccent() : AppTheme::secondaryText());

    const std::optional<Album> album = m_library.currentArtworkAlbum();
    if (album)
        m_artwork->setAlbum(*album);
    m_artwork->setVisible(album.has_value());
    m_placeholder->setVisible(!album.has_value());

    // The model's description wins; only when it has none and a track exists does the track's
    // quality stand in. value_or yields a null string, which isNull tells apart from a description
    // that is merely empty.
    QString signalPath = m_library.signalPathDescription().value_or(QString());
    if (signalPath.isNull() && track)
        signalPath = track->quality;
    m_signal->setText(signalPath);
    // The short form follows the source of the text: shortSignalPath for a model description,
    // shortQuality for a track's quality.
    m_signal->setShortText(m_library.signalPathDescription() ? shortSignalPath(signalPath) : shortQuality(signalPath));
    m_signal->setToolTip(plainToolTip(signalPath));
    m_signal->setVisible(!signalPath.isEmpty());
    // The slot's size does not change with its text, so no resize event would re-place the
    // capsule; it is placed here.
    static_cast<SignalSlot*>(m_signalSlot)->place();
    // Title and artist texts may have changed, so whether they are cut may have too.
    updateTitleTips();
}

void PlayerBar::updateTitleTips()
{
    // Cut texts are read whole in the tool tip.
    m_title->setToolTip(m_title->isTruncated() ? plainToolTip(m_title->text()) : QString());
    const QString help = playerText(m_library, L10nKey::viewArtist);
    // The artist's tool tip always carries the help text, with the whole name under it only when
    // the shown name is cut.
    m_artist->setToolTip(m_artist->isTruncated() ? plainToolTip(help + u'\n' + m_artist->text()) : help);
}

void PlayerBar::updatePlayState()
{
    const bool playing = m_library.isPlaying();
    m_play->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_play->setToolTip(playerText(m_library, playing ? L10nKey::pause : L10nKey::play));
    m_strip->setPlaying(playing);
}

void PlayerBar::updateShuffle()
{
    const bool on = m_library.isShuffleEnabled();
    m_shuffle->setActive(on);
    m_shuffle->setToolTip(playerText(m_library, on ? L10nKey::shuffleOn : L10nKey::shuffleOff));
}

void PlayerBar::updateRepeat()
{
    const PlaybackRepeatMode mode = m_library.repeatMode();
    m_repeat->setSymbol(mode == PlaybackRepeatMode::one ? QStringLiteral("repeat.1") : QStringLiteral("repeat"));
    m_repeat->setActive(mode != PlaybackRepeatMode::off);
    // The key is computed as repeatOff plus the mode's value, so the keys after repeatOff must
    // follow the order of PlaybackRepeatMode's enumerators.
    m_repeat->setToolTip(playerText(m_library, L10nKey(int(L10nKey::repeatOff) + int(mode))));
}

void PlayerBar::updateProgress()
{
    m_progress->setFraction(m_library.progress());
}

void PlayerBar::updateTimes()
{
    m_elapsed->setText(m_library.elapsedTime());
    const QString duration = m_library.durationDisplay();
    // The duration is set only when its text differs, and then the geometry is renewed since a
    // longer text can widen the button and move the slider; unchanged ticks cause no layout pass.
    if (duration != m_duration->text()) {
        m_duration->setText(duration);
        m_duration->updateGeometry();
    }
}

void PlayerBar::updateVolume()
{
    m_volume->setFraction(m_library.volume());
}

void PlayerBar::updateEqualizerButton()
{
    const QColor unlit = AppTheme::secondaryText();
    // While the equalizer is on, the button shows the lit accent derived from its unlit colour.
    m_equalizer->setColor(m_library.eqEnabled() ? ThemeColor::litAccent(unlit) : ThemeColor(unlit));
}

void PlayerBar::updateTint()
{
    m_strip->setTint(m_library.spectrumTint());
}

void PlayerBar::updateTexts()
{
    updateTitleTips();
    m_loved->setToolTip(playerText(m_library, L10nKey::loved));
    m_previous->setToolTip(playerText(m_library, L10nKey::previousTrack));
    m_next->setToolTip(playerText(m_library, L10nKey::nextTrack));
    m_duration->setToolTip(playerText(m_library, L10nKey::toggleRemainingTime));
    m_equalizer->setToolTip(playerText(m_library, L10nKey::equalizer));
    m_mini->setToolTip(playerText(m_library, L10nKey::miniPlayer));
    m_fullScreen->setToolTip(playerText(m_library, L10nKey::fullScreenPlayer));
}

void PlayerBar::setEqualizerShown(bool shown)
{
    // Asking for the state already in effect does nothing, so a second popover is never stacked on
    // the first.
    if (shown == isEqualizerShown())
        return;
    if (!shown) {
        m_popover->close();
        return;
    }
    m_popover = new EQPopover(m_library, this);
    // The connection's context is the button, so it ends with the button; while it lives, the
    // button repaints once the popover is gone.
    connect(m_popover, &QObject::destroyed, m_equalizer, [this] { m_equalizer->update(); });
    m_popover->showAt(m_equalizer);
}

void PlayerBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    VisualEffectView::paint(painter, QRectF(rect()), VisualEffectView::Material::hudWindow);
    // The hud material is painted first and the window background at 86 % opacity over it.
    painter.fillRect(rect(), ThemeColor::windowBackground(kBackdropOpacity).value());
}

} // namespace quillmere
