#pragma once

// Decoded album covers, scaled to fill a square and cropped, kept so that no
// paint decodes an image it decoded before.
//
// A cover comes from the album's bytes when they decode, else from its image
// file. Entries are keyed by what the image came from, never by the album:
// bytes by a hash of their content, a file by its path, modification time and
// size, so a changed cover is never served stale. A miss decodes at once, so
// the first paint of a decodable cover already shows it.
//
// Sources are decoded only as large as the squares asked of them need (a
// short side of 256, 512, 1024 ... pixels), and again larger when a larger
// square is asked for. Decoded sources and scaled squares are both bounded
// by their memory, least recently used first out. Bytes that do not decode and files that do not load are
// remembered too, so they are not tried again at every paint.
//
// Thread: main thread only (paint). The hash of a byte buffer is remembered
// while the buffer is (buffers shared between copies of an album are hashed
// once).

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QString>
#include <QUrl>

#include <list>
#include <optional>

namespace quillmere {

class CoverCache {
public:
    struct Limits {
        qint64 sourceBytes = 24 * 1024 * 1024;
        qint64 squareBytes = 16 * 1024 * 1024;
        qint64 hashedBufferBytes = 32 * 1024 * 1024; // byte buffers whose hash is remembered (mostly shared)
    };

    CoverCache();
    explicit CoverCache(const Limits& limits);

    static CoverCache& shared();

    // The cover scaled to fill a `side` x `side` pixel square (aspect kept,
    // the overflow cropped evenly); a null image when nothing decodes.
    // `resolvedKey`, when given, receives the key of the source used:
    // "bytes:<hash>|<size>" or "file:<path>|<mtime>|<size>", empty for none.
    QImage square(const std::optional<QByteArray>& bytes, const std::optional<QUrl>& file, int side,
        QString* resolvedKey = nullptr);

    void clear();

    // How many times an image was decoded from bytes or a file (for tests and figures).
    int decodeCount() const { return m_decodeCount; }

    static constexpr int kMinimumSourceSide = 256;

private:
    struct HashedBuffer {
        QByteArray buffer; // held so that its address cannot be reused by other bytes
        QString key;
    };

    struct Source {
        QImage image;
        bool reduced = false; // decoded smaller than the file holds
    };

    QString bytesKey(const QByteArray& bytes);
    static QString fileKey(const QUrl& file);
    QImage squareFrom(const QString& key, const QByteArray* bytes, const QString& filePath, int side);
    Source decode(const QByteArray* bytes, const QString& filePath, int side);

    Limits m_limits;
    QCache<QString, Source> m_sources; // cost: KiB
    QCache<QString, QImage> m_squares; // key "<source>#<side>", cost: KiB
    QCache<QString, bool> m_failed; // sources that gave no image
    QHash<const char*, std::list<HashedBuffer>::iterator> m_hashIndex;
    std::list<HashedBuffer> m_hashed; // most recently used first
    qint64 m_hashedBytes = 0;
    int m_decodeCount = 0;
};

} // namespace quillmere
