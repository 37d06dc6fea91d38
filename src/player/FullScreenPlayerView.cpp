/*
 * A top-level window that shows the current track large: an aurora background painted across the
 * whole window, the disc stage, the title block with artist and album links and a signal-path
 * capsule, the progress row, the transport buttons, the volume row and a close button.
 * layoutColumn places everything by hand in one centred column, giving the stage the height left
 * over by the other blocks, up to the ring's full side. Each follow method reads one part of the
 * view model and refreshes its controls; the constructor connects them to the model's signals and
 * calls each once. Two repeating timers from the scheduler run only while the window is visible
 * and the track plays: the frame timer turns the disc and passes on pending spectrum bands, the
 * aurora timer turns the background. The close button, Esc and closing the window all leave
 * through setShowFullPlayer(false).
 */
#include "player/FullScreenPlayerView.h"

#include "library/LibraryViewModel.h"
#include "model/Localization.h"
#include "platform/Scheduler.h"
#include "player/DiscStage.h"
#include "player/PlayerSlider.h"
#include "theme/AppTheme.h"
#include "theme/CapsuleLabel.h"
#include "theme/FittedLabel.h"
#include "theme/LinkText.h"
#include "theme/Motion.h"
#include "theme/PaintBands.h"
#include "theme/SymbolButton.h"
#include "theme/SymbolView.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QShortcut>

#include <cmath>

namespace quillmere {

namespace {

using namespace std::chrono_literals;

// Resolution of the progress and volume sliders, in steps across 0...1.
constexpr int kSliderSteps = 1000;
// Shared by the elapsed label and the duration button, so the progress bar sits centred between
// two equal widths.
constexpr int kTimeWidth = 44;
constexpr int kProgressWidth = 460;
constexpr int kVolumeWidth = 150;
// Duration of the aurora's cross-fade from one ambient colour to the next.
constexpr auto kColorFade = 1600ms;

// A plain button showing a time in tabular digits, left-aligned in its frame.
class TimeButton : public QAbstractButton {
public:
    explicit TimeButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFixedWidth(kTimeWidth);
        setCursor(Qt::PointingHandCursor);
        // Clicked only: the window has no control that takes the keys, so
        // Space stays Play/Pause here as in every window.
        setFocusPolicy(Qt::NoFocus);
    }

    // Fixed width, and the height of one line of its font, rounded up to whole pixels.
    QSize sizeHint() const override { return QSize(kTimeWidth, int(std::ceil(TextFit::linesHeight(font(), 1)))); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Tabular digits keep the width steady as the time ticks; a text too long is cut in the
        // middle.
        const TextFit::Rules rules { .truncation = Qt::ElideMiddle, .tabularDigits = true };
        const TextFit::Fitted fitted = TextFit::fit(text(), font(), width(), rules);
        // Drawn dimmer while pressed, as the only feedback for a click.
        painter.setPen(isDown() ? AppTheme::tertiaryText() : AppTheme::secondaryText());
        TextFit::draw(painter, rect(), fitted, font(), Qt::AlignLeft | Qt::AlignVCenter);
    }
};

// A horizontal slider at a fixed width, so the rows keep their size hints whatever their contents.
PlayerSlider* makeSlider(int width, QWidget* parent)
{
    auto* slider = new PlayerSlider(Qt::Horizontal, kSliderSteps, parent);
    slider->setFixedWidth(width);
    return slider;
}

QHBoxLayout* rowLayout(QWidget* row, int spacing)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// The scheduler's clock and timers drive all animation; without a scheduler from the caller the
// view makes its own QtScheduler.
FullScreenPlayerView::FullScreenPlayerView(LibraryViewModel& library, QWidget* parent, Scheduler* scheduler)
    : QWidget(parent)
    , m_library(library)
    , m_ownScheduler(scheduler ? nullptr : std::make_unique<QtScheduler>())
    , m_scheduler(scheduler ? *scheduler : *m_ownScheduler)
    , m_auroraColor(new ColorFade(
          library.ambientColor(), kColorFade, [this] { auroraColorStep(); }, this))
{
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Quillmere"));
    // The aurora paints every pixel, so Qt need not clear the background before paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(600, 600);
    m_frameTimer = m_scheduler.makeTimer(TimerKind::repeating, [this] { frameTick(); });
    m_auroraTimer = m_scheduler.makeTimer(TimerKind::repeating, [this] { auroraTick(); });
    m_aurora.setColor(library.ambientColor());
    m_aurora.setRotation(AmbientAuroraBackground::rotation(seconds()));

    buildControls();

    // Four signals can change the track, its artwork or its signal path; all of them lead to
    // followTrack.
    connect(&library, &LibraryViewModel::playlistChanged, this, &FullScreenPlayerView::followTrack);
    connect(&library, &LibraryViewModel::albumsChanged, this, &FullScreenPlayerView::followTrack);
    connect(&library, &LibraryViewModel::selectedAlbumIDChanged, this, &FullScreenPlayerView::followTrack);
    connect(&library, &LibraryViewModel::signalPathChanged, this, &FullScreenPlayerView::followTrack);
    connect(&library, &LibraryViewModel::isPlayingChanged, this, &FullScreenPlayerView::followPlaying);
    connect(&library, &LibraryViewModel::progressChanged, this, &FullScreenPlayerView::followProgress);
    connect(&library, &LibraryViewModel::elapsedTimeChanged, this, &FullScreenPlayerView::followProgress);
    connect(&library, &LibraryViewModel::showRemainingTimeChanged, this, &FullScreenPlayerView::followProgress);
    connect(&library, &LibraryViewModel::volumeChanged, this, &FullScreenPlayerView::followVolume);
    connect(&library, &LibraryViewModel::isShuffleEnabledChanged, this, &FullScreenPlayerView::followModes);
    connect(&library, &LibraryViewModel::repeatModeChanged, this, &FullScreenPlayerView::followModes);
    connect(&library, &LibraryViewModel::languageSettingChanged, this, &FullScreenPlayerView::followTexts);
    // A new ambient colour starts a fade towards it and, below, also refreshes the accent.
    connect(&library, &LibraryViewModel::ambientColorChanged, this,
        [this] { m_auroraColor->setTarget(m_library.ambientColor()); });
    for (auto signal : { &LibraryViewModel::themeAccentModeChanged, &LibraryViewModel::customThemeAccentChanged,
             &LibraryViewModel::themeBackgroundStyleChanged, &LibraryViewModel::ambientColorChanged })
        connect(&library, signal, this, &FullScreenPlayerView::followAccent);
    // Without a spectrum model the ring is never given bands.
    if (SpectrumModel* spectrum = library.spectrum())
        connect(spectrum, &SpectrumModel::spectrumChanged, this, &FullScreenPlayerView::followSpectrum);

    // followTrack does nothing here while the window is hidden; showEvent reads the track again.
    followTrack();
    followPlaying();
    followProgress();
    followVolume();
    followModes();
    followTexts();
    followSpectrum();
    followAccent();
}

FullScreenPlayerView::~FullScreenPlayerView() = default;

void FullScreenPlayerView::buildControls()
{
    m_stage = new DiscStage(this);

    // The title, the links and the capsule are stacked in one block that layoutColumn places as a
    // unit.
    m_titleBlock = new QWidget(this);
    auto* titleLayout = new QVBoxLayout(m_titleBlock);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(6);
    m_title = new FittedLabel(QString(), ThemeFonts::font(30, FontWeight::bold), AppTheme::primaryText(), m_titleBlock);
    m_title->setRules({ .truncation = Qt::ElideMiddle });
    m_title->setAlignment(Qt::AlignCenter);
    titleLayout->addWidget(m_title);

    m_links = new QWidget(m_titleBlock);
    auto* links = rowLayout(m_links, 8);
    m_artistLink = new LinkText(
        QString(), ThemeFonts::font(16, FontWeight::semibold), AppTheme::secondaryText(),
        [this] {
            if (const auto track = m_library.currentTrack())
                m_library.jumpToArtist(track->artist);
        },
        m_links);
    // A cut name stays against the dash: what it gives up lies at its outer end.
    m_artistLink->setTextAlignment(Qt::AlignRight);
    m_dash = new FittedLabel(
        QStringLiteral("—"), ThemeFonts::font(15, FontWeight::medium), AppTheme::tertiaryText(), m_links);
    // Long names give way around the dash; the dash itself stays whole.
    m_dash->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_albumLink = new LinkText(
        QString(), ThemeFonts::font(15, FontWeight::medium), AppTheme::secondaryText(),
        [this] {
            if (const auto track = m_library.currentTrack())
                m_library.jumpToAlbum(*track);
        },
        m_links);
    // Equal stretches on both sides keep the artist, dash and album centred as a group.
    links->addStretch(1);
    links->addWidget(m_artistLink);
    links->addWidget(m_dash);
    links->addWidget(m_albumLink);
    links->addStretch(1);
    titleLayout->addWidget(m_links);

    m_capsule = new CapsuleLabel(QString(), QStringLiteral("waveform.path.ecg"), AppTheme::gold(), m_titleBlock);
    titleLayout->addWidget(m_capsule, 0, Qt::AlignHCenter);
    // Without a track the title stands at the top of its block.
    titleLayout->addStretch(1);

    m_progressRow = new QWidget(this);
    auto* progress = rowLayout(m_progressRow, 12);
    m_elapsed = new FittedLabel(
        QString(), ThemeFonts::font(12, FontWeight::semibold), AppTheme::secondaryText(), m_progressRow);
    m_elapsed->setRules({ .tabularDigits = true });
    m_elapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_elapsed->setFixedWidth(kTimeWidth);
    m_progress = makeSlider(kProgressWidth, m_progressRow);
    m_duration = new TimeButton(m_progressRow);
    m_duration->setFont(ThemeFonts::font(12, FontWeight::semibold));
    // Elapsed time, slider and total time, in that order.
    progress->addWidget(m_elapsed);
    progress->addWidget(m_progress);
    progress->addWidget(m_duration);
    // The thumb moves only what is shown; the release seeks once, to where it was let go.
    connect(m_progress, &PlayerSlider::edited, this, [this](double fraction) { m_library.scrub(fraction); });
    // The view model learns when a drag starts and ends; on release the time labels and the slider
    // are read again, so they show the position the view model settled on.
    connect(m_progress, &PlayerSlider::editingChanged, this, [this](bool editing) {
        m_library.setScrubbing(editing);
        if (!editing)
            followProgress();
    });
    // Each click flips the duration button between total and remaining time.
    connect(m_duration, &QAbstractButton::clicked, this,
        [this] { m_library.setShowRemainingTime(!m_library.showRemainingTime()); });

    m_transportRow = new QWidget(this);
    auto* transport = rowLayout(m_transportRow, kSpacing);
    m_shuffle = new SymbolButton(QStringLiteral("shuffle"), 15, AppTheme::secondaryText(), m_transportRow);
    m_previous = new SymbolButton(QStringLiteral("backward.fill"), 20, AppTheme::primaryText(), m_transportRow);
    m_play = new SymbolButton(QStringLiteral("play.fill"), 26, ThemeColor::onAccentFill(0.78), m_transportRow);
    m_play->setFrameSide(62);
    m_play->setCircle(ThemeColor::accent());
    m_next = new SymbolButton(QStringLiteral("forward.fill"), 20, AppTheme::primaryText(), m_transportRow);
    m_repeat = new SymbolButton(QStringLiteral("repeat"), 15, AppTheme::secondaryText(), m_transportRow);
    // None of the transport buttons takes focus, for the same reason as the time button.
    for (SymbolButton* button : { m_shuffle, m_previous, m_play, m_next, m_repeat }) {
        button->setFocusPolicy(Qt::NoFocus);
        transport->addWidget(button, 0, Qt::AlignVCenter);
    }
    connect(m_shuffle, &QAbstractButton::clicked, this, [this] { m_library.toggleShuffle(); });
    connect(m_previous, &QAbstractButton::clicked, this, [this] { m_library.playPrevious(); });
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_library.togglePlayback(); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { m_library.playNext(true); });
    connect(m_repeat, &QAbstractButton::clicked, this, [this] { m_library.advanceRepeatMode(); });

    m_volumeRow = new QWidget(this);
    auto* volume = rowLayout(m_volumeRow, 9);
    volume->addWidget(new SymbolView(QStringLiteral("speaker.fill"), 10, AppTheme::tertiaryText(), m_volumeRow));
    m_volume = makeSlider(kVolumeWidth, m_volumeRow);
    volume->addWidget(m_volume);
    volume->addWidget(new SymbolView(QStringLiteral("speaker.wave.3.fill"), 10, AppTheme::tertiaryText(), m_volumeRow));
    connect(m_volume, &PlayerSlider::edited, this, [this](double fraction) { m_library.setVolume(fraction); });

    // A translucent white disc behind the cross at the top-right corner.
    m_close = new SymbolButton(QStringLiteral("xmark"), 13, AppTheme::secondaryText(), this);
    m_close->setFrameSide(30);
    m_close->setCircle(QColor(255, 255, 255, 20));
    m_close->setFocusPolicy(Qt::NoFocus);
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_library.setShowFullPlayer(false); });
    // Escape leaves at once, not after the moment a button's shortcut shows it pressed.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { m_library.setShowFullPlayer(false); });
}

FullScreenPlayerView::Column FullScreenPlayerView::column(int height, int blocksHeight)
{
    // Six gaps between the two spacers, the stage and the four blocks.
    const int fixed = blocksHeight + 6 * kSpacing + kTopSpacerMinimum + kBottomSpacerMinimum;
    // Example of the sharing: while the height leaves room for part of the ring, stageSide is
    // height - fixed, and spare then equals the two spacer minimums exactly, so both spacers sit
    // at their minimum.
    Column result;
    // Clamped to 0...470: the stage never grows past the ring's full side and never gets a
    // negative side.
    result.stageSide = std::clamp(height - fixed, 0, DiscStage::kRingSide);
    const int spare = height - (blocksHeight + 6 * kSpacing + result.stageSide);
    // The bottom spacer takes the larger half of an odd spare: a spare of 101 gives a bottom of 51
    // and a top of 50, each raised to its minimum.
    const int bottom = std::max(kBottomSpacerMinimum, spare - spare / 2);
    result.top = std::max(kTopSpacerMinimum, spare - bottom);
    return result;
}

void FullScreenPlayerView::layoutColumn()
{
    const int width = this->width();
    // The title block is at most kTitleBlockMaxWidth wide, at least a spacing in from each side,
    // and never negative.
    const int titleWidth = std::min(kTitleBlockMaxWidth, std::max(0, width - 2 * kSpacing));
    // The title block is measured with all its lines, shown or not, so the
    // disc keeps its size whether a track is there or not.
    const auto* titleLayout = static_cast<QVBoxLayout*>(m_titleBlock->layout());
    int titleHeight = 0;
    int lines = 0;
    for (QWidget* line : { static_cast<QWidget*>(m_title), m_links, static_cast<QWidget*>(m_capsule) }) {
        titleHeight += line->sizeHint().height();
        ++lines;
    }
    // Spacing counts only between lines: three lines have two gaps.
    titleHeight += (lines - 1) * titleLayout->spacing();
    QWidget* rows[] = { m_progressRow, m_transportRow, m_volumeRow };
    int blocks = titleHeight;
    for (QWidget* row : rows)
        blocks += row->sizeHint().height();
    // The stage side and the top spacer come from the window's height minus all the blocks'
    // heights.
    const Column column = FullScreenPlayerView::column(height(), blocks);

    m_stage->setSide(column.stageSide);
    int y = column.top;
    // Each piece is centred horizontally and laid below the previous one with kSpacing between
    // them.
    m_stage->move((width - column.stageSide) / 2, y);
    y += column.stageSide + kSpacing;
    m_titleBlock->setGeometry((width - titleWidth) / 2, y, titleWidth, titleHeight);
    y += titleHeight + kSpacing;
    for (QWidget* row : rows) {
        const QSize hint = row->sizeHint();
        // Each row keeps its size hint, centred; only the stage's size depends on the window.
        row->setGeometry((width - hint.width()) / 2, y, hint.width(), hint.height());
        y += hint.height() + kSpacing;
    }
    const QSize close = m_close->sizeHint();
    // The close button sits 18 pixels in from the top and right edges, outside the column.
    m_close->setGeometry(width - 18 - close.width(), 18, close.width(), close.height());
}

void FullScreenPlayerView::followTrack()
{
    // Hidden, nothing is drawn: showing the window reads the entry afresh.
    if (!isVisible())
        return;
    const std::optional<QueueItem> track = m_library.currentTrack();
    // The stage's identity is the title, so a track with the same title keeps its disc and only
    // the label changes; no track gives an empty identity.
    m_stage->setDisc(track ? track->title : QString(), m_library.currentArtworkAlbum());
    m_title->setText(track ? track->title : L10n::text(L10nKey::notPlaying, m_library.resolvedLanguage()));
    m_links->setVisible(bool(track));
    if (track) {
        m_artistLink->setText(track->artist);
        m_albumLink->setText(track->album);
    }
    const std::optional<QString> path = m_library.signalPathDescription();
    // The view model's signal-path text comes first, then the track's quality; an empty result
    // hides the capsule.
    const QString signal = path ? *path : (track ? track->quality : QString());
    m_capsule->setText(signal);
    m_capsule->setVisible(!signal.isEmpty());
    followProgress();
    // The texts just set can change the rows' size hints, which layoutColumn uses to place the
    // column.
    layoutColumn();
}

void FullScreenPlayerView::followPlaying()
{
    const bool playing = m_library.isPlaying();
    m_stage->setPlaying(playing);
    m_play->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_play->setToolTip(L10n::text(playing ? L10nKey::pause : L10nKey::play, m_library.resolvedLanguage()));
    // The signal path names the loaded file, which a start or a stop changes.
    followTrack();
    // Starting or stopping playback starts or stops the timers.
    updateTimers();
}

void FullScreenPlayerView::followProgress()
{
    m_elapsed->setText(m_library.elapsedTime());
    m_duration->setText(m_library.durationDisplay());
    m_duration->update();
    m_progress->setFraction(m_library.progress()); // left alone while the user holds it
}

void FullScreenPlayerView::followVolume()
{
    m_volume->setFraction(m_library.volume());
}

void FullScreenPlayerView::followModes()
{
    const ResolvedLanguage language = m_library.resolvedLanguage();
    const bool shuffle = m_library.isShuffleEnabled();
    const QColor unlit = AppTheme::secondaryText();
    // Shuffle is drawn in the accent when on, in the secondary text colour when off.
    m_shuffle->setColor(shuffle ? ThemeColor::litAccent(unlit) : ThemeColor(unlit));
    m_shuffle->setToolTip(L10n::text(shuffle ? L10nKey::shuffleOn : L10nKey::shuffleOff, language));
    const PlaybackRepeatMode repeat = m_library.repeatMode();
    // Repeat-one shows its own symbol; any repeat mode other than off lights the button.
    m_repeat->setSymbol(repeat == PlaybackRepeatMode::one ? QStringLiteral("repeat.1") : QStringLiteral("repeat"));
    m_repeat->setColor(repeat == PlaybackRepeatMode::off ? ThemeColor(unlit) : ThemeColor::litAccent(unlit));
    const L10nKey repeatKey = repeat == PlaybackRepeatMode::one ? L10nKey::repeatOne
        : repeat == PlaybackRepeatMode::all                     ? L10nKey::repeatAll
                                                                : L10nKey::repeatOff;
    m_repeat->setToolTip(L10n::text(repeatKey, language));
}

void FullScreenPlayerView::followTexts()
{
    const ResolvedLanguage language = m_library.resolvedLanguage();
    m_artistLink->setToolTip(L10n::text(L10nKey::viewArtist, language));
    m_albumLink->setToolTip(L10n::text(L10nKey::viewAlbum, language));
    m_duration->setToolTip(L10n::text(L10nKey::toggleRemainingTime, language));
    m_previous->setToolTip(L10n::text(L10nKey::previousTrack, language));
    m_next->setToolTip(L10n::text(L10nKey::nextTrack, language));
    // The mode and play tooltips are localised, so both are read again in the new language.
    followModes();
    followPlaying();
}

void FullScreenPlayerView::followSpectrum()
{
    const SpectrumModel* spectrum = m_library.spectrum();
    if (!spectrum)
        return;
    // While frames run, bands are only marked pending and reach the stage in frameTick.
    if (m_frameTimer->isActive()) {
        // Drawn with the next frame, so the stage repaints at most 30 times a second.
        m_ringPending = true;
        return;
    }
    // Stopped or hidden, no frame will come, so the bands go to the stage at once.
    m_stage->setBands(spectrum->bands());
}

void FullScreenPlayerView::followAccent()
{
    // The sliders' filled part and the accent-coloured buttons follow the theme's accent.
    for (PlayerSlider* slider : { m_progress, m_volume }) {
        QPalette palette = slider->palette();
        palette.setColor(QPalette::Highlight, AppTheme::shownAccent());
        slider->setPalette(palette);
    }
    // The accent can also follow the ambient colour, so the whole window is repainted.
    update();
}

bool FullScreenPlayerView::isAnimating() const
{
    return m_frameTimer->isActive() || m_auroraTimer->isActive();
}

void FullScreenPlayerView::finishTransitions()
{
    // Jumps the aurora's colour fade and the disc's cross-fade to their end states.
    m_auroraColor->finish();
    m_stage->finishFade();
}

double FullScreenPlayerView::seconds() const
{
    // Scheduler time in seconds, the input to the aurora's rotation, so the background follows the
    // scheduler's clock.
    return std::chrono::duration<double>(m_scheduler.now()).count();
}

void FullScreenPlayerView::updateTimers()
{
    const bool run = m_library.isPlaying() && isVisible();
    // The timers are started only when the frame timer is not already running, so repeated calls
    // while playing do not restart them.
    if (run && !m_frameTimer->isActive()) {
        // The timeline's first date: recorded by nothing, it only starts the clock.
        m_frameTimer->start(kFrameInterval);
        m_auroraTimer->start(kAuroraInterval);
        // Sets the aurora's rotation at once, without waiting for the first aurora interval.
        auroraTick();
    } else if (!run) {
        // Paused, or hidden: both timers stop, and the disc keeps its angle.
        m_frameTimer->stop();
        m_auroraTimer->stop();
    }
}

void FullScreenPlayerView::frameTick()
{
    // The rotation advances by the scheduler's time, given whether the track still plays.
    m_rotation.tick(m_scheduler.now(), m_library.isPlaying());
    m_stage->setAngle(m_rotation.angle());
    // At most one pending spectrum update reaches the stage per frame.
    if (m_ringPending) {
        m_ringPending = false;
        if (const SpectrumModel* spectrum = m_library.spectrum())
            m_stage->setBands(spectrum->bands());
    }
}

void FullScreenPlayerView::auroraTick()
{
    m_aurora.setRotation(AmbientAuroraBackground::rotation(seconds()));
    update();
}

void FullScreenPlayerView::auroraColorStep()
{
    // Each step of the colour fade recolours the aurora and repaints the window.
    m_aurora.setColor(m_auroraColor->current());
    update();
}

void FullScreenPlayerView::paintEvent(QPaintEvent* event)
{
    // The aurora is opaque and covers the whole window.
    QPainter painter(this);
    // Painted in bands over only the damaged region; the aurora covers every pixel of it.
    paintInBands(painter, event->region(), [&] { m_aurora.paint(painter, rect()); });
}

void FullScreenPlayerView::resizeEvent(QResizeEvent*)
{
    // A new size changes both the stage's side and the blocks' positions.
    layoutColumn();
    // The window is kept from one showing to the next, and so is its backing
    // store, at the full-screen size. Shown again, it is first marked for a
    // paint at the size it is shown at (its smallest) before the window manager
    // makes it full screen; the window system repaints a grown window whole only
    // when the size is new to the store, so the rest would keep the picture of
    // the last showing. The aurora fills the window: every size is painted whole.
    update();
}

void FullScreenPlayerView::showEvent(QShowEvent*)
{
    // Each showing is a fresh player: the disc starts again from angle 0.
    m_rotation.reset();
    m_stage->setAngle(0);
    m_aurora.setRotation(AmbientAuroraBackground::rotation(seconds()));
    // The ambient colour is taken at once on showing, without a fade.
    m_auroraColor->setTarget(m_library.ambientColor());
    m_auroraColor->finish();
    // Track updates are skipped while the window is hidden, so the disc and the texts are read
    // again before the first paint.
    followTrack();
    // Any disc change from followTrack is shown complete, without the cross-fade.
    m_stage->finishFade();
    // Now visible: the timers run if the track is playing.
    updateTimers();
}

void FullScreenPlayerView::hideEvent(QHideEvent*)
{
    // isVisible is already false here, so updateTimers stops both timers.
    updateTimers();
}

void FullScreenPlayerView::closeEvent(QCloseEvent* event)
{
    // Closed by the window manager: leave as the close button does.
    event->accept();
    m_library.setShowFullPlayer(false);
}

} // namespace quillmere
