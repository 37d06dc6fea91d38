// The settings window: every control writes its setting and the setting
// survives a restart, the form follows settings changed elsewhere, the colour
// wells come and go with "Custom", the preview's colour and state, texts in
// both languages, and pictures of the form.

#include "AppFixture.h"

#include "app/ColorWell.h"
#include "app/SegmentedPicker.h"
#include "app/SettingsView.h"
#include "app/WindowTable.h"
#include "platform/PreferredLanguages.h"
#include "player/SpectrumStrip.h"
#include "player/ToggleSwitch.h"
#include "theme/AppTheme.h"

#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

namespace quillmere::test {
namespace {

class SettingsViewTest : public AppFixture {
protected:
    void SetUp() override { openSettings(); }
    void TearDown() override { PreferredLanguages::setProvider({}); }

    void openSettings()
    {
        windows().open(Scene::settings);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows().window(Scene::settings)));
    }

    SettingsView& settings() { return *static_cast<SettingsView*>(windows().window(Scene::settings)->content()); }

    // Chooses an option of a pop-up as a user does: the pop-up reports the chosen row.
    static void choose(QComboBox* picker, int index)
    {
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
    }

    static void clickSegment(SegmentedPicker* picker, int index)
    {
        QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, picker->segmentRect(index).center().toPoint());
    }

    // Picks a colour in the well's chooser and closes it with OK.
    static void pickColor(ColorWell* well, const QColor& color)
    {
        QTest::mouseClick(well, Qt::LeftButton);
        ASSERT_TRUE(well->chooser());
        well->chooser()->setCurrentColor(color);
        well->chooser()->accept();
        QApplication::processEvents();
    }

    static int rowOf(QWidget* widget) { return widget->mapTo(widget->window(), QPoint(0, 0)).y(); }

    void keep(const QString& name)
    {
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
    choose(settings().accentColorPicker(), int(caseIndex(SpectrumTintMode::custom)));
    QApplication::processEvents();
    EXPECT_FALSE(settings().spectrumColorWell()->isVisible());
    ASSERT_TRUE(settings().accentColorWell()->isVisible());
    EXPECT_GT(rowOf(settings().accentColorWell()), rowOf(settings().accentColorPicker()));
    EXPECT_LT(rowOf(settings().accentColorWell()), rowOf(settings().cornerStylePicker()));
    EXPECT_GT(windows().window(Scene::settings)->height(), plainHeight) << "the window grows with the form";
    keep(QStringLiteral("settings-accent-custom-en"));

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
        const QStringList preferred = c.preferred;
        PreferredLanguages::setProvider([preferred] { return preferred; });
        viewModel().setLanguageSetting(c.setting);
        const auto text = [&](L10nKey key) { return L10n::text(key, c.shown); };
        EXPECT_EQ(settings().texts(),
            QStringList({ text(L10nKey::language), text(L10nKey::languageSettingHint), text(L10nKey::spectrumColor),
                text(L10nKey::tintCustom), text(L10nKey::soundCheck), text(L10nKey::soundCheckHint),
                text(L10nKey::themeSection), text(L10nKey::accentColor), text(L10nKey::tintCustom),
                text(L10nKey::cornerStyle), text(L10nKey::backgroundStyle) }));
        EXPECT_EQ(settings().languageButton(AppLanguage::english)->text(), QStringLiteral("English"));
        EXPECT_EQ(settings().languageButton(AppLanguage::simplifiedChinese)->text(), QStringLiteral("中文"));
        EXPECT_EQ(settings().languageButton(AppLanguage::system)->text(), c.autoText);
        EXPECT_EQ(settings().accentColorPicker()->itemText(0), text(L10nKey::tintAmbient));
        EXPECT_EQ(settings().spectrumColorPicker()->itemText(4), text(L10nKey::tintCustom));
        EXPECT_EQ(settings().cornerStylePicker()->options(),
            QStringList({ text(L10nKey::cornerSharp), text(L10nKey::cornerStandard), text(L10nKey::cornerRound) }));
        EXPECT_EQ(settings().backgroundPicker()->options(),
            QStringList({ text(L10nKey::bgDark), text(L10nKey::bgOLED), text(L10nKey::bgAmbient) }));
    }
    viewModel().setLanguageSetting(AppLanguage::english);
    keep(QStringLiteral("settings-en"));
    viewModel().setLanguageSetting(AppLanguage::simplifiedChinese);
    keep(QStringLiteral("settings-zh"));
}

} // namespace
} // namespace quillmere::test
