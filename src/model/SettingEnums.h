#pragma once

// Setting enumerations whose cases are stored by name or drive the browse
// state. For each: the cases in picker order, the raw value (the case name),
// exact construction from a raw text, and the text key it is shown under.
//
//   allCases<E>()          every case in order
//   rawValue(e)            the case name
//   fromRawValue<E>(text)  the case of that exact, case-sensitive name, if any
//   labelKey(e)            the L10nKey the windows show for the case

#include "model/Localization.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>

namespace quillmere {

enum class PlaybackRepeatMode { off, all, one };
enum class LibraryMode { albums, songs, artists };
enum class SidebarItem { library, albums, artists, tracks, loved };
enum class CornerStyle { sharp, standard, round };
enum class BackgroundStyle { dark, oled, ambient };
// The source of the accent colour and of the spectrum colour: one type for both settings.
enum class SpectrumTintMode { ambient, mint, gold, sunset, custom };

template <typename E>
struct EnumInfo;

template <typename E, std::size_t N>
struct EnumTable {
    std::array<E, N> cases;
    std::array<std::string_view, N> names;
    std::array<L10nKey, N> labels;
};

template <>
struct EnumInfo<PlaybackRepeatMode> {
    static constexpr EnumTable<PlaybackRepeatMode, 3> table{
        {PlaybackRepeatMode::off, PlaybackRepeatMode::all, PlaybackRepeatMode::one},
        {"off", "all", "one"},
        {L10nKey::repeatOff, L10nKey::repeatAll, L10nKey::repeatOne}};
};

template <>
struct EnumInfo<LibraryMode> {
    static constexpr EnumTable<LibraryMode, 3> table{
        {LibraryMode::albums, LibraryMode::songs, LibraryMode::artists},
        {"albums", "songs", "artists"},
        {L10nKey::albums, L10nKey::tracks, L10nKey::artists}};
};

template <>
struct EnumInfo<SidebarItem> {
    static constexpr EnumTable<SidebarItem, 5> table{
        {SidebarItem::library, SidebarItem::albums, SidebarItem::artists, SidebarItem::tracks, SidebarItem::loved},
        {"library", "albums", "artists", "tracks", "loved"},
        {L10nKey::library, L10nKey::albums, L10nKey::artists, L10nKey::tracks, L10nKey::loved}};
};

template <>
struct EnumInfo<CornerStyle> {
    static constexpr EnumTable<CornerStyle, 3> table{
        {CornerStyle::sharp, CornerStyle::standard, CornerStyle::round},
        {"sharp", "standard", "round"},
        {L10nKey::cornerSharp, L10nKey::cornerStandard, L10nKey::cornerRound}};
};

template <>
struct EnumInfo<BackgroundStyle> {
    static constexpr EnumTable<BackgroundStyle, 3> table{
        {BackgroundStyle::dark, BackgroundStyle::oled, BackgroundStyle::ambient},
        {"dark", "oled", "ambient"},
        {L10nKey::bgDark, L10nKey::bgOLED, L10nKey::bgAmbient}};
};

template <>
struct EnumInfo<SpectrumTintMode> {
    static constexpr EnumTable<SpectrumTintMode, 5> table{
        {SpectrumTintMode::ambient, SpectrumTintMode::mint, SpectrumTintMode::gold, SpectrumTintMode::sunset,
         SpectrumTintMode::custom},
        {"ambient", "mint", "gold", "sunset", "custom"},
        {L10nKey::tintAmbient, L10nKey::tintMint, L10nKey::tintGold, L10nKey::tintSunset, L10nKey::tintCustom}};
};

// The language setting is listed like the others; it has no label key of its own.
template <>
struct EnumInfo<AppLanguage> {
    static constexpr EnumTable<AppLanguage, 3> table{
        {AppLanguage::english, AppLanguage::simplifiedChinese, AppLanguage::system},
        {"english", "simplifiedChinese", "system"},
        {L10nKey::language, L10nKey::language, L10nKey::language}};
};

template <typename E>
constexpr const auto& allCases()
{
    return EnumInfo<E>::table.cases;
}

template <typename E>
constexpr std::size_t caseIndex(E value)
{
    const auto& cases = EnumInfo<E>::table.cases;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i] == value)
            return i;
    }
    return 0;
}

template <typename E>
QString rawValue(E value)
{
    const std::string_view name = EnumInfo<E>::table.names[caseIndex(value)];
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

template <typename E>
std::optional<E> fromRawValue(QStringView text)
{
    const auto& table = EnumInfo<E>::table;
    for (std::size_t i = 0; i < table.names.size(); ++i) {
        const std::string_view name = table.names[i];
        if (text == QLatin1StringView(name.data(), static_cast<qsizetype>(name.size())))
            return table.cases[i];
    }
    return std::nullopt;
}

template <typename E>
constexpr L10nKey labelKey(E value)
{
    return EnumInfo<E>::table.labels[caseIndex(value)];
}

} // namespace quillmere
