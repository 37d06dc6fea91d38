#pragma once

// Decoded album covers, scaled to fill a square and cropped, kept so that no
// paint decodes an image it decoded before.
//
// A cover comes from the album's bytes when they decode, else from its image
// file. Entries are keyed by what the image came from, never by the album:
// bytes by a hash of their content, a file by its path, modification time and
// size, so a changed cover is never served stale. square() decodes a miss at
// once, so the first paint of a decodable cover already shows it; lookup()
// never decodes on the calling thread: it queues the miss for the cache's
// own small pool of workers (covers in view before covers fetched ahead; each
// queue bounded, dropping the oldest asks first) and the notifier says when
// a decode has landed, so that a view paints a placeholder meanwhile and
// repaints just what changed.
//
// Sources are decoded only as large as the squares asked of them need (a
// short side of 256, 512, 1024 ... pixels), and again larger when a larger
// square is asked for. Decoded sources and scaled squares are both bounded
// by their memory, least recently used first out. Bytes that do not decode and files that do not load are
// remembered too, so they are not tried again at every paint.
//
// Thread: main thread only (paint); the workers touch nothing of the cache but
// the copies of the bytes or the path they were handed. The hash of a byte buffer is remembered
// while the buffer is (buffers shared between copies of an album are hashed
// once).

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QString>
#include <QUrl>

#include <QObject>
#include <QSet>
#include <QThreadPool>

#include <deque>
#include <list>
#include <memory>
#include <optional>

namespace quillmere {

// Says when a cover decoded in the background has landed in its cache (or
// turned out not to decode). Lives on the main thread.
class CoverDecodeNotifier : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void decoded();
};

class CoverCache {
public:
    struct Limits {
        qint64 sourceBytes = 24 * 1024 * 1024;
        qint64 squareBytes = 16 * 1024 * 1024;
        qint64 hashedBufferBytes = 32 * 1024 * 1024; // byte buffers whose hash is remembered (mostly shared)
    };

    // What a lookup that finds no square does about it.
    enum class Request {
        lookOnly, // nothing
        visible, // decodes it in the background ahead of every fetch
        prefetch, // decodes it in the background once nothing in view waits
    };

    struct Lookup {
        QImage image; // the square, when at hand
        QString key; // the key of the source it came from (see square())
        bool pending = false; // a background decode that may give it is queued or running
    };

    static constexpr int kWorkers = 2;
    static constexpr int kMaxQueued = 64;

    CoverCache();
    explicit CoverCache(const Limits& limits);
    ~CoverCache();
    CoverCache(const CoverCache&) = delete;
    CoverCache& operator=(const CoverCache&) = delete;

    static CoverCache& shared();

    // The cover scaled to fill a `side` x `side` pixel square (aspect kept,
    // the overflow cropped evenly); a null image when nothing decodes.
    // `resolvedKey`, when given, receives the key of the source used:
    // "bytes:<hash>|<size>" or "file:<path>|<mtime>|<size>", empty for none.
    QImage square(const std::optional<QByteArray>& bytes, const std::optional<QUrl>& file, int side,
        QString* resolvedKey = nullptr);

    // The square when it is at hand, else (as `request` asks) its decode queued
    // for the workers. A lookup neither pending nor with an image finds no cover.
    Lookup lookup(const std::optional<QByteArray>& bytes, const std::optional<QUrl>& file, int side, Request request);

    // Emits decoded() on the main thread after each background decode.
    CoverDecodeNotifier& notifier() { return *m_notifier; }
    // Whether background decodes are queued or running.
    bool isDecoding() const { return !m_visible.empty() || !m_fetches.empty() || !m_running.isEmpty(); }

    // Drops every cover, and the queued decodes; running ones land unused.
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

    // A decode handed to a worker: the source's key and where it comes from.
    struct Job {
        QString key;
        QString squareKey;
        int side = 0;
        QByteArray bytes; // or
        QString filePath;
        Source source; // a cached source to scale, when it is large enough
    };
    struct Result {
        Source source; // set when decoded anew
        QImage square;
    };

    QString bytesKey(const QByteArray& bytes);
    static QString fileKey(const QUrl& file);
    static QString squareKeyOf(const QString& key, int side);
    QImage squareFrom(const QString& key, const QByteArray* bytes, const QString& filePath, int side);
    // The cached source when it serves `side` without decoding again.
    std::optional<Source> usableSource(const QString& key, int side);
    static Source decode(const QByteArray* bytes, const QString& filePath, int side);
    static QImage cropToSquare(const QImage& image, int side);
    static Result work(const Job& job);

    Lookup lookupIn(const QString& key, const QByteArray* bytes, const QString& filePath, int side, Request request);
    void startJobs();
    void land(int generation, const Job& job, const Result& result);

    Limits m_limits;
    QCache<QString, Source> m_sources; // cost: KiB
    QCache<QString, QImage> m_squares; // key "<source>#<side>", cost: KiB
    QCache<QString, bool> m_failed; // sources that gave no image
    QHash<const char*, std::list<HashedBuffer>::iterator> m_hashIndex;
    std::list<HashedBuffer> m_hashed; // most recently used first
    qint64 m_hashedBytes = 0;
    int m_decodeCount = 0;

    std::unique_ptr<CoverDecodeNotifier> m_notifier;
    std::deque<Job> m_visible; // decodes for covers in view, newest first
    std::deque<Job> m_fetches; // decodes fetched ahead, oldest first (they run after those in view)
    QSet<QString> m_running; // square keys
    int m_generation = 0; // clear() counts up; decodes of an earlier one land unused
    QThreadPool m_pool;
};

} // namespace quillmere
