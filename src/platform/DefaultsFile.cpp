#include "platform/DefaultsFile.h"

#include "platform/DefaultsJson.h"
#include "platform/HeaderFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quillmere::DefaultsFile {
namespace {

// Moves the unreadable file out of the way, keeping it for the user to inspect.
QString quarantine(const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int attempt = 1; QFileInfo::exists(target); ++attempt)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(attempt);
    // Renamed in place, never copied: a copy would read (and could block on) what stands there.
    return std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0 ? target
                                                                                                        : QString();
}

} // namespace

LoadResult load(const QString& path)
{
    LoadResult result;
    // Opened without blocking and judged by the opened descriptor: a pipe or a
    // device in the file's place would otherwise hold the start up for ever.
    HeaderFile opened;
    QString problem;
    if (!opened.open(path, HeaderFile::ReadAhead::on)) {
        switch (opened.failure()) {
        case HeaderFile::Failure::system:
            if (opened.systemError() == ENOENT || opened.systemError() == ENOTDIR)
                return result; // nothing there to read
            problem = QString::fromLocal8Bit(std::strerror(opened.systemError()));
            break;
        case HeaderFile::Failure::folder:
            problem = QStringLiteral("a folder stands in the file's place");
            break;
        case HeaderFile::Failure::notRegularFile:
        case HeaderFile::Failure::none:
            problem = QStringLiteral("not a regular file (a pipe, socket or device)");
            break;
        }
    } else {
        QFile file;
        if (!file.open(opened.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            problem = file.errorString();
        } else {
            // Mapped rather than read: the file can be tens of megabytes, and a copy
            // costs as much as the parse. An empty or unmappable file is read instead.
            const qint64 size = opened.size();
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
