// Display texts of the queue and the library: the queue's position, source
// and count, the library summary with the size of its files, the sidebar's
// count badges and the signal path of what plays.

#include "library/LibraryViewModel.h"

#include "model/TrackMetadataLoader.h"

#include <QLocale>

#include <cmath>

namespace quillmere {
namespace {

// Counts follow the decimal style of the system's locale (grouped: "1,234"), whatever the language setting.
QString decimal(qsizetype count)
{
    return QLocale().toString(static_cast<qint64>(count));
}

// "48 kHz", "44.1 kHz".
QString rateText(double hertz)
{
    const double kilohertz = hertz / 1000.0;
    return QString::asprintf(kilohertz == std::round(kilohertz) ? "%.0f kHz" : "%.1f kHz", kilohertz);
}

} // namespace

std::optional<QString> LibraryViewModel::queuePositionText() const
{
    const std::optional<qsizetype> index = playingIndex();
    if (!index)
        return std::nullopt;
    return QStringLiteral("%1 / %2").arg(*index + 1).arg(m_queue.size());
}

std::optional<QString> LibraryViewModel::queueSourceText() const
{
    if (m_queue.isEmpty())
        return std::nullopt;
    const ResolvedLanguage language = resolvedLanguage();
    return L10n::text(L10nKey::playingFrom, language) + QStringLiteral(": ")
        + m_queueSourceLabel.value_or(L10n::text(L10nKey::library, language));
}

QString LibraryViewModel::playlistCount() const
{
    return L10n::playlistCount(m_queue.size(), resolvedLanguage());
}

QString LibraryViewModel::librarySummary() const
{
    const QString tracks = decimal(m_tracks.size());
    const QString albums = decimal(m_albums.size());
    const QString size = totalLibrarySizeString();
    if (resolvedLanguage() == ResolvedLanguage::simplifiedChinese)
        return QStringLiteral("已索引 ") + tracks + QStringLiteral(" 首歌曲 - ") + albums + QStringLiteral(" 张专辑 - ")
            + size;
    return tracks + QStringLiteral(" tracks - ") + albums + QStringLiteral(" albums - ") + size
        + QStringLiteral(" indexed");
}

QString LibraryViewModel::totalLibrarySizeString() const
{
    return TrackMetadataLoader::byteCountString(m_totalLibrarySize, resolvedLanguage());
}

void LibraryViewModel::setTotalLibrarySize(qint64 bytes)
{
    // Counted after every change of the library: announced only when the total moved.
    if (bytes == m_totalLibrarySize)
        return;
    assign(m_totalLibrarySize, bytes, &LibraryViewModel::totalLibrarySizeChanged);
}

std::optional<QString> LibraryViewModel::sidebarBadge(SidebarItem item) const
{
    switch (item) {
    case SidebarItem::library:
    case SidebarItem::tracks:
        return decimal(m_tracks.size());
    case SidebarItem::albums:
        return decimal(m_albums.size());
    case SidebarItem::artists:
        return decimal(libraryIndex().artists().size());
    case SidebarItem::loved: {
        // Counted once per change of the library or of the loved set: the sidebar asks on every repaint.
        const qsizetype loved = lovedRows().size();
        if (loved == 0)
            return std::nullopt;
        return decimal(loved);
    }
    }
    return std::nullopt;
}

std::optional<QString> LibraryViewModel::signalPathDescription() const
{
    const std::optional<qsizetype> index = playingIndex();
    if (!m_audio->hasLoadedFile() || !index)
        return std::nullopt;
    const QueueItem& entry = m_queue.at(*index);

    QStringList pieces;
    const QStringList words = entry.quality.split(u' ', Qt::SkipEmptyParts);
    const QString format = words.isEmpty() ? entry.quality : words.first();
    if (!format.isEmpty())
        pieces.append(format);
    if (!entry.bitDepth.isEmpty())
        pieces.append(entry.bitDepth);
    const double fileRate = m_audio->fileSampleRate();
    const double outputRate = m_audio->outputSampleRate();
    if (fileRate > 0 && outputRate > 0) {
        if (std::abs(fileRate - outputRate) > 1.0)
            pieces.append(rateText(fileRate) + QStringLiteral(" → ") + rateText(outputRate));
        else
            pieces.append(rateText(outputRate));
    }
    return pieces.join(QStringLiteral(" · "));
}

} // namespace quillmere
