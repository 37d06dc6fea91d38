#include "platform/DefaultsFile.h"

#include "platform/DefaultsJson.h"
#include "platform/StoredFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quillmere::DefaultsFile {
namespace {

// Many times what the largest library writes; a larger file was never ours,
// and reading it whole could take all the memory there is.
constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;

} // namespace

LoadResult load(const QString& path)
{
    LoadResult result;
    StoredFile::Reader file;
    QString problem;
    if (!file.open(path, kMaxFileBytes)) {
        if (file.failure() == StoredFile::Reader::Failure::missing)
            return result; // nothing there to read
        problem = file.errorText();
    } else if (const std::optional<QByteArray> bytes = file.map(); !bytes) {
        // Mapped rather than read: the file can be tens of megabytes, and a copy costs as much as the parse.
        problem = file.errorText();
    } else {
        DefaultsJson::ParseResult parsed = DefaultsJson::parse(*bytes);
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
    // Renamed in place, never copied: a copy would read (and could block on) what stands there.
    result.quarantinedPath = StoredFile::moveAside(path);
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
    return StoredFile::write(path, bytes, errorText);
}

} // namespace quillmere::DefaultsFile
