// The equalizer popover: the preset menu's title and items, presets and
// faders acting on the view model (and through it the engine), the switch
// and what it disables, the save prompt, the caption format, closing.

#include "PlayerTestSupport.h"

#include "browser/UserInput.h"

#include "player/EQPopover.h"
#include "player/PlayerSlider.h"
#include "player/ToggleSwitch.h"
#include "theme/BorderedButton.h"
#include "theme/FittedLabel.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>

namespace quillmere::test {
namespace {

// The ten band gains the built-in Rock preset should set. They are compared with both the view
// model and the engine's last equalizer call.
const QList<double> kRock { 4, 3, 1, 0, -1, 0, 1, 3, 4, 4 };

TEST(EQPopoverTextTest, MenuTitleNamesThePresetOrSaysCustom)
{
    // Built-in ids map to their localized name, while an unknown built-in or an id without a known
    // prefix gives Custom. A user id shows the text after "user:" untouched, spaces included, so
    // an empty name gives an empty title.
    struct Case {
        std::optional<QString> id;
        QString title;
    } const cases[] = {
        { std::nullopt, QStringLiteral("Custom") },
        { QStringLiteral("builtin:rock"), QStringLiteral("Rock") },
        { QStringLiteral("builtin:bassBoost"), QStringLiteral("Bass Boost") },
        { QStringLiteral("builtin:polka"), QStringLiteral("Custom") },
        { QStringLiteral("user:  Late Night "), QStringLiteral("  Late Night ") },
        { QStringLiteral("user:"), QString() },
        { QStringLiteral("rock"), QStringLiteral("Custom") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.value_or(QStringLiteral("none")).toStdString());
        EXPECT_EQ(EQPopover::presetTitle(c.id, ResolvedLanguage::english), c.title);
    }
    EXPECT_EQ(EQPopover::presetTitle(QStringLiteral("builtin:rock"), ResolvedLanguage::simplifiedChinese),
        L10n::text(L10nKey::presetRock, ResolvedLanguage::simplifiedChinese));
    EXPECT_EQ(EQPopover::presetTitle(std::nullopt, ResolvedLanguage::simplifiedChinese),
        L10n::text(L10nKey::tintCustom, ResolvedLanguage::simplifiedChinese));
}

TEST(EQPopoverTextTest, GainsShowSignedWholeDecibelsRoundingHalvesToEven)
{
    // Rounding goes half to even: 0.5 gives +0, 1.5 and 2.5 both give +2, and -3.5 gives -4. A
    // sign is always shown, so -0.5 appears as -0.
    const std::pair<double, const char*> cases[] = { { 0, "+0" }, { 12, "+12" }, { -12, "-12" }, { 0.5, "+0" },
        { 1.5, "+2" }, { 2.5, "+2" }, { -0.5, "-0" }, { -3.5, "-4" } };
    for (const auto& [gain, text] : cases)
        EXPECT_EQ(EQPopover::gainText(gain), QString::fromLatin1(text)) << gain;
}

TEST(EQPopoverTextTest, FaderPositionsLieOnTheHalfDecibelGrid)
{
    // A fraction from 0 to 1 maps onto -12 to +12 dB, clamped outside that range, and snaps to the
    // nearest 0.5 dB. For example, 0.52×24-12 = 0.48 snaps to 0.5, 0.51 gives 0.24 which snaps to
    // 0, and 13/48 gives 6.5-12 = -5.5.
    const std::pair<double, double> cases[] = { { 0, -12 }, { 1, 12 }, { 0.5, 0 }, { 0.52, 0.5 }, { 0.51, 0 },
        { -1, -12 }, { 3, 12 }, { 13.0 / 48, -5.5 } };
    for (const auto& [fraction, gain] : cases)
        EXPECT_DOUBLE_EQ(EQPopover::gainAt(fraction), gain) << fraction;
}

// Each test gets a fresh EQPopover on the fixture's view model, shown in the dark style.
class EQPopoverTest : public ViewModelFixture {
protected:
    void SetUp() override
    {
        launch();
        applyDarkStyle();
        open();
    }
    // m_popover is a QPointer, so once the popover has deleted itself (as after Escape closes it)
    // this deletes a null pointer.
    void TearDown() override { delete m_popover; }

    void open()
    {
        // open() may be called again to rebuild the popover, so the previous one is deleted first.
        delete m_popover;
        m_popover = new EQPopover(viewModel());
        m_popover->adjustSize();
        m_popover->show();
        settle();
    }
    EQPopover& popover() { return *m_popover; }

    QImage picture(const QString& name)
    {
        settle();
        const QImage image = renderWidget(popover(), AppTheme::windowBackground());
        keepPlayerImage(image, QStringLiteral("equalizer-") + name);
        return image;
    }

    static QStringList texts(QMenu* menu)
    {
        QStringList result;
        // Separators become "|" so a menu's whole layout can be compared as one string list.
        for (QAction* action : menu->actions())
            result.append(action->isSeparator() ? QStringLiteral("|") : action->text());
        return result;
    }

    // Moves a fader's thumb to a position, as the user's drag or keys do.
    static void drag(PlayerSlider& fader, int position) { fader.setSliderPosition(position); }

private:
    QPointer<EQPopover> m_popover;
};

TEST_F(EQPopoverTest, PresetMenuListsBuiltInsThenUserPresetsInOrdinalOrder)
{
    // The test owns the returned menu through unique_ptr and deletes it.
    std::unique_ptr<QMenu> plain(popover().buildPresetMenu());
    const QStringList builtIn { QStringLiteral("Flat"), QStringLiteral("Bass Boost"), QStringLiteral("Treble Boost"),
        QStringLiteral("Vocal"), QStringLiteral("Loudness"), QStringLiteral("Rock"), QStringLiteral("Jazz"),
        QStringLiteral("Classical"), QStringLiteral("Electronic"), QStringLiteral("Acoustic") };
    EXPECT_EQ(texts(plain.get()), builtIn) << "no separators and no delete submenu without user presets";

    // Eleven values: ten band gains followed by the preamp, as the Night & Day preset below shows
    // with its 6 dB preamp.
    const QList<double> curve(11, 1.0);
    viewModel().setUserEQPresets(
        { { QStringLiteral("b"), curve }, { QStringLiteral("a"), curve }, { QStringLiteral("B"), curve } });
    std::unique_ptr<QMenu> full(popover().buildPresetMenu());
    QStringList expected = builtIn;
    // Ordinal order puts B before a and b. A separator comes before the user items and another
    // before the delete submenu.
    expected << QStringLiteral("|") << QStringLiteral("B") << QStringLiteral("a") << QStringLiteral("b")
             << QStringLiteral("|") << QStringLiteral("Delete User Preset");
    EXPECT_EQ(texts(full.get()), expected);
    QMenu* removal = full->actions().last()->menu();
    ASSERT_NE(removal, nullptr);
    EXPECT_EQ(texts(removal), (QStringList { QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b") }));
    for (QAction* action : full->actions())
        EXPECT_FALSE(action->isChecked()) << "the current preset shows only in the title";
}

TEST_F(EQPopoverTest, ChoosingPresetsMovesTheFadersAndNamesTheMenu)
{
    viewModel().setEqEnabled(true);
    std::unique_ptr<QMenu> menu(popover().buildPresetMenu());
    // In the built-in list, index 5 is Rock: Flat, Bass Boost, Treble Boost, Vocal, Loudness,
    // Rock.
    menu->actions().at(5)->trigger(); // Rock
    EXPECT_EQ(viewModel().currentEQPresetID(), QStringLiteral("builtin:rock"));
    EXPECT_EQ(viewModel().eqGains(), kRock);
    EXPECT_EQ(engine().eqCalls.last(), (EQCall { true, kRock, 0 }));
    EXPECT_EQ(popover().presetButton()->text(), QStringLiteral("Rock"));
    EXPECT_EQ(popover().bandValue(0)->text(), QStringLiteral("+4"));
    EXPECT_EQ(popover().bandValue(4)->text(), QStringLiteral("-1"));
    EXPECT_DOUBLE_EQ(EQPopover::gainAt(popover().bandFader(0)->fraction()), 4);
    picture(QStringLiteral("rock-en"));

    QList<double> user(10, -3.0);
    user.append(6.0);
    viewModel().setUserEQPresets({ { QStringLiteral("Night & Day"), user } });
    menu.reset(popover().buildPresetMenu());
    // Ten built-ins plus a separator at index 10 put the only user preset at index 11.
    QAction* userItem = menu->actions().at(11);
    EXPECT_EQ(userItem->text(), QStringLiteral("Night && Day")) << "an ampersand is shown, not a shortcut";
    userItem->trigger();
    EXPECT_EQ(popover().presetButton()->text(), QStringLiteral("Night & Day"));
    EXPECT_EQ(popover().preampValue()->text(), QStringLiteral("+6"));
    EXPECT_EQ(viewModel().eqPreamp(), 6.0);

    // The delete submenu is the last action, and its first entry is the one user preset.
    menu->actions().last()->menu()->actions().first()->trigger(); // delete it while it is current
    EXPECT_TRUE(viewModel().userEQPresets().isEmpty());
    EXPECT_EQ(popover().presetButton()->text(), QStringLiteral("Custom"));
    EXPECT_EQ(viewModel().eqPreamp(), 6.0) << "the curve stays";
}

TEST_F(EQPopoverTest, MovingOneBandChangesOnlyThatBandAndMakesTheCurveCustom)
{
    viewModel().setEqEnabled(true);
    viewModel().applyBuiltInEQPreset(QStringLiteral("rock"));
    const qsizetype calls = engine().eqCalls.size();
    // The fader moves in half-decibel steps from -12, so position 30 is -12 + 30×0.5 = +3.
    drag(*popover().bandFader(3), 30); // 30 half steps above -12: +3
    QList<double> expected = kRock;
    expected[3] = 3;
    EXPECT_EQ(viewModel().eqGains(), expected);
    EXPECT_EQ(viewModel().eqPreamp(), 0);
    EXPECT_EQ(viewModel().currentEQPresetID(), std::nullopt);
    EXPECT_EQ(popover().presetButton()->text(), QStringLiteral("Custom"));
    EXPECT_EQ(popover().bandValue(3)->text(), QStringLiteral("+3"));
    // The change must reach the engine, not only the view model.
    ASSERT_GT(engine().eqCalls.size(), calls);
    EXPECT_EQ(engine().eqCalls.last(), (EQCall { true, expected, 0 }));

    // Position 0 is the bottom of the range, -12 dB. Moving the preamp leaves the band gains
    // untouched.
    drag(*popover().preampFader(), 0);
    EXPECT_EQ(viewModel().eqPreamp(), -12);
    EXPECT_EQ(viewModel().eqGains(), expected);
    EXPECT_EQ(popover().preampValue()->text(), QStringLiteral("-12"));
}

TEST_F(EQPopoverTest, ThePreampCaptionKeepsItsNaturalSizeInBothLanguages)
{
    for (const AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        // Each opening makes a new popover in the language of the moment.
        viewModel().setLanguageSetting(language);
        open();
        picture(QStringLiteral("preamp-") + (language == AppLanguage::english ? "en" : "zh"));
        FittedLabel* caption = popover().preampCaption();
        // Given its whole natural width, it is drawn at its own size: neither shrunk nor cut.
        EXPECT_GE(caption->width(), caption->sizeHint().width()) << caption->text().toStdString();
        EXPECT_FALSE(caption->isTruncated());
        // The caption's rectangle, mapped into popover coordinates, must lie wholly inside the
        // popover, so a wider text has not pushed it past an edge.
        const QRect inPopover(caption->mapTo(&popover(), QPoint()), caption->size());
        EXPECT_TRUE(popover().rect().contains(inPopover));
    }
}

TEST_F(EQPopoverTest, SwitchedOffOnlyTheSwitchWorks)
{
    EXPECT_FALSE(popover().enabledSwitch()->isChecked());
    EXPECT_FALSE(popover().presetButton()->isEnabled());
    EXPECT_FALSE(popover().saveButton()->isEnabled());
    EXPECT_FALSE(popover().faderRow()->isEnabled());
    EXPECT_FALSE(popover().bandFader(0)->isEnabled());
    // The fader row carries a graphics effect only while the equalizer is off; switching it on
    // removes the effect.
    ASSERT_NE(popover().faderRow()->graphicsEffect(), nullptr) << "the faders are dimmed";
    QTest::mouseClick(popover().bandFader(0), Qt::LeftButton, {}, QPoint(15, 5));
    EXPECT_EQ(viewModel().eqGains(), QList<double>(10, 0.0)) << "a disabled fader does not move";
    // Images of the switched-off look are kept in both languages. English is restored afterwards
    // so the texts compared later are in English.
    for (AppLanguage language : { AppLanguage::english, AppLanguage::simplifiedChinese }) {
        viewModel().setLanguageSetting(language);
        picture(QStringLiteral("off-") + languageName(language));
    }
    viewModel().setLanguageSetting(AppLanguage::english);

    // Clicking the switch turns the equalizer on in both the view model and the engine's last
    // call, and lifts the disabled state and the dimming.
    QTest::mouseClick(popover().enabledSwitch(), Qt::LeftButton);
    EXPECT_TRUE(viewModel().eqEnabled());
    EXPECT_TRUE(engine().eqCalls.last().enabled);
    EXPECT_TRUE(popover().presetButton()->isEnabled());
    EXPECT_TRUE(popover().bandFader(0)->isEnabled());
    EXPECT_EQ(popover().faderRow()->graphicsEffect(), nullptr);
    picture(QStringLiteral("on-en"));
}

// The switch reached with Tab shows a ring apart from its fill, on and off.
TEST_F(EQPopoverTest, TabShowsARingOnTheSwitchApartFromItsFill)
{
    ToggleSwitch* toggle = popover().enabledSwitch();
    for (const bool on : { true, false }) {
        SCOPED_TRACE(on ? "on" : "off");
        viewModel().setEqEnabled(on);
        settle();
        // Focus goes to the popover first, so the unfocused grab shows no ring and tabTo has to
        // move focus onto the switch itself.
        popover().setFocus();
        const QRect place(toggle->mapTo(&popover(), QPoint()), toggle->size());
        const QImage unfocused = popover().grab(place).toImage();
        ASSERT_TRUE(tabTo(toggle)) << "Tab never reaches the switch";
        const QImage focused = popover().grab(place).toImage();
        keepPlayerImage(
            focused.scaled(focused.size() * 4), QStringLiteral("equalizer-switch-focus-") + (on ? "on" : "off"));
        // The track's fill beside the knob, and the ring at the track's left end and along its top.
        const int middle = ToggleSwitch::kHeight / 2;
        // The fill is sampled 6 px from the left end when on and 6 px from the right end when off.
        const QColor fill = pixelAt(unfocused, on ? 6 : ToggleSwitch::kWidth - 6, middle);
        // focusRingContrast gets both grabs, a small strip and the fill colour. It must reach 3.0
        // for a 4×1 px strip at mid-height on the left end and for a 1×4 px strip along the top.
        EXPECT_GE(focusRingContrast(unfocused, focused, QRect(0, middle, 4, 1), fill), 3.0);
        EXPECT_GE(focusRingContrast(unfocused, focused, QRect(on ? 6 : ToggleSwitch::kWidth - 6, 0, 1, 4), fill), 3.0);
    }
}

TEST_F(EQPopoverTest, SavePromptOpensEmptyAndSavesTheNameAsTyped)
{
    viewModel().setEqEnabled(true);
    viewModel().setEqPreamp(2);
    QTest::mouseClick(popover().saveButton(), Qt::LeftButton);
    ASSERT_TRUE(popover().isSavePromptShown());
    EXPECT_EQ(popover().presetNameField()->placeholderText(), QStringLiteral("Preset name"));
    QTest::keyClicks(popover().presetNameField(), QStringLiteral("Discarded"));
    QTest::mouseClick(popover().savePromptCancel(), Qt::LeftButton);
    EXPECT_FALSE(popover().isSavePromptShown());
    EXPECT_TRUE(viewModel().userEQPresets().isEmpty());

    QTest::mouseClick(popover().saveButton(), Qt::LeftButton);
    EXPECT_EQ(popover().presetNameField()->text(), QString()) << "always opens empty";
    // The name is typed with surrounding spaces, and the preset is then looked up as Late Night
    // without them.
    QTest::keyClicks(popover().presetNameField(), QStringLiteral("  Late Night  "));
    picture(QStringLiteral("save-prompt-en"));
    QTest::keyClick(popover().presetNameField(), Qt::Key_Return);
    EXPECT_FALSE(popover().isSavePromptShown());
    ASSERT_TRUE(viewModel().userEQPresets().contains(QStringLiteral("Late Night")));
    // The saved curve's last value is the preamp of 2 set before saving.
    EXPECT_EQ(viewModel().userEQPresets().value(QStringLiteral("Late Night")).last(), 2.0);
    EXPECT_EQ(popover().presetButton()->text(), QStringLiteral("Late Night"));
}

TEST_F(EQPopoverTest, EscapeClosesThePromptFirstThenThePopover)
{
    viewModel().setEqEnabled(true);
    QPointer<EQPopover> shown(&popover());
    QTest::mouseClick(popover().saveButton(), Qt::LeftButton);
    // The first Escape closes only the prompt; the popover stays alive and visible.
    QTest::keyClick(&popover(), Qt::Key_Escape);
    EXPECT_FALSE(popover().isSavePromptShown());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(popover().isVisible());
    QTest::keyClick(&popover(), Qt::Key_Escape);
    settle();
    // The second Escape closes the popover, which is deleted later. Sending the posted
    // DeferredDelete events makes that deletion happen before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shown) << "closed and gone; the next opening is a new popover";
}

} // namespace
} // namespace quillmere::test
