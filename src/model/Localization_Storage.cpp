// The status line's notices about the settings file and the metadata cache:
// what could not be read or written, and where the user finds it.

#include "model/LocalizationStorage.h"

#include <QDir>

namespace quillmere::L10n {
namespace {

bool isChinese(ResolvedLanguage language)
{
    return language == ResolvedLanguage::simplifiedChinese;
}

// The path with the home folder written "~", so that the status line has room for what matters.
QString shown(const QString& path)
{
    const QString home = QDir::homePath();
    if (home.size() > 1 && path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

} // namespace

QString settingsUnreadable(const QString& keptAs, ResolvedLanguage language)
{
    if (keptAs.isEmpty()) {
        return isChinese(language) ? QStringLiteral("无法读取设置，更改将不会被保存")
                                   : QStringLiteral("Settings could not be read; changes will not be saved");
    }
    if (isChinese(language))
        return QStringLiteral("无法读取设置，已使用默认设置；原文件保存在 ") + shown(keptAs);
    return QStringLiteral("Settings could not be read and were reset; old file kept as ") + shown(keptAs);
}

QString settingsNotSaved(const QString& path, ResolvedLanguage language)
{
    if (isChinese(language))
        return QStringLiteral("无法保存设置到 ") + shown(path);
    return QStringLiteral("Settings could not be saved to ") + shown(path);
}

QString cacheNotSaved(const QString& folder, ResolvedLanguage language)
{
    if (isChinese(language))
        return QStringLiteral("无法保存资料库缓存到 ") + shown(folder);
    return QStringLiteral("The library cache could not be saved to ") + shown(folder);
}

} // namespace quillmere::L10n
