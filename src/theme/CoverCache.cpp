#include "theme/CoverCache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {

int costOf(const QImage& image)
{
    return int(std::max<qint64>(1, image.sizeInBytes() / 1024));
}

int kib(qint64 bytes)
{
    return int(std::max<qint64>(1, bytes / 1024));
}

constexpr int kFailedLimit = 4096;

} // namespace

CoverCache::CoverCache()
    : CoverCache(Limits {})
{
}

CoverCache::CoverCache(const Limits& limits)
    : m_limits(limits)
    , m_sources(kib(limits.sourceBytes))
    , m_squares(kib(limits.squareBytes))
    , m_failed(kFailedLimit)
{
}

CoverCache& CoverCache::shared()
{
    static CoverCache instance;
    return instance;
}

QString CoverCache::bytesKey(const QByteArray& bytes)
{
    // Remember hashes only of buffers we can hold: holding one keeps its
    // address from being reused for other bytes while the hash is kept.
    const bool holdable = QByteArray(bytes).data_ptr().d_ptr() != nullptr;
    if (holdable) {
        const auto found = m_hashIndex.find(bytes.constData());
        if (found != m_hashIndex.end()) {
            if ((*found)->buffer.isSharedWith(bytes)) {
                m_hashed.splice(m_hashed.begin(), m_hashed, *found);
                return m_hashed.front().key;
            }
            m_hashedBytes -= (*found)->buffer.size();
            m_hashed.erase(*found);
            m_hashIndex.erase(found);
        }
    }

    const QString key = QStringLiteral("bytes:")
        + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_160).toHex())
        + QLatin1Char('|') + QString::number(bytes.size());
    if (!holdable)
        return key;

    m_hashed.push_front(HashedBuffer { bytes, key });
    m_hashIndex.insert(bytes.constData(), m_hashed.begin());
    m_hashedBytes += bytes.size();
    while (m_hashedBytes > m_limits.hashedBufferBytes && m_hashed.size() > 1) {
        const HashedBuffer& oldest = m_hashed.back();
        m_hashedBytes -= oldest.buffer.size();
        m_hashIndex.remove(oldest.buffer.constData());
        m_hashed.pop_back();
    }
    return key;
}

QString CoverCache::fileKey(const QUrl& file)
{
    if (!file.isLocalFile())
        return {};
    const QFileInfo info(file.toLocalFile());
    if (!info.isFile())
        return {};
    return QStringLiteral("file:") + info.absoluteFilePath() + QLatin1Char('|')
        + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|') + QString::number(info.size());
}

QImage CoverCache::square(
    const std::optional<QByteArray>& bytes, const std::optional<QUrl>& file, int side, QString* resolvedKey)
{
    if (resolvedKey)
        resolvedKey->clear();
    if (side <= 0)
        return {};
    if (bytes && !bytes->isEmpty()) {
        const QString key = bytesKey(*bytes);
        if (!m_failed.contains(key)) {
            QImage image = squareFrom(key, &*bytes, QString(), side);
            if (!image.isNull()) {
                if (resolvedKey)
                    *resolvedKey = key;
                return image;
            }
        }
    }
    if (file) {
        const QString key = fileKey(*file);
        if (!key.isEmpty() && !m_failed.contains(key)) {
            QImage image = squareFrom(key, nullptr, file->toLocalFile(), side);
            if (!image.isNull()) {
                if (resolvedKey)
                    *resolvedKey = key;
                return image;
            }
        }
    }
    return {};
}

QImage CoverCache::squareFrom(const QString& key, const QByteArray* bytes, const QString& filePath, int side)
{
    const QString squareKey = key + QLatin1Char('#') + QString::number(side);
    if (const QImage* cached = m_squares.object(squareKey))
        return *cached;

    Source source;
    if (const Source* cached = m_sources.object(key))
        source = *cached;
    const bool tooSmall = source.reduced && std::min(source.image.width(), source.image.height()) < side;
    if (source.image.isNull() || tooSmall) {
        source = decode(bytes, filePath, side);
        if (source.image.isNull()) {
            m_failed.insert(key, new bool(true));
            return {};
        }
        m_sources.insert(key, new Source(source), costOf(source.image));
    }

    const QImage& image = source.image;
    const int shortSide = std::min(image.width(), image.height());
    const QRect crop((image.width() - shortSide) / 2, (image.height() - shortSide) / 2, shortSide, shortSide);
    QImage result = image.copy(crop).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (result.format() != QImage::Format_ARGB32_Premultiplied)
        result = result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_squares.insert(squareKey, new QImage(result), costOf(result));
    return result;
}

CoverCache::Source CoverCache::decode(const QByteArray* bytes, const QString& filePath, int side)
{
    ++m_decodeCount;
    QBuffer buffer;
    QImageReader reader;
    if (bytes) {
        buffer.setData(*bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    } else {
        reader.setFileName(filePath);
    }
    reader.setAutoTransform(true);

    // Decode no larger than the request needs (JPEG decodes much faster
    // reduced), in power-of-two steps so that nearby sizes share a source.
    Source result;
    const QSize full = reader.size();
    int wanted = kMinimumSourceSide;
    while (wanted < side)
        wanted *= 2;
    if (full.isValid() && std::min(full.width(), full.height()) > wanted) {
        const qreal scale = qreal(wanted) / std::min(full.width(), full.height());
        reader.setScaledSize(QSize(
            std::max(1, int(std::lround(full.width() * scale))), std::max(1, int(std::lround(full.height() * scale)))));
        result.reduced = true;
    }
    result.image = reader.read();
    if (result.image.isNull() || result.image.width() < 1 || result.image.height() < 1)
        return {};
    return result;
}

void CoverCache::clear()
{
    m_sources.clear();
    m_squares.clear();
    m_failed.clear();
    m_hashIndex.clear();
    m_hashed.clear();
    m_hashedBytes = 0;
}

} // namespace quillmere
