#include "platform/DefaultsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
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
        const QByteArray bytes = file.readAll();
        file.close();
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            problem = parseError.errorString() + QStringLiteral(" at offset ") + QString::number(parseError.offset);
        else if (!document.isObject())
            problem = QStringLiteral("the file does not hold a JSON object");
        else {
            const QJsonObject object = document.object();
            result.values.reserve(object.size());
            for (auto it = object.begin(); it != object.end(); ++it)
                result.values.insert(it.key(), DefaultsValue::fromJsonValue(it.value()));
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
