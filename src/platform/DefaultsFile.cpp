#include "platform/DefaultsFile.h"

#include "platform/DefaultsJson.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace quillmere::DefaultsFile {
namespace {

// Moves the unreadable file out of the way, keeping it for the user to inspect.
QString quarantine(const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int attempt = 1; QFileInfo::exists(target); ++attempt)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(attempt);
    return QFile::rename(path, target) ? target : QString();
}

} // namespace

LoadResult load(const QString& path)
{
    LoadResult result;
    QFile file(path);
    if (!file.exists())
        return result;

    QString problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        // Mapped rather than read: the file can be tens of megabytes, and a copy
        // costs as much as the parse. An empty or unmappable file is read instead.
        const qint64 size = file.size();
        uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
        const QByteArray bytes
            = mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size) : file.readAll();
        DefaultsJson::ParseResult parsed = DefaultsJson::parse(bytes);
        file.close(); // unmaps; nothing parsed refers to the mapped bytes
        if (!parsed.value)
            problem = parsed.errorText;
        else if (parsed.value->type() != DefaultsValue::Type::Dictionary)
            problem = QStringLiteral("the file does not hold a JSON object");
        else {
            result.values = parsed.value->toDictionary();
            return result;
        }
    }

    result.errorText = problem;
    result.quarantinedPath = quarantine(path);
    return result;
}

QByteArray serialize(const Contents& values)
{
    QStringList keys = values.keys();
    std::sort(keys.begin(), keys.end());
    QByteArray out;
    out.append('{');
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i > 0)
            out.append(",\n");
        out.append(DefaultsValue::text(keys[i]).toJson());
        out.append(':');
        out.append(values.value(keys[i]).toJson());
    }
    out.append("}\n");
    return out;
}

bool save(const QString& path, const Contents& values, QString* errorText)
{
    const QByteArray bytes = serialize(values);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace quillmere::DefaultsFile
