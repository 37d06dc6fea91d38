// The now-playing panel: the card's states, the status toast's looks, its
// two-line limit and its fading, and pictures of the panel empty and full in
// both languages.

#include "PlayerTestSupport.h"

#include "browser/UserInput.h"

#include "player/NowPlayingCard.h"
#include "player/NowPlayingPanel.h"
#include "player/QueueView.h"
#include "player/StatusToast.h"
#include "theme/AlbumArtwork.h"
#include "theme/ArtworkPlaceholder.h"
#include "theme/FittedLabel.h"
#include "theme/LinkText.h"
#include "theme/Motion.h"
#include "theme/TextFit.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace quillmere::test {
namespace {

// Each test gets a new panel over the fixture's view model. It is built after launch() and the
// dark style, so both are in place when the panel is first laid out.
class NowPlayingPanelTest : public ViewModelFixture {
protected:
    // Motion is switched off before anything is built, so fades and transitions jump to their end
    // and a settle() sees the final state. TearDown switches it back on for later tests.
    void SetUp() override
    {
        Motion::setEnabled(false);
        launch();
        applyDarkStyle();
        m_panel = std::make_unique<NowPlayingPanel>(viewModel());
        // The toast's line test assumes this 330 px width (330 minus twice the inset). The 720 px
        // height holds an empty queue but not sixty rows.
        m_panel->resize(330, 720);
        m_panel->show();
        settle();
    }
    void TearDown() override
    {
        // The panel is destroyed first, while the view model it was built on still exists.
        m_panel.reset();
        Motion::setEnabled(true);
    }

    NowPlayingPanel& panel() { return *m_panel; }
    NowPlayingCard& card() { return *m_panel->card(); }

    void picture(const QString& name)
    {
        // Settles before rendering, so the saved picture shows the state after the last change. It
        // is saved under a "panel-" prefix.
        settle();
        keepPlayerImage(renderView(panel()), QStringLiteral("panel-") + name);
    }

private:
    std::unique_ptr<NowPlayingPanel> m_panel;
};

TEST_F(NowPlayingPanelTest, EmptyQueueCardSaysNotPlayingWithoutLinks)
{
    // The expected titles come from L10n for the resolved language, not from literals, so they
    // follow the translations.
    for (AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        picture(QStringLiteral("empty-") + languageName(language));
        EXPECT_EQ(card().titleLabel()->text(), L10n::text(L10nKey::notPlaying, viewModel().resolvedLanguage()));
        EXPECT_EQ(panel().titleLabel()->text(), L10n::text(L10nKey::nowPlaying, viewModel().resolvedLanguage()));
    }
    EXPECT_FALSE(card().artistLink()->isVisible());
    EXPECT_FALSE(card().albumLink()->isVisible());
    EXPECT_TRUE(card().placeholder()->isVisible());

    // The selected album still lends its artwork.
    viewModel().setAlbums({ albumTile(QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis")) });
    // With no queue entry, the album the view model knows still lends its artwork, and the
    // placeholder gives way to it.
    EXPECT_TRUE(card().artwork()->isVisible());
    EXPECT_FALSE(card().placeholder()->isVisible());
}

TEST_F(NowPlayingPanelTest, CardShowsTheFirstEntryBeforeAnythingPlaysThenTheCurrentOne)
{
    QList<QueueItem> queue = fixtureQueue(12);
    // Entry 0 names an album the library lacks, while the library's only album is a different one.
    // The album link must still show the entry's own album name.
    queue[0].album = QStringLiteral("Kind of Blue");
    viewModel().setAlbums({ albumTile(QStringLiteral("Blue Train"), QStringLiteral("John Coltrane")) });
    viewModel().setPlaylist(queue);
    EXPECT_EQ(card().titleLabel()->text(), QStringLiteral("Song 0"));
    EXPECT_EQ(card().artistLink()->text(), QStringLiteral("Artist 0"));
    EXPECT_EQ(card().albumLink()->text(), QStringLiteral("Kind of Blue"));
    EXPECT_EQ(card().artistLink()->toolTip(), QStringLiteral("Go to artist"));
    EXPECT_EQ(card().albumLink()->toolTip(), QStringLiteral("Go to album"));

    // Marking entry 4 as playing moves the card off entry 0. The expected artist is whatever
    // fixtureQueue gave that entry.
    queue[4].isPlaying = true;
    // The title is long enough that the card must wrap it, and the pictures show that wrapping.
    queue[4].title = QStringLiteral("A Title Long Enough That The Card Has To Break It Over Two Lines And Then Some");
    viewModel().setPlaylist(queue);
    viewModel().setPlaying(true);
    EXPECT_EQ(card().titleLabel()->text(), queue[4].title);
    EXPECT_EQ(card().artistLink()->text(), QStringLiteral("Artist 1"));
    for (AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        picture(QStringLiteral("playing-") + languageName(language));
    }
}

// Names too long for the card lose their middle, and the ellipsis never keeps a space on one side only
// ("A Very …oing On"): it stands against the kept letters, at every width the panel takes, in both languages.
TEST_F(NowPlayingPanelTest, CutNamesKeepNoSpaceAgainstTheirEllipsis)
{
    QList<QueueItem> queue = fixtureQueue(5);
    const QString name = QStringLiteral("A Very Long Story That Keeps Going On");
    queue[0].isPlaying = true;
    queue[0].title = name;
    queue[0].artist = name;
    queue[0].album = name;
    viewModel().setPlaylist(queue);
    viewModel().setPlaying(true);
    // Counts the link texts that were actually cut. Without at least one cut the loop would check
    // nothing, so the final EXPECT_GT guards the test itself.
    int cuts = 0;
    for (AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        // Widths from 260 to 330 px in 5 px steps, which is 15 widths per language.
        for (int width = 260; width <= 330; width += 5) {
            panel().resize(width, 720);
            settle();
            for (LinkText* link : { card().artistLink(), card().albumLink() }) {
                // Fits the link's text as the link shows it: middle elision at its current width
                // with its link font. It must come out as a single line.
                const TextFit::Fitted shown
                    = TextFit::fit(link->text(), link->linkFont(), link->width(), { .truncation = Qt::ElideMiddle });
                ASSERT_EQ(shown.lines.size(), 1);
                const QString line = shown.lines.first();
                // U+2026 is the horizontal ellipsis. A line without it was not cut, so there is
                // nothing to check.
                const qsizetype at = line.indexOf(QChar(0x2026));
                if (at < 0)
                    continue;
                ++cuts;
                // A space is refused on either side of the ellipsis, as long as that side exists.
                // "A Very …oing On" fails on the space before it.
                EXPECT_FALSE(
                    (at > 0 && line.at(at - 1).isSpace()) || (at + 1 < line.size() && line.at(at + 1).isSpace()))
                    << width << " px: \"" << line.toStdString() << "\"";
            }
        }
        picture(QStringLiteral("cut-names-") + languageName(language));
    }
    EXPECT_GT(cuts, 0);
}

TEST_F(NowPlayingPanelTest, LongQueueShowsTheScrollBarAndMovesWithTheKeysOfAList)
{
    QScrollBar* bar = panel().scrollArea()->verticalScrollBar();
    // Checked before any queue is set, at the panel's 720 px height.
    EXPECT_FALSE(bar->isVisible()) << "an empty queue fits";
    viewModel().setPlaylist(fixtureQueue(60));
    settle();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(panel().scrollArea()->horizontalScrollBar()->isVisible());
    // The scroll range must exceed two pages, so the list keys can move the bar by a page or more
    // without reaching an end at once.
    ASSERT_GT(bar->maximum(), 2 * bar->pageStep());
    for (AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        picture(QStringLiteral("long-queue-") + languageName(language));
    }

    // A click on the panel's title gives the column the keys.
    panel().activateWindow();
    // The panel must be the active window before the click, or the key presses that follow would
    // not reach the column.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel()));
    QWidget* title = panel().titleLabel();
    QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
    expectListKeysMove(*bar);
    // The keys only move the view: none of them may start a row playing.
    EXPECT_FALSE(viewModel().isPlaying()) << "no key played a row";
}

TEST_F(NowPlayingPanelTest, ToastShowsTheStatusInItsStyleAndFadesWithIt)
{
    EXPECT_FALSE(panel().isToastShown());
    // The second argument marks an error. With false, the toast shows the info look.
    viewModel().showStatus(QStringLiteral("Imported 12 tracks"), false);
    settle();
    ASSERT_TRUE(panel().isToastShown());
    EXPECT_FALSE(panel().toast()->isError());
    EXPECT_EQ(panel().toast()->text(), QStringLiteral("Imported 12 tracks"));
    // 14 px above the bottom edge, centred.
    const QRect body = panel().toast()->bodyRect().translated(panel().toast()->pos());
    // The inset is measured from the panel's last pixel row (height − 1) to the body's bottom. The
    // body rect is moved by the toast's position into panel coordinates.
    EXPECT_EQ(panel().height() - 1 - body.bottom(), NowPlayingPanel::kToastInset);
    // Centred to within one pixel, which allows for rounding when a width is odd.
    EXPECT_LE(std::abs(body.center().x() - panel().width() / 2), 1);
    picture(QStringLiteral("toast-info-en"));

    // A second status replaces the first and switches the toast to the error look, without the
    // toast hiding in between.
    viewModel().showStatus(QStringLiteral("No supported audio files found"), true);
    settle();
    EXPECT_TRUE(panel().isToastShown());
    EXPECT_TRUE(panel().toast()->isError());
    EXPECT_EQ(panel().toast()->text(), QStringLiteral("No supported audio files found"));
    picture(QStringLiteral("toast-error-en"));

    // Advancing the test scheduler by the view model's clear delay empties the message. The toast
    // must hide with it.
    scheduler().advance(LibraryViewModel::kStatusClearDelay);
    settle();
    EXPECT_EQ(viewModel().lastImportMessage(), QString());
    EXPECT_FALSE(panel().isToastShown());
    EXPECT_FALSE(panel().toast()->isVisible());
}

TEST_F(NowPlayingPanelTest, LongMessagesKeepTwoLinesLosingTheirMiddle)
{
    // "middle words " repeated 30 times sits between a known start and end, far more than two
    // lines can hold.
    const QString message = QStringLiteral("Beginning ") + QString(QStringLiteral("middle words ")).repeated(30)
        + QStringLiteral("the end");
    viewModel().showStatus(message, true);
    settle();
    // Lines are asked for at the width inside the inset on both sides: 330 − 2 × kToastInset.
    const QStringList lines = panel().toast()->lines(330 - 2 * NowPlayingPanel::kToastInset);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Beginning")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("the end")));
    // Both ends stay, and the ellipsis shows that the middle was dropped.
    EXPECT_TRUE(lines.join(QString()).contains(QChar(0x2026)));
    picture(QStringLiteral("toast-long-en"));
}

} // namespace
} // namespace quillmere::test
