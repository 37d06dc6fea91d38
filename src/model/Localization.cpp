/*
 * Produces the user-visible texts in English or Simplified Chinese. Fixed texts come from two
 * lazily built tables indexed by L10nKey, and Chinese falls back to English key by key. Texts with
 * counts or titles are assembled here: where English has a singular form, it is used only for a
 * count of exactly 1, while the Chinese wording has one form for any count. resolve turns the
 * setting into a language and consults the system's preferred languages only for the system
 * setting.
 */
#include "model/Localization.h"

#include "model/LocalizationTables.h"
#include "platform/PreferredLanguages.h"

namespace quillmere {
namespace {

using Table = std::array<QString, kL10nKeyCount>;

Table buildTable(const std::array<l10n_tables::Entry, kL10nKeyCount>& entries)
{
    Table table;
    // Each entry's text lands at its key's index. A key that no entry names stays a null QString,
    // and a repeated key keeps the later entry's text.
    for (const auto& entry : entries)
        table[static_cast<std::size_t>(entry.key)] = QString::fromUtf16(entry.text);
    return table;
}

// Built independently: an English lookup never builds the Chinese table.
const Table& englishTable()
{
    // A function-local static is initialised once, on the first call, even when several threads
    // call at once.
    static const Table table = buildTable(l10n_tables::englishEntries());
    return table;
}

const Table& chineseTable()
{
    static const Table table = buildTable(l10n_tables::simplifiedChineseEntries());
    return table;
}

QString number(qint64 value)
{
    return QString::number(value); // plain ASCII digits, no grouping, leading '-'
}

bool isChinese(ResolvedLanguage language)
{
    return language == ResolvedLanguage::simplifiedChinese;
}

} // namespace

const std::array<L10nKey, kL10nKeyCount>& allL10nKeys()
{
    // The enumerators carry no explicit values, so casting 0 through kL10nKeyCount - 1 yields
    // every key in declaration order.
    static const std::array<L10nKey, kL10nKeyCount> keys = [] {
        std::array<L10nKey, kL10nKeyCount> list{};
        for (int i = 0; i < kL10nKeyCount; ++i)
            list[static_cast<std::size_t>(i)] = static_cast<L10nKey>(i);
        return list;
    }();
    return keys;
}

ResolvedLanguage systemResolvedLanguage()
{
    const QStringList languages = PreferredLanguages::current();
    // Only the first preferred language counts. "zh-TW" gives Chinese, "en-US" first with "zh-CN"
    // second gives English, and an empty list gives English.
    const QString first = languages.isEmpty() ? QString() : languages.first().toLower();
    return first.startsWith(QLatin1String("zh")) ? ResolvedLanguage::simplifiedChinese : ResolvedLanguage::english;
}

ResolvedLanguage resolve(AppLanguage setting)
{
    // The switch has no default, so any value outside the three cases also reaches the system
    // lookup.
    switch (setting) {
    case AppLanguage::english:
        return ResolvedLanguage::english;
    case AppLanguage::simplifiedChinese:
        return ResolvedLanguage::simplifiedChinese;
    case AppLanguage::system:
        break;
    }
    return systemResolvedLanguage();
}

namespace L10n {

QString text(L10nKey key, ResolvedLanguage language)
{
    const auto index = static_cast<std::size_t>(key);
    // A key outside the table gives an empty string rather than an out-of-bounds read.
    if (index >= static_cast<std::size_t>(kL10nKeyCount))
        return {};
    // Only a null Chinese slot falls back to English; an empty but non-null Chinese text is
    // returned as it is.
    if (isChinese(language) && !chineseTable()[index].isNull())
        return chineseTable()[index];
    return englishTable()[index];
}

QString playbackFailure(const QString& trackTitle, ResolvedLanguage language)
{
    // An empty title gives a generic sentence instead of empty quotes. Chinese sets titles in
    // corner brackets, English in straight quotes.
    if (isChinese(language))
        return trackTitle.isEmpty() ? QStringLiteral("无法播放此文件") : QStringLiteral("无法播放「") + trackTitle + u'」';
    return trackTitle.isEmpty() ? QStringLiteral("Can't play this file")
                                : QStringLiteral("Can't play \"") + trackTitle + u'"';
}

QString downloadingTrack(const QString& trackTitle, ResolvedLanguage language)
{
    if (isChinese(language))
        return QStringLiteral("正在从云盘下载「") + trackTitle + u'」';
    return QStringLiteral("Downloading \"") + trackTitle + QStringLiteral("\" from the cloud drive");
}

QString cloudDownloadRefused(const QString& trackTitle, ResolvedLanguage language)
{
    if (isChinese(language))
        return QStringLiteral("无法从云盘下载「") + trackTitle + u'」';
    return QStringLiteral("Couldn't download \"") + trackTitle + QStringLiteral("\" from the cloud drive");
}

QString maintenanceBadge(qint64 count, ResolvedLanguage language)
{
    // Chinese uses one form for every count, so only English checks for 1.
    if (isChinese(language))
        return number(count) + QStringLiteral(" 项待整理");
    if (count == 1)
        return QStringLiteral("1 item needs attention");
    return number(count) + QStringLiteral(" items need attention");
}

QString artistSummary(qint64 albums, qint64 tracks, ResolvedLanguage language)
{
    if (isChinese(language))
        return number(albums) + QStringLiteral(" 张专辑 - ") + number(tracks) + QStringLiteral(" 首歌曲");
    // Neither language varies this text by count.
    return number(albums) + QStringLiteral(" albums - ") + number(tracks) + QStringLiteral(" tracks");
}

QString visibleCount(qint64 count, ResolvedLanguage language)
{
    if (isChinese(language))
        return QStringLiteral("显示 ") + number(count) + QStringLiteral(" 首");
    return number(count) + QStringLiteral(" visible");
}

QString confirmRemoveMissing(qint64 count, ResolvedLanguage language)
{
    if (isChinese(language))
        return QStringLiteral("从资料库移除 ") + number(count)
            + QStringLiteral(" 个丢失的曲目？只移除条目，不会删除任何文件。");
    if (count == 1)
        return QStringLiteral("Remove 1 missing track from the library? The entry is removed; no files are deleted.");
    return QStringLiteral("Remove ") + number(count)
        + QStringLiteral(" missing tracks from the library? Entries are removed; no files are deleted.");
}

QString confirmRemoveDuplicates(qint64 groups, ResolvedLanguage language)
{
    if (isChinese(language))
        return QStringLiteral("清理 ") + number(groups)
            + QStringLiteral(" 组重复曲目的多余副本？每组保留一份，不会删除任何文件。");
    if (groups == 1)
        return QStringLiteral(
            "Remove extra copies in 1 duplicate group? One copy of each is kept; no files are deleted.");
    return QStringLiteral("Remove extra copies in ") + number(groups)
        + QStringLiteral(" duplicate groups? One copy of each is kept; no files are deleted.");
}

QString cloudDownloadStarted(qint64 count, ResolvedLanguage language)
{
    if (isChinese(language))
        return QStringLiteral("正在从云盘下载 ") + number(count) + QStringLiteral(" 首，完成后自动恢复可播放");
    if (count == 1)
        return QStringLiteral("Downloading 1 track from the cloud drive - it will be playable shortly");
    return QStringLiteral("Downloading ") + number(count)
        + QStringLiteral(" tracks from the cloud drive - they will be playable shortly");
}

QString cloudDownloadsRefused(qint64 count, ResolvedLanguage language)
{
    if (isChinese(language))
        return QStringLiteral("无法从云盘下载 ") + number(count) + QStringLiteral(" 首");
    if (count == 1)
        return QStringLiteral("Couldn't download 1 track from the cloud drive");
    return QStringLiteral("Couldn't download ") + number(count) + QStringLiteral(" tracks from the cloud drive");
}

QString playlistCount(qint64 count, ResolvedLanguage language)
{
    // Both languages use one form for any count.
    return number(count) + (isChinese(language) ? QStringLiteral(" 项") : QStringLiteral(" items"));
}

QString importResult(qint64 added, qint64 skipped, ResolvedLanguage language)
{
    const bool chinese = isChinese(language);
    // Traced cases: 0 added and 3 skipped gives "Already in playlist"; 2 added and 1 skipped gives
    // "Added 2, skipped 1"; 0 added and 0 skipped falls through to "Added 0 to playlist". A
    // negative skipped count is treated as none.
    if (added == 0 && skipped > 0)
        return chinese ? QStringLiteral("已在播放列表中") : QStringLiteral("Already in playlist");
    if (skipped >= 1) {
        if (chinese)
            return QStringLiteral("已加入 ") + number(added) + QStringLiteral(" 项，跳过 ") + number(skipped)
                + QStringLiteral(" 项");
        return QStringLiteral("Added ") + number(added) + QStringLiteral(", skipped ") + number(skipped);
    }
    if (chinese)
        return QStringLiteral("已加入 ") + number(added) + QStringLiteral(" 项到播放列表");
    return QStringLiteral("Added ") + number(added) + QStringLiteral(" to playlist");
}

QString unnamedFilesNotAdded(qint64 count, ResolvedLanguage language)
{
    if (isChinese(language))
        return number(count) + QStringLiteral(" 个文件未加入：路径不是有效的 UTF-8 编码");
    if (count == 1)
        return QStringLiteral("1 file not added: its path is not valid UTF-8");
    return number(count) + QStringLiteral(" files not added: their paths are not valid UTF-8");
}

QString importResult(qint64 added, qint64 skipped, qint64 unnamed, ResolvedLanguage language)
{
    const QString result = importResult(added, skipped, language);
    // A zero or negative count adds nothing. Otherwise the note follows after a full-width
    // semicolon in Chinese or "; " in English.
    if (unnamed <= 0)
        return result;
    return result + (isChinese(language) ? QStringLiteral("；") : QStringLiteral("; "))
        + unnamedFilesNotAdded(unnamed, language);
}

QString albumDuration(qint64 totalMinutes, ResolvedLanguage language)
{
    const bool chinese = isChinese(language);
    // For example, 45 gives "45 min", 135 gives 2 hours and 15 minutes ("2h 15m"), and 60 gives
    // "1h 0m". Minutes come from subtraction, which equals the remainder for non-negative totals.
    if (totalMinutes < 60)
        return number(totalMinutes) + (chinese ? QStringLiteral(" 分钟") : QStringLiteral(" min"));
    const qint64 hours = totalMinutes / 60;
    const qint64 minutes = totalMinutes - 60 * hours;
    if (chinese)
        return number(hours) + QStringLiteral(" 小时 ") + number(minutes) + QStringLiteral(" 分钟");
    return number(hours) + QStringLiteral("h ") + number(minutes) + u'm';
}

QString trackCount(qint64 count, ResolvedLanguage language)
{
    // Chinese uses one form for every count; English writes "1 track" only for exactly 1.
    if (isChinese(language))
        return number(count) + QStringLiteral(" 首");
    if (count == 1)
        return QStringLiteral("1 track");
    return number(count) + QStringLiteral(" tracks");
}

} // namespace L10n
} // namespace quillmere
