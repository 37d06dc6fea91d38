/*
 * Reads every persisted setting from the defaults store into one StoredSettings, each key through
 * a small reader that gives nothing for a value of the wrong shape. Case names are read from text,
 * flags accept a boolean or a number, and colours need exactly three numbers. The tables and
 * presets are rejected as a whole when any entry fails. The three largest per-track collections
 * are converted on the work pool while the loudness table is built on the calling thread, which
 * then waits for all three before going on.
 */
#include "library/StoredSettings.h"

#include "platform/Defaults.h"
#include "platform/WorkPool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace quillmere {
namespace {

// A non-text value gives nothing without consulting fromRawValue.
template <typename E> std::optional<E> readCase(const DefaultsValue& value)
{
    const std::optional<QString> text = value.toText();
    return text ? fromRawValue<E>(*text) : std::nullopt;
}

// A stored flag; a number reads as true when it is not 0; anything else reads false.
bool readFlag(const DefaultsValue& value)
{
    if (const std::optional<bool> flag = value.toBool())
        return *flag;
    if (const std::optional<double> number = value.toNumber())
        return *number != 0;
    return false;
}

// Two or four numbers, or a value that is not a number list, give nothing; the three numbers are
// taken as they are, without clamping.
std::optional<ColorComponents> readColor(const DefaultsValue& value)
{
    const std::optional<QList<double>> numbers = value.toNumberList();
    if (!numbers || numbers->size() != 3)
        return std::nullopt;
    return ColorComponents { numbers->at(0), numbers->at(1), numbers->at(2) };
}

// One entry that is not an integer drops the whole table, not just that entry.
std::optional<PathTable<qint64>> readIntegerTable(const DefaultsValue& value)
{
    if (value.type() != DefaultsValue::Type::Dictionary)
        return std::nullopt;
    const DefaultsValue::Dictionary entries = value.toDictionary();
    PathTable<qint64> table;
    table.reserve(entries.size());
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const std::optional<qint64> integer = it.value().toInteger();
        if (!integer)
            return std::nullopt;
        table.insert(it.key(), *integer);
    }
    return table;
}

// Any entry that is not a list of numbers rejects the whole table.
std::optional<PathTable<QList<double>>> readNumberListTable(const DefaultsValue& value)
{
    if (value.type() != DefaultsValue::Type::Dictionary)
        return std::nullopt;
    const DefaultsValue::Dictionary entries = value.toDictionary();
    PathTable<QList<double>> table;
    table.reserve(entries.size());
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        std::optional<QList<double>> numbers = it.value().toNumberList();
        if (!numbers)
            return std::nullopt;
        table.insert(it.key(), std::move(*numbers));
    }
    return table;
}

// The same rule as the number-list table, but into a QMap, so the presets come back ordered by
// key.
std::optional<QMap<QString, QList<double>>> readPresets(const DefaultsValue& value)
{
    if (value.type() != DefaultsValue::Type::Dictionary)
        return std::nullopt;
    const DefaultsValue::Dictionary entries = value.toDictionary();
    QMap<QString, QList<double>> presets;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        std::optional<QList<double>> numbers = it.value().toNumberList();
        if (!numbers)
            return std::nullopt;
        presets.insert(it.key(), std::move(*numbers));
    }
    return presets;
}

} // namespace

StoredSettings StoredSettings::read(const Defaults& defaults)
{
    namespace Keys = DefaultsKeys;
    StoredSettings stored;

    stored.language = readCase<AppLanguage>(defaults.value(Keys::language));
    stored.repeatMode = readCase<PlaybackRepeatMode>(defaults.value(Keys::repeatMode));
    // An out-of-range volume is clamped rather than dropped: 1.7 reads as 1.0, and -0.2 reads as
    // 0.0.
    if (const std::optional<double> volume = defaults.value(Keys::volume).toNumber())
        stored.volume = std::clamp(*volume, 0.0, 1.0);
    stored.shuffleEnabled = readFlag(defaults.value(Keys::shuffleEnabled));
    // Only a present key is read, so an absent key leaves the panel setting unset, whereas shuffle
    // reads false when it is absent.
    if (defaults.contains(Keys::showNowPlayingPanel))
        stored.showNowPlayingPanel = readFlag(defaults.value(Keys::showNowPlayingPanel));
    stored.spectrumTintMode = readCase<SpectrumTintMode>(defaults.value(Keys::spectrumTintMode));
    stored.customSpectrumColor = readColor(defaults.value(Keys::customSpectrumColor));

    const std::optional<QList<double>> gains = defaults.value(Keys::eqGains10).toNumberList();
    // A gains list of any length other than ten is ignored as a whole.
    if (gains && gains->size() == 10)
        stored.eqGains = gains;
    // A present preamp that is not a number reads as 0 rather than as absent.
    if (defaults.contains(Keys::eqPreamp))
        stored.eqPreamp = defaults.value(Keys::eqPreamp).toNumber().value_or(0.0);
    stored.userEQPresets = readPresets(defaults.value(Keys::eqUserPresets));
    stored.eqPresetID = defaults.value(Keys::eqPresetID).toText();
    stored.eqEnabled = readFlag(defaults.value(Keys::eqEnabled));

    // The per-track tables may hold tens of thousands of entries each; they are
    // made at the same time on worker threads from the store's immutable values.
    const DefaultsValue loved = defaults.value(Keys::lovedPaths);
    const DefaultsValue ratings = defaults.value(Keys::trackRatings);
    const DefaultsValue counts = defaults.value(Keys::playCounts);
    const DefaultsValue loudness = defaults.value(Keys::trackLoudness);
    // The tasks capture by reference, so stored and the three values must outlive them, and each
    // task writes only its own member.
    QFuture<void> lovedDone = QtConcurrent::run(&workPool(), [&] {
        if (const std::optional<QStringList> paths = loved.toTextList())
            stored.lovedPaths = PathSet::fromList(*paths);
    });
    QFuture<void> ratingsDone
        = QtConcurrent::run(&workPool(), [&] { stored.trackRatings = readIntegerTable(ratings); });
    QFuture<void> countsDone = QtConcurrent::run(&workPool(), [&] { stored.playCounts = readIntegerTable(counts); });
    stored.trackLoudness = readNumberListTable(loudness);
    // All three waits must come before the return, or a task could still be writing into the local
    // being returned.
    lovedDone.waitForFinished();
    ratingsDone.waitForFinished();
    countsDone.waitForFinished();
    if (const std::optional<QByteArray> bytes = defaults.value(Keys::playlists).toBytes())
        stored.playlists = Playlist::decodeList(*bytes);

    stored.themeAccentMode = readCase<SpectrumTintMode>(defaults.value(Keys::themeAccentMode));
    stored.customThemeAccent = readColor(defaults.value(Keys::customThemeAccent));
    stored.themeCornerStyle = readCase<CornerStyle>(defaults.value(Keys::themeCornerStyle));
    stored.themeBackgroundStyle = readCase<BackgroundStyle>(defaults.value(Keys::themeBackgroundStyle));
    stored.showRemainingTime = readFlag(defaults.value(Keys::showRemainingTime));

    stored.outputDeviceName = defaults.value(Keys::outputDeviceName).toText();
    stored.soundCheckEnabled = readFlag(defaults.value(Keys::soundCheckEnabled));
    return stored;
}

} // namespace quillmere
