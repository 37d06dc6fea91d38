// Appearance settings: the language, the theme (accent, corners, background)
// and the spectrum colour. The four theme settings re-apply the theme before
// they announce the change, so the redraw the change causes reads the new
// AppTheme values. Also the ambient colour, taken from the artwork of what
// plays or, while nothing is loaded, of the selected album.

#include "library/LibraryViewModel.h"

#include "model/ArtworkColor.h"
#include "platform/Defaults.h"
#include "theme/AppTheme.h"
#include "theme/ResolvedTheme.h"

#include <QCoreApplication>
#include <QPointer>

namespace quillmere {
namespace {

// Nothing is written for a colour that has no sRGB form; the key keeps its previous value.
void writeColor(Defaults& defaults, DefaultsKey key, const std::optional<ColorComponents>& components)
{
    if (components)
        defaults.set(key, DefaultsValue::numberList({ (*components)[0], (*components)[1], (*components)[2] }));
}

} // namespace

void LibraryViewModel::setLanguageSetting(AppLanguage language)
{
    m_languageSetting = language;
    m_defaults.set(DefaultsKeys::language, DefaultsValue::text(rawValue(language)));
    if (m_statusShowsUnsavedFiles)
        settleStatus(); // in the new language
    Q_EMIT languageSettingChanged();
}

void LibraryViewModel::setThemeAccentMode(SpectrumTintMode mode)
{
    m_themeAccentMode = mode;
    m_defaults.set(DefaultsKeys::themeAccentMode, DefaultsValue::text(rawValue(mode)));
    applyTheme();
    Q_EMIT themeAccentModeChanged();
}

void LibraryViewModel::setCustomThemeAccent(const QColor& color)
{
    if (!color.isValid())
        return; // a colour chooser that was cancelled
    assignCustomThemeAccent(color, srgbComponents(color));
}

void LibraryViewModel::assignCustomThemeAccent(const QColor& color, std::optional<ColorComponents> components)
{
    m_customThemeAccent = color;
    m_customThemeAccentComponents = components;
    writeColor(m_defaults, DefaultsKeys::customThemeAccent, components);
    applyTheme();
    Q_EMIT customThemeAccentChanged();
}

void LibraryViewModel::setThemeCornerStyle(CornerStyle style)
{
    m_themeCornerStyle = style;
    m_defaults.set(DefaultsKeys::themeCornerStyle, DefaultsValue::text(rawValue(style)));
    applyTheme();
    Q_EMIT themeCornerStyleChanged();
}

void LibraryViewModel::setThemeBackgroundStyle(BackgroundStyle style)
{
    m_themeBackgroundStyle = style;
    m_defaults.set(DefaultsKeys::themeBackgroundStyle, DefaultsValue::text(rawValue(style)));
    applyTheme();
    Q_EMIT themeBackgroundStyleChanged();
}

void LibraryViewModel::setSpectrumTintMode(SpectrumTintMode mode)
{
    m_spectrumTintMode = mode;
    m_defaults.set(DefaultsKeys::spectrumTintMode, DefaultsValue::text(rawValue(mode)));
    Q_EMIT spectrumTintModeChanged();
}

void LibraryViewModel::setCustomSpectrumColor(const QColor& color)
{
    if (!color.isValid())
        return; // a colour chooser that was cancelled
    assignCustomSpectrumColor(color, srgbComponents(color));
}

void LibraryViewModel::assignCustomSpectrumColor(const QColor& color, std::optional<ColorComponents> components)
{
    m_customSpectrumColor = color;
    m_customSpectrumColorComponents = components;
    writeColor(m_defaults, DefaultsKeys::customSpectrumColor, components);
    Q_EMIT customSpectrumColorChanged();
}

void LibraryViewModel::setAmbientColor(const QColor& color)
{
    m_ambientColor = color;
    if (m_themeAccentMode == SpectrumTintMode::ambient)
        applyTheme(); // the accent follows the artwork
    Q_EMIT ambientColorChanged();
}

void LibraryViewModel::updateAmbientColor(const std::optional<QByteArray>& artworkData,
    const std::optional<QUrl>& coverURL, const std::optional<QColor>& fallback)
{
    const quint64 generation = ++m_ambientGeneration;
    m_tasks.start([viewModel = QPointer(this), generation, artworkData, coverURL, fallback]() mutable {
        // Decoding the artwork is the slow part; it touches only the copies it was given.
        const std::optional<QColor> color = ArtworkColor::ambientColor(artworkData, coverURL);
        // The guard is read on the main thread only, where the view model lives and dies.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [viewModel = std::move(viewModel), generation, color, fallback] {
                if (viewModel)
                    viewModel->finishAmbientColor(generation, color, fallback);
            },
            Qt::QueuedConnection);
    });
}

void LibraryViewModel::finishAmbientColor(
    quint64 generation, const std::optional<QColor>& color, const std::optional<QColor>& fallback)
{
    if (generation != m_ambientGeneration)
        return; // a newer request was made meanwhile
    setAmbientColor(color.value_or(fallback.value_or(AppTheme::defaultAccent())));
}

void LibraryViewModel::followSelectedAlbumArtwork()
{
    if (m_audio->hasLoadedFile())
        return; // the ambient colour follows the loaded track
    const std::optional<Album> album = selectedAlbum();
    if (!album)
        return;
    const QList<QColor>& colors = album->colors();
    updateAmbientColor(album->coverImageData(), album->coverURL(),
        colors.isEmpty() ? std::nullopt : std::optional<QColor>(colors.first()));
}

void LibraryViewModel::followEntryArtwork(const QueueItem& entry)
{
    const QList<QColor> colors = albumColors(entry.album, entry.artist);
    updateAmbientColor(
        entry.coverImageData, entry.coverURL, colors.isEmpty() ? std::nullopt : std::optional<QColor>(colors.first()));
}

ThemeChoices LibraryViewModel::themeChoices() const
{
    ThemeChoices choices;
    choices.accentMode = m_themeAccentMode;
    choices.customAccent = m_customThemeAccent;
    choices.ambientColor = m_ambientColor;
    choices.cornerStyle = m_themeCornerStyle;
    choices.backgroundStyle = m_themeBackgroundStyle;
    choices.spectrumTintMode = m_spectrumTintMode;
    choices.customSpectrumColor = m_customSpectrumColor;
    return choices;
}

QColor LibraryViewModel::resolvedThemeAccent() const
{
    return resolveTheme(themeChoices()).accent;
}

QColor LibraryViewModel::spectrumTint() const
{
    return resolveTheme(themeChoices()).spectrumTint;
}

double LibraryViewModel::ambientBackgroundBoost() const
{
    return resolveTheme(themeChoices()).ambientBackgroundBoost;
}

void LibraryViewModel::applyTheme()
{
    AppTheme::apply(resolveTheme(themeChoices()));
}

} // namespace quillmere
