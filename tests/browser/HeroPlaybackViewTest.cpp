// The now-playing card: what it shows for each state of the queue, the
// albums and the playing flag, in both languages; its button and links, long
// names around the dash and in the links' tool tips; and that the position
// tick neither refreshes it nor decodes its cover again.

#include "BrowserTestSupport.h"

#include "browser/HeroPlaybackView.h"
#include "browser/MetricPill.h"
#include "theme/BorderedButton.h"
#include "theme/CapsuleLabel.h"
#include "theme/CoverCache.h"
#include "theme/LinkText.h"

#include <QTest>

namespace quillmere::test {
namespace {

// Builds a HeroPlaybackView on the launched view model at 780 by 200 and feeds it states only
// through the model: albums, a two-entry queue from queueKindOfBlue, the playing flag, the
// language and the position. Each check settles the event loop first so deferred refreshes have
// landed, then reads the card's accessors (capsule, title, links, button, visible pills) or
// renders it. queueKindOfBlue writes empty files into a temporary folder owned by the fixture,
// which lives as long as the test. shareNames is checked on its own as a static function of the
// room and two widths.
class HeroPlaybackViewTest : public ViewModelFixture {
protected:
    void SetUp() override
    {
        launch();
        m_hero = std::make_unique<HeroPlaybackView>(viewModel());
        m_hero->resize(780, 200);
        m_hero->show();
        settle();
    }

    HeroPlaybackView& hero() { return *m_hero; }

    // A queue of two entries of the Kind of Blue album, the first flagged when `flagged`.
    void queueKindOfBlue(bool flagged)
    {
        // The same empty files are written again on each call, so calling it once per case just
        // recreates them under m_files.
        const QList<Track> files = playableLibrary(m_files.path());
        // Only the first entry gets the flag argument; the second is always unflagged, and the
        // cases expect the first entry's title on the card.
        viewModel().setPlaylist({ queueEntry(pathOf(files.at(0)), QStringLiteral("So What"),
                                      QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis"), flagged),
            queueEntry(pathOf(files.at(1)), QStringLiteral("Freddie Freeloader"), QStringLiteral("Kind of Blue"),
                QStringLiteral("Miles Davis")) });
    }

    static QStringList pillTexts(const HeroPlaybackView& view)
    {
        QStringList texts;
        // Label and value joined by '=' give one comparable string per shown pill, e.g. Year=1959;
        // an empty list means no figures are shown.
        for (const MetricPill* pill : view.visiblePills())
            texts.append(pill->label() + QLatin1Char('=') + pill->value());
        return texts;
    }

private:
    QTemporaryDir m_files;
    std::unique_ptr<HeroPlaybackView> m_hero;
};

TEST_F(HeroPlaybackViewTest, ShowsEachStateOfTrackAlbumAndPlayingInBothLanguages)
{
    // A two-colour PNG cover gives the card artwork to show in the cases that carry the album.
    const Album kindOfBlue = fixtureAlbum(QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis"), 1959,
        QStringLiteral("FLAC"), coverBytes(QColor(20, 60, 140), QColor(200, 200, 220)));
    struct Case {
        const char* name;
        bool track, album, playing;
        AppLanguage language;
        // An empty link string means that link must be hidden.
        QString capsule, icon, title, artistLink, albumLink, button, buttonSymbol;
        // Pills come from the album: fixtureAlbum's default 2742 seconds rounds to 46 minutes
        // while its duration text reads 45:42, so Total Time=46 min shows the seconds are used.
        QStringList pills;
    } const cases[] = {
        { "playing", true, true, true, AppLanguage::english, QStringLiteral("NOW PLAYING"), QStringLiteral("play.fill"),
            QStringLiteral("So What"), QStringLiteral("Miles Davis"), QStringLiteral("Kind of Blue"),
            QStringLiteral("Pause"), QStringLiteral("pause.fill"),
            { QStringLiteral("Year=1959"), QStringLiteral("Tracks=5"), QStringLiteral("Total Time=46 min") } },
        { "paused", true, true, false, AppLanguage::english, QStringLiteral("NOT PLAYING"),
            QStringLiteral("pause.fill"), QStringLiteral("So What"), QStringLiteral("Miles Davis"),
            QStringLiteral("Kind of Blue"), QStringLiteral("Play"), QStringLiteral("play.fill"),
            { QStringLiteral("Year=1959"), QStringLiteral("Tracks=5"), QStringLiteral("Total Time=46 min") } },
        { "track without albums", true, false, false, AppLanguage::english, QStringLiteral("NOT PLAYING"),
            QStringLiteral("pause.fill"), QStringLiteral("So What"), QStringLiteral("Miles Davis"),
            QStringLiteral("Kind of Blue"), QStringLiteral("Play"), QStringLiteral("play.fill"), {} },
        { "album only", false, true, false, AppLanguage::english, QStringLiteral("NOT PLAYING"),
            QStringLiteral("pause.fill"), QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis"), {},
            QStringLiteral("Play"), QStringLiteral("play.fill"),
            { QStringLiteral("Year=1959"), QStringLiteral("Tracks=5"), QStringLiteral("Total Time=46 min") } },
        { "nothing", false, false, false, AppLanguage::english, QStringLiteral("NOT PLAYING"),
            QStringLiteral("pause.fill"), QStringLiteral("Not Playing"), {}, {}, QStringLiteral("Play"),
            QStringLiteral("play.fill"), {} },
        { "playing, Chinese", true, true, true, AppLanguage::simplifiedChinese, QStringLiteral("正在播放"),
            QStringLiteral("play.fill"), QStringLiteral("So What"), QStringLiteral("Miles Davis"),
            QStringLiteral("Kind of Blue"), QStringLiteral("暂停"), QStringLiteral("pause.fill"),
            { QStringLiteral("年份=1959"), QStringLiteral("歌曲=5"), QStringLiteral("总时长=46 分钟") } },
        { "nothing, Chinese", false, false, false, AppLanguage::simplifiedChinese, QStringLiteral("未在播放"),
            QStringLiteral("pause.fill"), QStringLiteral("未在播放"), {}, {}, QStringLiteral("播放"),
            QStringLiteral("play.fill"), {} },
    };
    // One card serves every case, so each case sets the language, albums, queue and playing flag
    // afresh before a single settle, leaving nothing from the previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewModel().setLanguageSetting(c.language);
        viewModel().setAlbums(c.album ? QList<Album> { kindOfBlue } : QList<Album> {});
        // Without a track the queue is emptied; the album-only case then expects the album's title
        // as the card's title, and the nothing case the not-playing text.
        if (c.track)
            queueKindOfBlue(true);
        else
            viewModel().setPlaylist({});
        viewModel().setPlaying(c.playing);
        settle();

        EXPECT_EQ(hero().capsule()->text(), c.capsule);
        EXPECT_EQ(hero().capsule()->icon(), c.icon);
        EXPECT_EQ(hero().titleText(), c.title);
        EXPECT_EQ(hero().isShowingArtwork(), c.album);
        // isVisibleTo the card asks only whether the link is shown within the card, not whether
        // the card's window is on screen.
        EXPECT_EQ(hero().artistLink()->isVisibleTo(&hero()), !c.artistLink.isEmpty());
        if (!c.artistLink.isEmpty()) {
            EXPECT_EQ(hero().artistLink()->text(), c.artistLink);
        }
        EXPECT_EQ(hero().albumLink()->isVisibleTo(&hero()), !c.albumLink.isEmpty());
        if (!c.albumLink.isEmpty()) {
            EXPECT_EQ(hero().albumLink()->text(), c.albumLink);
        }
        EXPECT_EQ(hero().playButton()->text(), c.button);
        EXPECT_EQ(hero().playButton()->symbol(), c.buttonSymbol);
        EXPECT_EQ(pillTexts(hero()), c.pills);
        // The file name is the case name up to its first comma, spaces turned to dashes, plus the
        // language: "playing, Chinese" gives hero-playing-zh and "track without albums" gives
        // hero-track-without-albums-en.
        keepBrowserImage(renderView(hero()),
            QStringLiteral("hero-%1-%2")
                .arg(QString::fromLatin1(c.name)
                         .section(QLatin1Char(','), 0, 0)
                         .replace(QLatin1Char(' '), QLatin1Char('-')),
                    languageName(c.language)));
    }
}

// A long artist beside a long album at the card's widths: the names give way,
// the dash between them stays whole with even room on both sides, and a name
// the row cuts is read whole in its link's tool tip, below what a click does.
TEST_F(HeroPlaybackViewTest, LongNamesGiveWayAroundAnEvenlySpacedDashAndReadWholeInTheirToolTips)
{
    // Both names are far wider than any tested width can hold, so at every width each link must be
    // cut.
    const QString artist = QStringLiteral("The Orchestra and Chorus of a Very Long Named Festival Ensemble");
    const QString album = QStringLiteral("Complete Recordings of the Late Symphonies and Concertos, Volume Two");
    viewModel().setPlaylist(
        { queueEntry(QStringLiteral("/music/long.flac"), QStringLiteral("Adagio"), album, artist, true) });
    // The two links share this parent row; the dash between them is measured within it.
    QWidget& row = *hero().artistLink()->parentWidget();
    // The tool tip is asked at the centre of the link itself, so it is that link's tip.
    const auto tipOf = [](LinkText* link) { return toolTipAt(*link, link->rect().center()); };
    // Three card widths, each in both languages, since the language changes the link tips and can
    // change the row's spacing.
    for (const int width : { 780, 560, 420 }) {
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
            SCOPED_TRACE(testing::Message() << width << " px, " << languageName(language).toStdString());
            viewModel().setLanguageSetting(language);
            hero().resize(width, hero().height());
            settle();
            for (LinkText* link : { hero().artistLink(), hero().albumLink() })
                ASSERT_LT(link->width(), link->sizeHint().width()) << "the names gave way";
            EXPECT_TRUE(labelShowsWhole(hero(), QStringLiteral("—")));
            // before and after are the pixels on each side of the dash; a negative before is
            // stopped first, then the two may differ by at most 2 px.
            const auto [before, after] = gapsAroundLabel(row, QStringLiteral("—"));
            ASSERT_GE(before, 0);
            EXPECT_LE(std::abs(before - after), 2) << before << " px before the dash, " << after << " after";

            const QString suffix = languageName(language);
            // Only two languages are tested, so a conditional maps the setting to the
            // ResolvedLanguage that L10n::text takes.
            const ResolvedLanguage shown
                = language == AppLanguage::english ? ResolvedLanguage::english : ResolvedLanguage::simplifiedChinese;
            const QString artistTip = tipOf(hero().artistLink());
            // A cut name's tip carries both the localized action text and the whole name.
            EXPECT_TRUE(artistTip.contains(L10n::text(L10nKey::viewArtist, shown))) << artistTip.toStdString();
            EXPECT_TRUE(artistTip.contains(artist)) << artistTip.toStdString();
            keepToolTipImage(QStringLiteral("hero-long-artist-tip-%1-%2").arg(width).arg(suffix));
            const QString albumTip = tipOf(hero().albumLink());
            EXPECT_TRUE(albumTip.contains(L10n::text(L10nKey::viewAlbum, shown))) << albumTip.toStdString();
            EXPECT_TRUE(albumTip.contains(album)) << albumTip.toStdString();
            keepToolTipImage(QStringLiteral("hero-long-album-tip-%1-%2").arg(width).arg(suffix));
            keepBrowserImage(renderView(hero()), QStringLiteral("hero-long-names-%1-%2").arg(width).arg(suffix));
        }
    }
    // Hides the last tip so it does not linger into the check of names that fit.
    QToolTip::hideText();

    // Names that fit: the tool tips say what a click does, and no more.
    viewModel().setLanguageSetting(AppLanguage::english);
    // Replaces the long-named entry with the pair from queueKindOfBlue, whose names fit at 780 px.
    queueKindOfBlue(true);
    hero().resize(780, hero().height());
    settle();
    // With nothing cut the tip is exactly the action text, with no name added.
    EXPECT_EQ(tipOf(hero().artistLink()), QStringLiteral("Go to artist"));
    EXPECT_EQ(tipOf(hero().albumLink()), QStringLiteral("Go to album"));
    QToolTip::hideText();
}

// Two names sharing a row: whole where both fit, else each keeps its half of
// the room or what it needs where that is less, and the other takes the rest.
TEST_F(HeroPlaybackViewTest, TheNamesShareTheirRowFairly)
{
    using Widths = HeroPlaybackView::NameWidths;
    // Worked cases: room 200 with artist 400 and album 60 gives album its 60 (less than half, 100)
    // and artist the rest, 140; an album of 110 is over half, so both get 100; room 201 splits 100
    // and 101, the odd pixel going to the album; 120 plus 140 equal to a room of 260 still fits
    // whole.
    const struct {
        const char* name;
        int room, artist, album;
        Widths expected;
    } cases[] = {
        { "both fit", 300, 120, 140, { 120, 140 } },
        { "both fit exactly", 260, 120, 140, { 120, 140 } },
        { "a short album beside a long artist", 200, 400, 60, { 140, 60 } },
        { "a short artist beside a long album", 200, 60, 400, { 60, 140 } },
        { "a long artist beside an album just over half", 200, 400, 110, { 100, 100 } },
        { "both long", 200, 400, 300, { 100, 100 } },
        { "both long, an odd room", 201, 400, 300, { 100, 101 } },
        { "no room", 0, 400, 300, { 0, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Called without any widget: the split depends only on the three numbers.
        const Widths widths = HeroPlaybackView::shareNames(c.room, c.artist, c.album);
        EXPECT_EQ(widths.artist, c.expected.artist);
        EXPECT_EQ(widths.album, c.expected.album);
    }
}

// The total time is written from the album's seconds in the language in force,
// not taken from the album's duration text, which keeps the language of its making.
TEST_F(HeroPlaybackViewTest, FiguresFollowTheAlbumsYearAndTotalSecondsNotItsDurationText)
{
    struct Case {
        const char* name;
        qint64 year;
        double totalSeconds;
        QStringList pills;
    } const cases[] = {
        { "year and time", 2019, 600,
            { QStringLiteral("Year=2019"), QStringLiteral("Tracks=5"), QStringLiteral("Total Time=10 min") } },
        { "no year", 0, 600, { QStringLiteral("Tracks=5"), QStringLiteral("Total Time=10 min") } },
        { "no seconds, a duration text all the same", 2019, 0,
            { QStringLiteral("Year=2019"), QStringLiteral("Tracks=5") } },
        { "neither", 0, 0, { QStringLiteral("Tracks=5") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the album list with one album and no queue, which the card shows;
        // fixtureAlbum keeps its duration text 45:42 in every case, so only totalSeconds decides
        // Total Time: 600 s reads 10 min and 0 drops the pill, as year 0 drops Year, while
        // Tracks=5 stays throughout.
        viewModel().setAlbums({ fixtureAlbum(QStringLiteral("Album"), QStringLiteral("Artist"), c.year,
            QStringLiteral("FLAC"), {}, 5, c.totalSeconds) });
        settle();
        EXPECT_EQ(pillTexts(hero()), c.pills);
    }
}

TEST_F(HeroPlaybackViewTest, ButtonTogglesPlaybackAndLinksJumpToTheArtistAndTheAlbum)
{
    const Album kindOfBlue = fixtureAlbum(QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis"));
    // A second album is present so that the album link has to pick the one the queue plays.
    viewModel().setAlbums({ kindOfBlue, fixtureAlbum(QStringLiteral("Blue Train"), QStringLiteral("John Coltrane")) });
    // The entries are flagged but playing stays off, so the first click starts playback.
    queueKindOfBlue(true);
    settle();

    // Paused with a flagged entry: the button resumes it.
    QTest::mouseClick(hero().playButton(), Qt::LeftButton);
    // The click changes the model at once; the button's text updates only after settling, hence
    // the settle before it is read.
    EXPECT_TRUE(viewModel().isPlaying());
    settle();
    EXPECT_EQ(hero().playButton()->text(), QStringLiteral("Pause"));
    // A second click pauses again.
    QTest::mouseClick(hero().playButton(), Qt::LeftButton);
    EXPECT_FALSE(viewModel().isPlaying());

    // The artist link switches the browse mode to artists and focuses the queued entry's artist.
    QTest::mouseClick(hero().artistLink(), Qt::LeftButton);
    EXPECT_EQ(viewModel().mode(), LibraryMode::artists);
    EXPECT_EQ(viewModel().focusedArtist(), QStringLiteral("Miles Davis"));

    // The album link switches to albums and selects the queued album by its ID, not merely by
    // mode.
    QTest::mouseClick(hero().albumLink(), Qt::LeftButton);
    EXPECT_EQ(viewModel().mode(), LibraryMode::albums);
    EXPECT_EQ(viewModel().selectedAlbumID(), kindOfBlue.id());
}

TEST_F(HeroPlaybackViewTest, WithOnlyAnAlbumTheArtistLinkGoesToTheAlbumsArtist)
{
    // No queue at all: the card shows the album, so the artist link's name comes from it.
    viewModel().setAlbums({ fixtureAlbum(QStringLiteral("Blue Train"), QStringLiteral("John Coltrane")) });
    settle();
    // Asserted first so the click below lands on a shown link.
    ASSERT_TRUE(hero().artistLink()->isVisibleTo(&hero()));
    QTest::mouseClick(hero().artistLink(), Qt::LeftButton);
    EXPECT_EQ(viewModel().focusedArtist(), QStringLiteral("John Coltrane"));
}

TEST_F(HeroPlaybackViewTest, PositionTicksNeitherRefreshNorDecodeTheCover)
{
    viewModel().setAlbums({ fixtureAlbum(QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis"), 1959,
        QStringLiteral("FLAC"), coverBytes(QColor(180, 40, 40), QColor(30, 30, 30))) });
    queueKindOfBlue(true);
    viewModel().setPlaying(true);
    settle();
    // One render before the baseline so any decode the first paint starts is already in the count.
    renderView(hero());
    const int decoded = CoverCache::shared().decodeCount();
    // The album the card shows now, compared after the ticks.
    const std::optional<Album> shown = hero().album();

    // Eight small position updates, each settled and rendered, the way a playing track's progress
    // ticks.
    for (int tick = 1; tick <= 8; ++tick) {
        viewModel().setProgress(tick / 100.0);
        viewModel().setElapsedTime(QStringLiteral("0:0%1").arg(tick));
        settle();
        renderView(hero());
    }
    // Equal counts mean no cover was decoded again during the ticks, and the shown album stayed
    // the same.
    EXPECT_EQ(CoverCache::shared().decodeCount(), decoded);
    EXPECT_EQ(hero().album(), shown);
}

} // namespace
} // namespace quillmere::test
