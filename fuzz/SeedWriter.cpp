// Writes the JSON seeds of the fuzz targets with the project's own writers,
// into <folder>/defaults_json and <folder>/metadata_cache_index: what the
// defaults file and the metadata cache's index really hold, in small.

#include "model/CachedTrackMetadata.h"
#include "platform/DefaultsJson.h"
#include "platform/DefaultsValue.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <limits>

using namespace quillmere;

namespace {

// Opens the file truncated, so an older seed of the same name is replaced; the && skips the write
// when the open fails, and a short write also counts as failure.
bool save(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Serialises a value with the same writer the defaults file uses, into a fresh buffer, so each
// seed is exactly what the project itself would write.
QByteArray json(const DefaultsValue& value)
{
    QByteArray out;
    DefaultsJson::write(value, out);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the seed folder, is accepted; a wrong count exits with 2, which keeps
    // it apart from the 1 that means a folder or file could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString defaults = root.filePath(QStringLiteral("defaults_json"));
    const QString index = root.filePath(QStringLiteral("metadata_cache_index"));
    // mkpath creates missing parent folders and also succeeds when the folder already exists, so
    // rerunning into the same root works.
    if (!QDir().mkpath(defaults) || !QDir().mkpath(index))
        return 1;

    // Four entries whose keys are paths with non-ASCII characters and embedded quotes, with values
    // 0, 0.25, 0.5 and 0.75.
    DefaultsValue::Dictionary table;
    for (int i = 0; i < 4; ++i)
        table.insert(
            QStringLiteral("/home/listener/Music/\u00e9t\u00e9 \"%1\".flac").arg(i), DefaultsValue::number(i * 0.25));
    DefaultsValue::Dictionary settings;
    settings.insert(QStringLiteral("Volume"), DefaultsValue::number(0.8));
    settings.insert(QStringLiteral("Shuffle"), DefaultsValue::boolean(true));
    // The \U escape is a code point above U+FFFF, so the writer must handle a UTF-16 surrogate
    // pair as well as non-ASCII text.
    settings.insert(QStringLiteral("Language"), DefaultsValue::text(QStringLiteral("zh-Hans \u4e2d\u6587 \U0001F3B5")));
    // The key starts with a dollar sign and the value holds braces, brackets, a comma, a quote, a
    // backslash and a newline, all of which the writer has to escape.
    settings.insert(QStringLiteral("$dollar"), DefaultsValue::text(QStringLiteral("}{,][\"\\\n")));
    // Raw bytes including a zero byte and 0xff, which cannot travel as plain text.
    settings.insert(QStringLiteral("Bookmark"), DefaultsValue::bytes(QByteArrayLiteral("\x00\x01\xfe\xff bookmark")));
    // Covers a negative whole number, a fraction, the smallest subnormal double and a value near
    // the top of the double range.
    settings.insert(QStringLiteral("Gains"),
        DefaultsValue::list({ DefaultsValue::number(-12), DefaultsValue::number(3.5),
            DefaultsValue::number(std::numeric_limits<double>::denorm_min()), DefaultsValue::number(1e300) }));
    settings.insert(QStringLiteral("Ratings"), DefaultsValue::dictionary(table));
    // A default-constructed value, stored under its own key.
    settings.insert(QStringLiteral("Nothing"), DefaultsValue());
    // Each later save is chained with &&, so after the first failure no further seed is written
    // and the program exits with 1.
    bool ok = save(defaults + QStringLiteral("/settings.json"), json(DefaultsValue::dictionary(settings)));
    // A top-level value that is not a dictionary: 40 bytes of 'q'.
    ok = ok && save(defaults + QStringLiteral("/blob.json"), json(DefaultsValue::bytes(QByteArray(40, 'q'))));
    // Empty list, empty dictionary and empty text, nested in a list.
    ok = ok
        && save(defaults + QStringLiteral("/list.json"),
            json(DefaultsValue::list(
                { DefaultsValue::list({}), DefaultsValue::dictionary({}), DefaultsValue::text({}) })));

    QList<CachedTrackMetadata> records;
    // Three records that differ in their optional fields: record 1 has no durationSeconds, only
    // record 0 has a cover path, and only record 2 has embedded artwork.
    for (int i = 0; i < 3; ++i) {
        CachedTrackMetadata record;
        record.path = QStringLiteral("/home/listener/Music/Album/%1 Track \u266a.flac").arg(i + 1);
        // A fractional date with six decimals, one apart per record, to check that decimal digits
        // survive the round trip.
        record.modificationDate = 750000000.123456 + i;
        record.title = QStringLiteral("Track \"%1\"").arg(i + 1);
        record.artist = QStringLiteral("Artist");
        record.album = QStringLiteral("Album \u4e13\u8f91");
        record.genre = QStringLiteral("Local File");
        record.year = 2020 + i;
        record.duration = QStringLiteral("3:0%1").arg(i);
        if (i != 1)
            record.durationSeconds = 180.5 + i;
        record.quality = QStringLiteral("FLAC 44.1 kHz / 16-bit");
        record.sampleRate = QStringLiteral("44.1 kHz");
        record.bitDepth = QStringLiteral("16-bit");
        if (i == 0)
            record.coverURLPath = QStringLiteral("/home/listener/Music/Album/cover.jpg");
        record.hasEmbeddedArtwork = i == 2;
        records.append(record);
    }
    // Seeds for three records, one record and an empty list.
    ok = ok && save(index + QStringLiteral("/three.json"), CachedTrackMetadata::encodeList(records));
    ok = ok && save(index + QStringLiteral("/one.json"), CachedTrackMetadata::encodeList({ records.first() }));
    ok = ok && save(index + QStringLiteral("/empty.json"), CachedTrackMetadata::encodeList({}));
    return ok ? 0 : 1;
}
