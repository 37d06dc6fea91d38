/*
 * Turns durations and byte counts into short display texts. formatDuration writes whole seconds as
 * m:ss, or as h:mm:ss from one hour up. byteCountString picks a decimal unit (steps of 1000) and
 * drops trailing zeros through trimmedDecimal. fileSizeString applies it to a local file that
 * exists and is not a folder.
 */
#include "model/TrackMetadataLoader.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

namespace quillmere::TrackMetadataLoader {
namespace {

// Drops trailing zeros of a fixed-point text: "1.50" -> "1.5", "2.00" -> "2".
QString trimmedDecimal(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Only a text with a decimal point is trimmed: with 0 decimals there is none, so "100" keeps
    // its zeros.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

} // namespace

QString formatDuration(double seconds)
{
    qint64 total = 0;
    // Casting a double at or above the qint64 range would be undefined, so such values saturate.
    // Zero, negative and NaN give 0, so the text is never negative. For example, -3 gives "0:00"
    // and 125.9 truncates to 125, giving "2:05".
    if (seconds >= static_cast<double>(std::numeric_limits<qint64>::max()))
        total = std::numeric_limits<qint64>::max();
    else if (seconds > 0) // also false for NaN
        total = static_cast<qint64>(seconds);

    // Minutes are not padded when they lead: 3725 s gives "1:02:05" and 59 s gives "0:59".
    if (total < 3600)
        return QString::asprintf("%lld:%02lld", static_cast<long long>(total / 60), static_cast<long long>(total % 60));
    return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(total / 3600),
                             static_cast<long long>((total % 3600) / 60), static_cast<long long>(total % 60));
}

QString byteCountString(qint64 bytes, ResolvedLanguage language)
{
    const bool chinese = language == ResolvedLanguage::simplifiedChinese;
    // Zero and negative counts both show the zero text rather than a negative size.
    if (bytes <= 0)
        return chinese ? QStringLiteral("零 KB") : QStringLiteral("Zero KB");
    if (bytes < 1000) {
        if (chinese)
            return QString::number(bytes) + QStringLiteral(" 字节");
        return bytes == 1 ? QStringLiteral("1 byte") : QString::number(bytes) + QStringLiteral(" bytes");
    }

    // Kilobytes as whole numbers, megabytes with one decimal, larger units with two;
    // a value that rounds up to 1000 moves on to the next unit.
    struct Unit {
        const char* name;
        int decimals;
    };
    static constexpr Unit units[] = {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    while (unit + 1 < std::size(units)) {
        // The test rounds with the unit's own decimals so that it matches what trimmedDecimal will
        // print. For 999500 bytes, 999.5 KB rounds to 1000, so the value moves on to 0.9995 MB,
        // which prints "1.0" and trims to "1 MB". Past EB the value stays in EB with more digits.
        const double scale = std::pow(10.0, units[unit].decimals);
        if (std::round(value * scale) / scale < 1000.0)
            break;
        value /= 1000.0;
        ++unit;
    }
    return trimmedDecimal(value, units[unit].decimals) + u' ' + QLatin1String(units[unit].name);
}

QString fileSizeString(const QUrl& fileURL)
{
    // A remote URL, a missing path or a folder gives an empty string, not a zero size.
    if (!fileURL.isLocalFile())
        return {};
    const QFileInfo info(fileURL.toLocalFile());
    if (!info.exists() || info.isDir())
        return {};
    return byteCountString(info.size());
}

} // namespace quillmere::TrackMetadataLoader
