// The settings window: every control writes its setting and the setting
// survives a restart, the form follows settings changed elsewhere, the colour
// wells come and go with "Custom", the preview's colour and state, texts in
// both languages, and pictures of the form. What the choices change elsewhere
// at once: the hero's total time, the switches' knob on a light accent, and
// the accent-coloured parts on a dark accent.

#include "AppFixture.h"

#include "library/ViewModelRecords.h"

#include "app/ColorWell.h"
#include "app/MainShellView.h"
#include "app/SegmentedPicker.h"
#include "app/SettingsView.h"
#include "app/WindowTable.h"
#include "browser/HeroPlaybackView.h"
#include "browser/LibraryContentView.h"
#include "browser/MetricPill.h"
#include "platform/PreferredLanguages.h"
#include "player/EQPopover.h"
#include "player/PlayerBar.h"
#include "player/PlayerSlider.h"
#include "player/SpectrumStrip.h"
#include "player/ToggleSwitch.h"
#include "theme/AppTheme.h"
#include "theme/BorderedButton.h"
#include "theme/SymbolButton.h"
#include "theme/ThemeTestSupport.h"

#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

namespace quillmere::test {
namespace {

// The fixture opens the settings window before each test. `TearDown` passes an empty provider so
// that a preferred-language provider a test installs does not carry over to the next test.
class SettingsViewTest : public AppFixture {
protected:
    void SetUp() override { openSettings(); }
    void TearDown() override { PreferredLanguages::setProvider({}); }

    void openSettings()
    {
        windows().open(Scene::settings);
        // Waiting for exposure gives the form real geometry before clicks, row positions or grabs
        // depend on it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows().window(Scene::settings)));
    }

    // The cast relies on the settings scene's content widget being a `SettingsView`.
    SettingsView& settings() { return *static_cast<SettingsView*>(windows().window(Scene::settings)->content()); }

    // Chooses an option of a pop-up as a user does: the pop-up reports the chosen row.
    static void choose(QComboBox* picker, int index)
    {
        picker->setCurrentIndex(index);
        // `QComboBox` emits `activated` only on user interaction, not on `setCurrentIndex`, so the
        // signal is emitted here by hand.
        Q_EMIT picker->activated(index);
    }

    static void clickSegment(SegmentedPicker* picker, int index)
    {
        // The click lands at the centre of the segment's rectangle, converted from floating point
        // to a widget point.
        QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, picker->segmentRect(index).center().toPoint());
    }

    // Picks a colour in the well's chooser and closes it with OK.
    static void pickColor(ColorWell* well, const QColor& color)
    {
        // Clicking the well opens its chooser; the assertion stops the helper if no chooser
        // appeared. After the accept, pending events are processed so the accepted colour has
        // reached the model before the caller checks it.
        QTest::mouseClick(well, Qt::LeftButton);
        ASSERT_TRUE(well->chooser());
        well->chooser()->setCurrentColor(color);
        well->chooser()->accept();
        QApplication::processEvents();
    }

    // Returns the widget's top in its window's coordinates, so widgets in different layouts can be
    // compared for vertical order.
    static int rowOf(QWidget* widget) { return widget->mapTo(widget->window(), QPoint(0, 0)).y(); }

    void keep(const QString& name)
    {
        // Processing pending events first lets queued repaints and layout land before the window
        // is grabbed into the artifact folder under `app/`.
        QApplication::processEvents();
        windows()
            .window(Scene::settings)
            ->grab()
            .save(artifactPath(QStringLiteral("app/") + name + QStringLiteral(".png")));
    }
};

TEST_F(SettingsViewTest, EveryControlWritesItsSettingAndItSurvivesARestart)
{
    const QColor spectrumColor(12, 200, 90);
    const QColor accentColor(230, 60, 140);
    EXPECT_FALSE(viewModel().soundCheckEnabled());

    // A radio button takes clicks on its circle and its text: the circle is at its left end.
    QRadioButton* chinese = settings().languageButton(AppLanguage::simplifiedChinese);
    // x = 8 at half height hits the radio button's circle.
    QTest::mouseClick(chinese, Qt::LeftButton, Qt::NoModifier, QPoint(8, chinese->height() / 2));
    EXPECT_EQ(viewModel().languageSetting(), AppLanguage::simplifiedChinese);
    choose(settings().spectrumColorPicker(), int(caseIndex(SpectrumTintMode::custom)));
    EXPECT_EQ(viewModel().spectrumTintMode(), SpectrumTintMode::custom);
    pickColor(settings().spectrumColorWell(), spectrumColor);
    EXPECT_EQ(viewModel().customSpectrumColor(), spectrumColor);
    QTest::mouseClick(settings().soundCheckSwitch(), Qt::LeftButton);
    EXPECT_TRUE(viewModel().soundCheckEnabled()) << "switched while nothing plays";
    choose(settings().accentColorPicker(), int(caseIndex(SpectrumTintMode::custom)));
    EXPECT_EQ(viewModel().themeAccentMode(), SpectrumTintMode::custom);
    pickColor(settings().accentColorWell(), accentColor);
    EXPECT_EQ(viewModel().customThemeAccent(), accentColor);
    clickSegment(settings().cornerStylePicker(), int(caseIndex(CornerStyle::round)));
    EXPECT_EQ(viewModel().themeCornerStyle(), CornerStyle::round);
    clickSegment(settings().backgroundPicker(), int(caseIndex(BackgroundStyle::oled)));
    EXPECT_EQ(viewModel().themeBackgroundStyle(), BackgroundStyle::oled);
    keep(QStringLiteral("settings-custom-zh"));

    // The restarted app has its own windows, so the settings window is opened again before the
    // form is read.
    restartApp();
    openSettings();
    EXPECT_EQ(viewModel().languageSetting(), AppLanguage::simplifiedChinese);
    EXPECT_EQ(viewModel().spectrumTintMode(), SpectrumTintMode::custom);
    EXPECT_EQ(viewModel().customSpectrumColor(), spectrumColor);
    EXPECT_TRUE(viewModel().soundCheckEnabled());
    EXPECT_EQ(viewModel().themeAccentMode(), SpectrumTintMode::custom);
    EXPECT_EQ(viewModel().customThemeAccent(), accentColor);
    EXPECT_EQ(viewModel().themeCornerStyle(), CornerStyle::round);
    EXPECT_EQ(viewModel().themeBackgroundStyle(), BackgroundStyle::oled);

    // The new form shows them.
    EXPECT_TRUE(settings().languageButton(AppLanguage::simplifiedChinese)->isChecked());
    EXPECT_EQ(settings().spectrumColorPicker()->currentIndex(), int(caseIndex(SpectrumTintMode::custom)));
    EXPECT_EQ(settings().spectrumColorWell()->color(), spectrumColor);
    EXPECT_TRUE(settings().soundCheckSwitch()->isChecked());
    EXPECT_EQ(settings().accentColorWell()->color(), accentColor);
    EXPECT_EQ(settings().cornerStylePicker()->currentIndex(), int(caseIndex(CornerStyle::round)));
    EXPECT_EQ(settings().backgroundPicker()->currentIndex(), int(caseIndex(BackgroundStyle::oled)));
}

TEST_F(SettingsViewTest, TheFormFollowsSettingsChangedElsewhereAndCancellingAChooserKeepsTheColour)
{
    viewModel().setLanguageSetting(AppLanguage::system);
    viewModel().setSpectrumTintMode(SpectrumTintMode::gold);
    viewModel().setThemeCornerStyle(CornerStyle::sharp);
    viewModel().setSoundCheckEnabled(true);
    EXPECT_TRUE(settings().languageButton(AppLanguage::system)->isChecked());
    EXPECT_FALSE(settings().languageButton(AppLanguage::english)->isChecked());
    EXPECT_EQ(settings().spectrumColorPicker()->currentIndex(), int(caseIndex(SpectrumTintMode::gold)));
    EXPECT_EQ(settings().cornerStylePicker()->currentIndex(), int(caseIndex(CornerStyle::sharp)));
    EXPECT_TRUE(settings().soundCheckSwitch()->isChecked());

    // With the accent on Custom, the chooser writes its current colour to the model live.
    // Rejecting it must then restore the earlier colour in both the model and the well.
    viewModel().setThemeAccentMode(SpectrumTintMode::custom);
    const QColor before = viewModel().customThemeAccent();
    ColorWell* well = settings().accentColorWell();
    QTest::mouseClick(well, Qt::LeftButton);
    ASSERT_TRUE(well->chooser());
    well->chooser()->setCurrentColor(QColor(1, 2, 3));
    EXPECT_EQ(viewModel().customThemeAccent(), QColor(1, 2, 3)) << "the accent follows while the chooser is open";
    well->chooser()->reject();
    QApplication::processEvents();
    EXPECT_EQ(viewModel().customThemeAccent(), before);
    EXPECT_EQ(well->color(), before);
}

TEST_F(SettingsViewTest, AWellStandsBelowItsPickerOnlyWhileCustomIsChosen)
{
    viewModel().setSpectrumTintMode(SpectrumTintMode::mint);
    viewModel().setThemeAccentMode(SpectrumTintMode::mint);
    QApplication::processEvents();
    EXPECT_FALSE(settings().spectrumColorWell()->isVisible());
    EXPECT_FALSE(settings().accentColorWell()->isVisible());
    const int plainHeight = windows().window(Scene::settings)->height();
    EXPECT_EQ(windows().window(Scene::settings)->width(), SettingsView::kWidth);

    const QColor stored = viewModel().customThemeAccent();
    // Choosing Custom on the accent picker shows only the accent well. The well sits between the
    // accent picker and the corner style picker, and the window grows to fit it.
    choose(settings().accentColorPicker(), int(caseIndex(SpectrumTintMode::custom)));
    QApplication::processEvents();
    EXPECT_FALSE(settings().spectrumColorWell()->isVisible());
    ASSERT_TRUE(settings().accentColorWell()->isVisible());
    EXPECT_GT(rowOf(settings().accentColorWell()), rowOf(settings().accentColorPicker()));
    EXPECT_LT(rowOf(settings().accentColorWell()), rowOf(settings().cornerStylePicker()));
    EXPECT_GT(windows().window(Scene::settings)->height(), plainHeight) << "the window grows with the form";
    keep(QStringLiteral("settings-accent-custom-en"));

    // Leaving Custom hides the well and returns the window to the baseline height, while the
    // stored custom accent stays for the next time Custom is chosen.
    choose(settings().accentColorPicker(), int(caseIndex(SpectrumTintMode::sunset)));
    QApplication::processEvents();
    EXPECT_FALSE(settings().accentColorWell()->isVisible());
    EXPECT_EQ(windows().window(Scene::settings)->height(), plainHeight);
    EXPECT_EQ(viewModel().customThemeAccent(), stored) << "the stored colour stays";
}

TEST_F(SettingsViewTest, ThePreviewDrawsTheSpectrumTintAndThePlayingState)
{
    SpectrumStrip& preview = *settings().preview();
    EXPECT_EQ(preview.height(), 16);
    EXPECT_EQ(preview.spectrum(), viewModel().spectrum());
    EXPECT_FALSE(preview.isPlaying());

    const QColor custom(40, 120, 250);
    viewModel().setCustomSpectrumColor(custom);
    viewModel().setSpectrumTintMode(SpectrumTintMode::custom);
    EXPECT_EQ(preview.tint().value(), custom);
    // The ambient colour is set after the mode is chosen, so the preview has to pick up a later
    // colour change, not only a mode change.
    viewModel().setSpectrumTintMode(SpectrumTintMode::ambient);
    viewModel().setAmbientColor(QColor(200, 80, 20));
    EXPECT_EQ(preview.tint().value(), viewModel().spectrumTint()) << "the vivid form of the artwork colour";
    EXPECT_NE(preview.tint().value(), custom);

    viewModel().setPlaying(true);
    EXPECT_TRUE(preview.isPlaying());
    viewModel().setPlaying(false);
    EXPECT_FALSE(preview.isPlaying());
}

TEST_F(SettingsViewTest, TextsFollowTheLanguageInForce)
{
    struct Case {
        AppLanguage setting;
        QStringList preferred;
        ResolvedLanguage shown;
        QString autoText;
    } const cases[] = {
        { AppLanguage::english, { QStringLiteral("zh-CN") }, ResolvedLanguage::english, QStringLiteral("Auto") },
        { AppLanguage::simplifiedChinese, {}, ResolvedLanguage::simplifiedChinese, QStringLiteral("自动") },
        { AppLanguage::system, { QStringLiteral("zh-Hans-CN") }, ResolvedLanguage::simplifiedChinese,
            QStringLiteral("自动") },
        { AppLanguage::system, { QStringLiteral("en-GB") }, ResolvedLanguage::english, QStringLiteral("Auto") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.shown));
        // The list is copied so the provider lambda captures its own value.
        const QStringList preferred = c.preferred;
        PreferredLanguages::setProvider([preferred] { return preferred; });
        viewModel().setLanguageSetting(c.setting);
        const auto text = [&](L10nKey key) { return L10n::text(key, c.shown); };
        // `texts()` must list the form's labels in this order, with the custom colour label
        // appearing twice, each rendered in the resolved language.
        EXPECT_EQ(settings().texts(),
            QStringList({ text(L10nKey::language), text(L10nKey::languageSettingHint), text(L10nKey::spectrumColor),
                text(L10nKey::tintCustom), text(L10nKey::soundCheck), text(L10nKey::soundCheckHint),
                text(L10nKey::themeSection), text(L10nKey::accentColor), text(L10nKey::tintCustom),
                text(L10nKey::cornerStyle), text(L10nKey::backgroundStyle) }));
        // The two language names stay in their own languages whatever is in force; only the Auto
        // label is translated.
        EXPECT_EQ(settings().languageButton(AppLanguage::english)->text(), QStringLiteral("English"));
        EXPECT_EQ(settings().languageButton(AppLanguage::simplifiedChinese)->text(), QStringLiteral("中文"));
        EXPECT_EQ(settings().languageButton(AppLanguage::system)->text(), c.autoText);
        // Index 0 of the accent picker is the ambient option, and index 4 of the spectrum picker
        // is Custom.
        EXPECT_EQ(settings().accentColorPicker()->itemText(0), text(L10nKey::tintAmbient));
        EXPECT_EQ(settings().spectrumColorPicker()->itemText(4), text(L10nKey::tintCustom));
        EXPECT_EQ(settings().cornerStylePicker()->options(),
            QStringList({ text(L10nKey::cornerSharp), text(L10nKey::cornerStandard), text(L10nKey::cornerRound) }));
        EXPECT_EQ(settings().backgroundPicker()->options(),
            QStringList({ text(L10nKey::bgDark), text(L10nKey::bgOLED), text(L10nKey::bgAmbient) }));
    }
    // Pictures of the whole form are kept in both languages.
    viewModel().setLanguageSetting(AppLanguage::english);
    keep(QStringLiteral("settings-en"));
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    keep(QStringLiteral("settings-zh"));
}

// A language chosen in the settings reaches the main window's hero at once,
// the album's total time with its caption.
TEST_F(SettingsViewTest, ALanguageChosenHereRewritesTheHerosTotalTimeAtOnce)
{
    // The album's 3900 seconds are 65 minutes, which the hero shows as 1h 5m; the English duration
    // text is built from the same 65.
    const QString id = Album::makeID(QStringLiteral("Long Album"), QStringLiteral("Artist"), QStringLiteral("local"));
    viewModel().setTracks({ libraryTrack(QStringLiteral("/music/long/1.flac"), QStringLiteral("First")) });
    viewModel().setAlbums({ Album(id, QStringLiteral("Long Album"), QStringLiteral("Artist"), 2001, QString(), 12,
        L10n::albumDuration(65, ResolvedLanguage::english), 3900, QStringLiteral("FLAC"),
        { QColor(40, 70, 160), QColor(200, 120, 60) }, std::nullopt, std::nullopt) });
    viewModel().setSelectedAlbumID(id);
    showMain();
    HeroPlaybackView* hero = app().mainShell()->contentView()->heroView();
    // Reads the label and value of the last visible metric pill, which holds the total time. It
    // returns an empty pair when no pill is visible, so the comparisons fail instead of crashing.
    const auto totalTime = [hero]() -> std::pair<QString, QString> {
        QApplication::processEvents(); // the hero's queued refresh
        const QList<MetricPill*> pills = hero->visiblePills();
        if (pills.isEmpty())
            return {};
        return { pills.last()->label(), pills.last()->value() };
    };
    ASSERT_EQ(totalTime(), std::pair(QStringLiteral("Total Time"), QStringLiteral("1h 5m")));

    const struct {
        AppLanguage language;
        std::pair<QString, QString> shown;
        const char* picture;
    } cases[] = {
        { AppLanguage::simplifiedChinese, { QStringLiteral("总时长"), QStringLiteral("1 小时 5 分钟") },
            "hero-total-time-zh" },
        { AppLanguage::english, { QStringLiteral("Total Time"), QStringLiteral("1h 5m") }, "hero-total-time-en" },
    };
    for (const auto& c : cases) {
        // Each round reopens settings and waits for the window to be active, since showing the
        // main window in between may have moved focus. The text must then change at once, with
        // only the hero's queued refresh processed.
        windows().open(Scene::settings);
        ASSERT_TRUE(QTest::qWaitForWindowActive(windows().window(Scene::settings)));
        QRadioButton* button = settings().languageButton(c.language);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
        ASSERT_EQ(viewModel().languageSetting(), c.language);
        EXPECT_EQ(totalTime(), c.shown);
        QApplication::processEvents(); // the layout the new texts ask for, before the window paints
        app().mainWindow()->grab().save(artifactPath(QStringLiteral("app/") + c.picture + QStringLiteral(".png")));
    }
}

// The switches on a custom accent as light as white: the knob is dark then,
// and stands out from the track; on the default mint it stays white.
TEST_F(SettingsViewTest, TheSwitchesKnobStandsOutFromAWhiteAccent)
{
    // These give relative luminance from linearised sRGB channels and the contrast ratio (L1 +
    // 0.05) / (L2 + 0.05). For white on black that is 1.05 / 0.05 = 21.
    const auto luminance = [](QColor color) {
        const auto linear = [](qreal c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const auto contrast = [&](QColor a, QColor b) {
        const qreal la = luminance(a);
        const qreal lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    struct Seen {
        QColor knob;
        QColor track;
    };
    // The knob's middle and the track's far end of a switch that is on, as drawn.
    const auto seen = [](ToggleSwitch* control, const QString& name) {
        // The grab may be at a higher device pixel ratio, so the sample positions are scaled from
        // widget units to image pixels.
        const QImage image = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
        image.save(artifactPath(QStringLiteral("app/") + name + QStringLiteral(".png")));
        const qreal scale = image.width() / qreal(control->width());
        const int y = int(control->height() / 2.0 * scale);
        // On a checked switch, the knob is sampled 9 units in from the right end and the track 6
        // units in from the left, both at mid-height.
        return Seen { QColor(image.pixel(int((ToggleSwitch::kWidth - 9) * scale), y)),
            QColor(image.pixel(int(6 * scale), y)) };
    };

    // Sound Check is turned on so the switch shows its accent-coloured track. On the default mint,
    // the knob must be pure white.
    QTest::mouseClick(settings().soundCheckSwitch(), Qt::LeftButton);
    ASSERT_TRUE(settings().soundCheckSwitch()->isChecked());
    const Seen mint = seen(settings().soundCheckSwitch(), QStringLiteral("switch-on-mint"));
    EXPECT_EQ(mint.knob, QColor(Qt::white));

    choose(settings().accentColorPicker(), int(caseIndex(SpectrumTintMode::custom)));
    pickColor(settings().accentColorWell(), QColor(Qt::white));
    ASSERT_EQ(viewModel().customThemeAccent(), QColor(Qt::white));
    const Seen white = seen(settings().soundCheckSwitch(), QStringLiteral("switch-on-white"));
    EXPECT_GE(contrast(white.knob, white.track), 3.0)
        << white.knob.name().toStdString() << " on " << white.track.name().toStdString();

    // The equalizer's switch in its popover, opened from the player bar.
    viewModel().setEqEnabled(true);
    showMain();
    PlayerBar* bar = app().mainShell()->playerBar();
    QTest::mouseClick(bar->equalizerButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([bar] { return bar->equalizerPopover() && bar->equalizerPopover()->isVisible(); }));
    ToggleSwitch* equalizer = bar->equalizerPopover()->enabledSwitch();
    ASSERT_TRUE(equalizer->isChecked());
    const Seen eq = seen(equalizer, QStringLiteral("equalizer-switch-on-white"));
    EXPECT_GE(contrast(eq.knob, eq.track), 3.0)
        << eq.knob.name().toStdString() << " on " << eq.track.name().toStdString();
    bar->equalizerPopover()->grab().save(artifactPath(QStringLiteral("app/equalizer-popover-white-accent.png")));
}

// A custom accent too dark to show on the dark window, beside the default mint
// and a white one: the player bar's Play button (its circle on the bar, its
// glyph on the circle), the hero's Play button (its bezel on the card, its
// label on the bezel, in both languages), the equalizer's switch while on and
// the volume slider's filled part each stand out from what lies around them
// by 3 : 1, the least asked of a control's parts.
TEST_F(SettingsViewTest, AccentColouredPartsStandOutOnTheDarkWindowWhateverTheAccent)
{
    // Grabs are converted to RGB32 so pixel reads return opaque colours in a single format.
    const auto grabbed = [](QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // A ratio of 3 : 1 is the least each accent-coloured part must reach against what surrounds
    // it.
    constexpr double kLeast = 3.0;

    // A library, so that the browser shows the hero with its button.
    const Album album = albumTile(QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis"));
    // The volume is set to half so that the slider has a filled part left of its knob. Enabling
    // the equalizer turns its switch on.
    viewModel().setTracks({ libraryTrack(QStringLiteral("/music/a.flac")) });
    viewModel().setAlbums({ album });
    viewModel().setSelectedAlbumID(album.id());
    viewModel().setVolume(0.5);
    viewModel().setEqEnabled(true);
    const struct {
        const char* name;
        std::optional<QColor> custom;
    } cases[] = {
        { "mint", std::nullopt },
        { "white", QColor(Qt::white) },
        { "dark", QColor(0x0F, 0x0F, 0x14) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Mint is the default accent and needs no settings; the two custom accents are picked
        // through the settings window as a user would pick them.
        if (c.custom) {
            openSettings();
            choose(settings().accentColorPicker(), int(caseIndex(SpectrumTintMode::custom)));
            pickColor(settings().accentColorWell(), *c.custom);
            ASSERT_EQ(viewModel().customThemeAccent(), *c.custom);
        }
        SceneWindow* main = showMain();
        PlayerBar* bar = app().mainShell()->playerBar();
        HeroPlaybackView* hero = app().mainShell()->contentView()->heroView();
        const auto in = [main](QWidget* widget) { return QRect(widget->mapTo(main, QPoint()), widget->size()); };

        // Both languages are checked because the hero button's label changes width with the text.
        for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
            SCOPED_TRACE(language == AppLanguage::english ? "en" : "zh");
            viewModel().setLanguageSetting(language);
            // The views' queued refreshes, then the layout their new texts ask for.
            for (int round = 0; round < 3; ++round)
                QApplication::processEvents();
            const QImage window = grabbed(main);
            window.save(
                artifactPath(QStringLiteral("app/accent-%1-%2.png")
                                 .arg(QLatin1String(c.name),
                                     language == AppLanguage::english ? QStringLiteral("en") : QStringLiteral("zh"))));

            // The Play button: a circle filling its square frame, the glyph in its middle.
            const QRect play = in(bar->playButton());
            const QColor circle = logicalPixel(window, play.center() - QPoint(0, play.height() / 2 - 4));
            const QColor besideCircle = logicalPixel(window, play.topLeft() + QPoint(2, 2));
            EXPECT_GE(contrastRatio(circle, besideCircle), kLeast)
                << "circle " << circle.name().toStdString() << " on " << besideCircle.name().toStdString();
            // The glyph must reach the least ratio against the circle somewhere within the 8 by 8
            // square at the centre.
            EXPECT_GE(strongestContrast(window, QRect(play.center() - QPoint(4, 4), QSize(8, 8)), circle), kLeast)
                << "the glyph on " << circle.name().toStdString();

            // The hero's Play button: its bezel's edge, and its label in the right half.
            const QRect button = in(hero->playButton());
            // The bezel is sampled 4 pixels inside the hero button's left edge, and the card 4
            // pixels outside it, both at mid-height.
            const QColor bezel = logicalPixel(window, QPoint(button.left() + 4, button.center().y()));
            const QColor besideBezel = logicalPixel(window, QPoint(button.left() - 4, button.center().y()));
            EXPECT_GE(contrastRatio(bezel, besideBezel), kLeast)
                << "bezel " << bezel.name().toStdString() << " on " << besideBezel.name().toStdString();
            // The label region runs from the button's centre to 8 pixels short of its right edge,
            // with 3 pixels trimmed at the top and bottom.
            const QRect label(
                button.center().x(), button.top() + 3, button.right() - 8 - button.center().x(), button.height() - 6);
            EXPECT_GE(strongestContrast(window, label, bezel), kLeast)
                << hero->playButton()->text().toStdString() << " on " << bezel.name().toStdString();

            // The volume slider's filled part, left of its knob, on the bar.
            const QRect volume = in(bar->volumeSlider());
            // At half volume, the knob sits near the middle, so one fifth of the width falls in
            // the filled part. The bar is sampled at the same x one pixel below the slider's top.
            const QColor filled = logicalPixel(window, QPoint(volume.left() + volume.width() / 5, volume.center().y()));
            const QColor besideFilled
                = logicalPixel(window, QPoint(volume.left() + volume.width() / 5, volume.top() + 1));
            EXPECT_GE(contrastRatio(filled, besideFilled), kLeast)
                << "filled part " << filled.name().toStdString() << " on " << besideFilled.name().toStdString();
        }

        // The equalizer's switch in its popover, opened from the player bar.
        QTest::mouseClick(bar->equalizerButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([bar] { return bar->equalizerPopover() && bar->equalizerPopover()->isVisible(); }));
        EQPopover* popover = bar->equalizerPopover();
        ToggleSwitch* equalizer = popover->enabledSwitch();
        ASSERT_TRUE(equalizer->isChecked());
        const QImage image = grabbed(popover);
        image.save(artifactPath(QStringLiteral("app/accent-%1-equalizer.png").arg(QLatin1String(c.name))));
        const QRect place(equalizer->mapTo(popover, QPoint()), equalizer->size());
        // The switch's track is sampled 6 pixels inside its left end, and the popover 3 pixels
        // outside that end.
        const QColor track = logicalPixel(image, QPoint(place.left() + 6, place.center().y()));
        const QColor besideTrack = logicalPixel(image, QPoint(place.left() - 3, place.center().y()));
        EXPECT_GE(contrastRatio(track, besideTrack), kLeast)
            << "track " << track.name().toStdString() << " on " << besideTrack.name().toStdString();
        // The popover is closed, and the test waits until the bar no longer holds it, so the next
        // accent opens a fresh popover.
        bar->setEqualizerShown(false);
        ASSERT_TRUE(waitUntil([bar] { return !bar->equalizerPopover(); }));
    }
}

} // namespace
} // namespace quillmere::test
