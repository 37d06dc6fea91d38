/*
 * Checks the localized text table and the helpers built on it. Every L10nKey must have English and
 * Chinese text, chosen keys must give exact texts, and no text may name another desktop's programs
 * or keys. It also checks how the system language is taken from the preferred-language list, how
 * counted messages are composed, and that setting enums map onto consecutive label keys. Preferred
 * languages come from a provider that PreferredLanguagesGuard installs for one scope, so each case
 * sees only its own list.
 */
#include "model/Localization.h"
#include "model/SettingEnums.h"
#include "platform/PreferredLanguages.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace quillmere {
namespace {

constexpr auto en = ResolvedLanguage::english;
constexpr auto zh = ResolvedLanguage::simplifiedChinese;

// Installs a provider that returns a fixed list, and sets an empty provider again on destruction.
// A failing assertion therefore cannot leave its list behind for later tests.
class PreferredLanguagesGuard {
public:
    explicit PreferredLanguagesGuard(QStringList languages)
    {
        PreferredLanguages::setProvider([languages] { return languages; });
    }
    ~PreferredLanguagesGuard() { PreferredLanguages::setProvider({}); }
};

TEST(LocalizationTest, EveryKeyHasATextInBothLanguages)
{
    const auto& keys = allL10nKeys();
    // Pins the number of keys, so a key added or removed shows up here along with its missing
    // texts.
    ASSERT_EQ(keys.size(), 144u);
    std::set<QString> englishTexts;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Each key's value must equal its position in allL10nKeys, so the list has no gaps,
        // repeats or reordered entries.
        EXPECT_EQ(static_cast<std::size_t>(keys[i]), i);
        EXPECT_FALSE(L10n::text(keys[i], en).isEmpty()) << "english text missing for key " << i;
        EXPECT_FALSE(L10n::text(keys[i], zh).isEmpty()) << "chinese text missing for key " << i;
        englishTexts.insert(L10n::text(keys[i], en));
    }
    // A shifted row would repeat or lose texts; only a few keys share an English text on purpose.
    EXPECT_GE(englishTexts.size(), 135u);
}

TEST(LocalizationTest, LooksUpExactTexts)
{
    struct Case {
        L10nKey key;
        ResolvedLanguage language;
        const char16_t* expected;
    };
    // Exact texts catch a row that moved onto the wrong key, which the non-empty check above
    // cannot see.
    const Case cases[] = {
        {L10nKey::appSubtitle, en, u"Local Hi-Fi Library"},
        {L10nKey::helpTitle, en, u"Quillmere Help"},
        {L10nKey::helpTitle, zh, u"Quillmere 帮助"},
        {L10nKey::libraryClean, en, u"Your library is tidy — nothing to clean up."},
        {L10nKey::newPlaylist, en, u"New Playlist..."},
        {L10nKey::newPlaylist, zh, u"新建播放列表…"},
        {L10nKey::helpImportBody, zh,
         u"把音频文件或文件夹拖进窗口，按 Ctrl+I，或在文件管理器中用 Quillmere 打开文件。文件保留在原位——不会复制或移动。"},
        {L10nKey::helpImportBody, en,
         u"Drag audio files or folders into the window, press Ctrl+I, or open files with Quillmere from your file "
         u"manager. Your files stay where they are — nothing is copied or moved."},
        {L10nKey::helpModesBody, zh, u"四种尺寸：系统托盘中波形图标的快捷控制、迷你播放器、主窗口、全屏黑胶视图。"},
        {L10nKey::deviceSwitchFailed, en, u"Couldn't switch output device - continuing on the previous one"},
        {L10nKey::bgOLED, en, u"Pure Black"},
        {L10nKey::playlist, en, u"Up Next"},
        {L10nKey::repeatOne, zh, u"单曲循环"},
        {L10nKey::repeatOne, en, u"Repeat one"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L10n::text(c.key, c.language), QString::fromUtf16(c.expected));
}

// The texts tell a user of this system what it has: no other desktop's
// programs, keys, menu bar or cloud service (a cloud placeholder beside a file
// is told of as a "cloud drive").
TEST(LocalizationTest, NoTextNamesAnotherDesktopsProgramsOrKeys)
{
    // Each name is searched as a plain substring of every text in both languages, so a name inside
    // a longer word fails as well.
    const QStringList foreign { "Cmd", "⌘", "Command", "Option", "Finder", "AirPods", "Control Center", "menu bar",
        "Dock", "访达", "控制中心", "菜单栏", "程序坞", "Mac", "iCloud" };
    for (const L10nKey key : allL10nKeys()) {
        for (const ResolvedLanguage language : { en, zh }) {
            const QString text = L10n::text(key, language);
            for (const QString& name : foreign)
                EXPECT_FALSE(text.contains(name)) << "key " << static_cast<int>(key) << ": " << text.toStdString();
        }
    }
}

TEST(LocalizationTest, SystemLanguageFollowsTheFirstPreferredLanguageOnEveryCall)
{
    struct Case {
        QStringList languages;
        ResolvedLanguage expected;
    };
    // Only the first preferred language counts. A zh tag of any script, region or letter case
    // gives Chinese; an English first entry wins over a later zh; and an empty list or any other
    // language falls back to English.
    const Case cases[] = {
        {{QStringLiteral("zh-Hant-TW"), QStringLiteral("en-US")}, zh},
        {{QStringLiteral("ZH-cn")}, zh},
        {{QStringLiteral("en-GB"), QStringLiteral("zh-CN")}, en},
        {{}, en},
        {{QStringLiteral("fr-FR")}, en},
    };
    for (const Case& c : cases) {
        // A new guard for each case, destroyed at the end of the iteration, so the resolution has
        // to follow the provider on every call instead of keeping an earlier answer.
        PreferredLanguagesGuard guard(c.languages);
        EXPECT_EQ(systemResolvedLanguage(), c.expected) << c.languages.join(u',').toStdString();
        // Only AppLanguage::system follows the provider; the explicit languages resolve the same
        // whatever list is installed.
        EXPECT_EQ(resolve(AppLanguage::system), c.expected);
        EXPECT_EQ(resolve(AppLanguage::english), en);
        EXPECT_EQ(resolve(AppLanguage::simplifiedChinese), zh);
    }
}

TEST(LocalizationTest, ComposesCountedTexts)
{
    struct Case {
        std::function<QString(ResolvedLanguage)> make;
        ResolvedLanguage language;
        const char16_t* expected;
    };
    using namespace L10n;
    // An empty name gives a generic sentence, while a blank one is still quoted: straight quotes
    // in English, corner brackets in Chinese. English plurals switch at exactly one, so 0 takes
    // the plural, yet artistSummary, playlistCount and visibleCount keep one form. importResult
    // says the item is already in the playlist only when nothing was added and something was
    // skipped. Its four-argument form appends the UTF-8 clause only for a non-zero count.
    // albumDuration switches to hours at 60 minutes, and negative track counts pass through with
    // the plural.
    const Case cases[] = {
        {[](auto l) { return playbackFailure(QString(), l); }, en, u"Can't play this file"},
        {[](auto l) { return playbackFailure(QStringLiteral(" "), l); }, en, u"Can't play \" \""},
        {[](auto l) { return playbackFailure(QStringLiteral("Song"), l); }, en, u"Can't play \"Song\""},
        {[](auto l) { return playbackFailure(QString(), l); }, zh, u"无法播放此文件"},
        {[](auto l) { return playbackFailure(QStringLiteral("歌"), l); }, zh, u"无法播放「歌」"},
        {[](auto l) { return downloadingTrack(QStringLiteral("Song"), l); }, en,
         u"Downloading \"Song\" from the cloud drive"},
        {[](auto l) { return downloadingTrack(QStringLiteral("Song"), l); }, zh, u"正在从云盘下载「Song」"},
        {[](auto l) { return cloudDownloadRefused(QStringLiteral("Song"), l); }, en,
         u"Couldn't download \"Song\" from the cloud drive"},
        {[](auto l) { return cloudDownloadRefused(QStringLiteral("歌"), l); }, zh, u"无法从云盘下载「歌」"},
        {[](auto l) { return maintenanceBadge(1, l); }, en, u"1 item needs attention"},
        {[](auto l) { return maintenanceBadge(0, l); }, en, u"0 items need attention"},
        {[](auto l) { return maintenanceBadge(1, l); }, zh, u"1 项待整理"},
        {[](auto l) { return artistSummary(1, 1, l); }, en, u"1 albums - 1 tracks"},
        {[](auto l) { return artistSummary(2, 14, l); }, zh, u"2 张专辑 - 14 首歌曲"},
        {[](auto l) { return visibleCount(12000, l); }, en, u"12000 visible"},
        {[](auto l) { return visibleCount(3, l); }, zh, u"显示 3 首"},
        {[](auto l) { return confirmRemoveMissing(1, l); }, en,
         u"Remove 1 missing track from the library? The entry is removed; no files are deleted."},
        {[](auto l) { return confirmRemoveMissing(4, l); }, en,
         u"Remove 4 missing tracks from the library? Entries are removed; no files are deleted."},
        {[](auto l) { return confirmRemoveMissing(1, l); }, zh,
         u"从资料库移除 1 个丢失的曲目？只移除条目，不会删除任何文件。"},
        {[](auto l) { return confirmRemoveDuplicates(1, l); }, en,
         u"Remove extra copies in 1 duplicate group? One copy of each is kept; no files are deleted."},
        {[](auto l) { return confirmRemoveDuplicates(0, l); }, en,
         u"Remove extra copies in 0 duplicate groups? One copy of each is kept; no files are deleted."},
        {[](auto l) { return confirmRemoveDuplicates(2, l); }, zh,
         u"清理 2 组重复曲目的多余副本？每组保留一份，不会删除任何文件。"},
        {[](auto l) { return cloudDownloadStarted(1, l); }, en,
         u"Downloading 1 track from the cloud drive - it will be playable shortly"},
        {[](auto l) { return cloudDownloadStarted(5, l); }, en,
         u"Downloading 5 tracks from the cloud drive - they will be playable shortly"},
        {[](auto l) { return cloudDownloadStarted(5, l); }, zh, u"正在从云盘下载 5 首，完成后自动恢复可播放"},
        {[](auto l) { return cloudDownloadsRefused(1, l); }, en, u"Couldn't download 1 track from the cloud drive"},
        {[](auto l) { return cloudDownloadsRefused(5, l); }, en, u"Couldn't download 5 tracks from the cloud drive"},
        {[](auto l) { return cloudDownloadsRefused(5, l); }, zh, u"无法从云盘下载 5 首"},
        {[](auto l) { return playlistCount(1, l); }, en, u"1 items"},
        {[](auto l) { return playlistCount(7, l); }, zh, u"7 项"},
        {[](auto l) { return importResult(0, 3, l); }, en, u"Already in playlist"},
        {[](auto l) { return importResult(0, 0, l); }, en, u"Added 0 to playlist"},
        {[](auto l) { return importResult(2, 1, l); }, en, u"Added 2, skipped 1"},
        {[](auto l) { return importResult(0, 3, l); }, zh, u"已在播放列表中"},
        {[](auto l) { return importResult(2, 1, l); }, zh, u"已加入 2 项，跳过 1 项"},
        {[](auto l) { return importResult(5, 0, l); }, zh, u"已加入 5 项到播放列表"},
        {[](auto l) { return unnamedFilesNotAdded(1, l); }, en, u"1 file not added: its path is not valid UTF-8"},
        {[](auto l) { return importResult(2, 1, 3, l); }, en,
         u"Added 2, skipped 1; 3 files not added: their paths are not valid UTF-8"},
        {[](auto l) { return importResult(5, 0, 0, l); }, en, u"Added 5 to playlist"},
        {[](auto l) { return importResult(0, 2, 1, l); }, zh, u"已在播放列表中；1 个文件未加入：路径不是有效的 UTF-8 编码"},
        {[](auto l) { return albumDuration(59, l); }, en, u"59 min"},
        {[](auto l) { return albumDuration(60, l); }, en, u"1h 0m"},
        {[](auto l) { return albumDuration(125, l); }, en, u"2h 5m"},
        {[](auto l) { return albumDuration(125, l); }, zh, u"2 小时 5 分钟"},
        {[](auto l) { return albumDuration(42, l); }, zh, u"42 分钟"},
        {[](auto l) { return trackCount(1, l); }, en, u"1 track"},
        {[](auto l) { return trackCount(0, l); }, en, u"0 tracks"},
        {[](auto l) { return trackCount(1, l); }, zh, u"1 首"},
        {[](auto l) { return trackCount(-2, l); }, en, u"-2 tracks"},
    };
    // The case index goes into the failure message because the lambdas themselves print nothing
    // that tells the cases apart.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].make(cases[i].language), QString::fromUtf16(cases[i].expected)) << "case " << i;
}

TEST(LocalizationTest, SettingCasesHaveConsecutiveLabelKeys)
{
    // Views take a setting's label as the group's first key plus the case index.
    for (std::size_t i = 0; i < allCases<PlaybackRepeatMode>().size(); ++i)
        EXPECT_EQ(static_cast<int>(labelKey(allCases<PlaybackRepeatMode>()[i])),
                  static_cast<int>(L10nKey::repeatOff) + static_cast<int>(i));
    for (std::size_t i = 0; i < allCases<SpectrumTintMode>().size(); ++i)
        EXPECT_EQ(static_cast<int>(labelKey(allCases<SpectrumTintMode>()[i])),
                  static_cast<int>(L10nKey::tintAmbient) + static_cast<int>(i));
    for (std::size_t i = 0; i < allCases<CornerStyle>().size(); ++i)
        EXPECT_EQ(static_cast<int>(labelKey(allCases<CornerStyle>()[i])),
                  static_cast<int>(L10nKey::cornerSharp) + static_cast<int>(i));
    for (std::size_t i = 0; i < allCases<BackgroundStyle>().size(); ++i)
        EXPECT_EQ(static_cast<int>(labelKey(allCases<BackgroundStyle>()[i])),
                  static_cast<int>(L10nKey::bgDark) + static_cast<int>(i));
    // LibraryMode is checked on one case only: songs takes the tracks label.
    EXPECT_EQ(labelKey(LibraryMode::songs), L10nKey::tracks);
}

} // namespace
} // namespace quillmere
