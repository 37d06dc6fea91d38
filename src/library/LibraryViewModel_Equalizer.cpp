// Equalizer settings and presets. Every change reaches the engine and the
// defaults at once; a gain or preamp changed by hand clears the preset id,
// except while a preset (or the restore at start) is being applied.

#include "library/LibraryViewModel.h"

#include "platform/Defaults.h"

#include <algorithm>

namespace quillmere {
namespace {

// Stored preset ids carry one of these prefixes, for example "builtin:rock", so built-in and user
// presets with the same name stay distinct.
const QString kBuiltInPrefix = QStringLiteral("builtin:");
const QString kUserPrefix = QStringLiteral("user:");

// A user preset holds the ten band gains followed by the preamp.
constexpr qsizetype kUserPresetLength = 11;

// Clears the guard when a preset operation ends, however it ends.
class PresetGuard {
public:
    // Sets the flag for the guard's lifetime; the flag must outlive the guard, since only a
    // reference is held.
    explicit PresetGuard(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~PresetGuard() { m_flag = false; }

private:
    bool& m_flag;
};

} // namespace

// Built once, on the first call. Each preset holds ten band gains and no preamp; applying one sets
// the preamp to 0.
const QList<LibraryViewModel::EQPreset>& LibraryViewModel::builtInEQPresets()
{
    static const QList<EQPreset> presets {
        { QStringLiteral("flat"), L10nKey::presetFlat, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { QStringLiteral("bassBoost"), L10nKey::presetBassBoost, { 6, 5, 4, 2, 0, 0, 0, 0, 0, 0 } },
        { QStringLiteral("trebleBoost"), L10nKey::presetTrebleBoost, { 0, 0, 0, 0, 0, 0, 1, 3, 5, 6 } },
        { QStringLiteral("vocal"), L10nKey::presetVocal, { -2, -1, 0, 2, 4, 4, 3, 1, 0, -1 } },
        { QStringLiteral("loudness"), L10nKey::presetLoudness, { 5, 4, 2, 0, -1, -1, 0, 2, 4, 5 } },
        { QStringLiteral("rock"), L10nKey::presetRock, { 4, 3, 1, 0, -1, 0, 1, 3, 4, 4 } },
        { QStringLiteral("jazz"), L10nKey::presetJazz, { 3, 2, 1, 2, -1, -1, 0, 1, 2, 3 } },
        { QStringLiteral("classical"), L10nKey::presetClassical, { 3, 2, 1, 0, 0, 0, -1, 1, 2, 3 } },
        { QStringLiteral("electronic"), L10nKey::presetElectronic, { 5, 4, 1, 0, -2, 1, 1, 3, 4, 5 } },
        { QStringLiteral("acoustic"), L10nKey::presetAcoustic, { 3, 3, 2, 1, 1, 1, 2, 2, 3, 2 } },
    };
    return presets;
}

// This does not go through eqSettingsChanged, so switching the equalizer on or off keeps the
// current preset id.
void LibraryViewModel::setEqEnabled(bool enabled)
{
    m_eqEnabled = enabled;
    applyEQ();
    m_defaults.set(DefaultsKeys::eqEnabled, DefaultsValue::boolean(enabled));
    Q_EMIT eqEnabledChanged();
}

// Through eqSettingsChanged, a hand-made change clears the preset id; while a preset is being
// applied, the id is kept.
void LibraryViewModel::setEqGains(QList<double> gains)
{
    m_eqGains = std::move(gains);
    eqSettingsChanged();
    Q_EMIT eqGainsChanged();
}

void LibraryViewModel::setEqPreamp(double preamp)
{
    m_eqPreamp = preamp;
    eqSettingsChanged();
    Q_EMIT eqPreampChanged();
}

// Nullopt removes the stored key instead of writing an empty text.
void LibraryViewModel::setCurrentEQPresetID(const std::optional<QString>& presetID)
{
    m_currentEQPresetID = presetID;
    if (presetID)
        m_defaults.set(DefaultsKeys::eqPresetID, DefaultsValue::text(*presetID));
    else
        m_defaults.remove(DefaultsKeys::eqPresetID);
    Q_EMIT currentEQPresetIDChanged();
}

// Each call rewrites the whole map to the defaults, with every preset stored as a number list.
void LibraryViewModel::setUserEQPresets(QMap<QString, QList<double>> presets)
{
    m_userEQPresets = std::move(presets);
    DefaultsValue::Dictionary stored;
    for (auto it = m_userEQPresets.cbegin(); it != m_userEQPresets.cend(); ++it)
        stored.insert(it.key(), DefaultsValue::numberList(it.value()));
    m_defaults.set(DefaultsKeys::eqUserPresets, DefaultsValue::dictionary(std::move(stored)));
    Q_EMIT userEQPresetsChanged();
}

void LibraryViewModel::applyEQ()
{
    // The engine clamps every value to -12...+12 dB; the settings keep what was asked for.
    m_audio->setEQ(m_eqEnabled, m_eqGains, m_eqPreamp);
}

// The engine is updated before the values are written to the defaults; the preset id is cleared
// first unless the guard is set.
void LibraryViewModel::eqSettingsChanged()
{
    if (!m_isApplyingEQPreset)
        setCurrentEQPresetID(std::nullopt);
    applyEQ();
    m_defaults.set(DefaultsKeys::eqGains10, DefaultsValue::numberList(m_eqGains));
    m_defaults.set(DefaultsKeys::eqPreamp, DefaultsValue::number(m_eqPreamp));
}

// An unknown id changes nothing. Inside the guard, setEqGains and setEqPreamp each reach the
// engine, and the final applyEQ runs after the guard has cleared.
void LibraryViewModel::applyBuiltInEQPreset(const QString& id)
{
    const QList<EQPreset>& presets = builtInEQPresets();
    const auto preset
        = std::find_if(presets.cbegin(), presets.cend(), [&](const EQPreset& candidate) { return candidate.id == id; });
    if (preset == presets.cend())
        return;
    {
        PresetGuard guard(m_isApplyingEQPreset);
        setEqGains(preset->gains);
        setEqPreamp(0);
        setCurrentEQPresetID(kBuiltInPrefix + preset->id);
    }
    applyEQ();
}

void LibraryViewModel::applyUserEQPreset(const QString& name)
{
    const auto entry = m_userEQPresets.constFind(name);
    // Only entries of exactly eleven values are applied; for example, a stored list of ten gains
    // without a preamp is ignored.
    if (entry == m_userEQPresets.cend() || entry->size() != kUserPresetLength)
        return;
    const QList<double> values = *entry;
    {
        PresetGuard guard(m_isApplyingEQPreset);
        // Splits the stored list back into the ten gains and the preamp at index 10.
        setEqGains(values.first(10));
        setEqPreamp(values.at(10));
        setCurrentEQPresetID(kUserPrefix + name);
    }
    applyEQ();
}

// The name is trimmed, so "  Night " is saved as "Night"; a blank name saves nothing, and an
// existing name is overwritten.
void LibraryViewModel::saveCurrentEQPreset(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    QList<double> values = m_eqGains;
    values.append(m_eqPreamp);
    QMap<QString, QList<double>> presets = m_userEQPresets;
    presets.insert(trimmed, values);
    setUserEQPresets(std::move(presets));
    // The settings already equal the saved values, so only the id is set, with nothing reapplied.
    setCurrentEQPresetID(kUserPrefix + trimmed);
}

// The name is used as given, without trimming. An absent name still rewrites the defaults and
// emits, and the current id is cleared only when it named this preset.
void LibraryViewModel::deleteUserEQPreset(const QString& name)
{
    QMap<QString, QList<double>> presets = m_userEQPresets;
    presets.remove(name);
    setUserEQPresets(std::move(presets));
    if (m_currentEQPresetID == kUserPrefix + name)
        setCurrentEQPresetID(std::nullopt);
}

} // namespace quillmere
