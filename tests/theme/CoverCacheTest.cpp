#include "theme/CoverCache.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

QImage solid(const QColor& color, QSize size = QSize(32, 32))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QColor centre(const QImage& image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Runs the main thread's events until the cache's background decodes have all landed.
bool settle(CoverCache& cache)
{
    QElapsedTimer waited;
    waited.start();
    while (cache.isDecoding() && waited.elapsed() < 20000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return !cache.isDecoding();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

TEST(CoverCacheTest, ScalesToFillAndCropsEvenly)
{
    // Red | green | blue thirds, three times wider than high: the square is the green third.
    QImage wide(300, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    for (int y = 0; y < 100; ++y) {
        for (int x = 100; x < 300; ++x)
            wide.setPixelColor(x, y, x < 200 ? QColor(Qt::green) : QColor(Qt::blue));
    }
    CoverCache cache;
    const QImage square = cache.square(test::encodedImage(wide), std::nullopt, 50);
    ASSERT_EQ(square.size(), QSize(50, 50));
    EXPECT_EQ(square.pixelColor(2, 25), QColor(Qt::green));
    EXPECT_EQ(square.pixelColor(47, 25), QColor(Qt::green));
}

TEST(CoverCacheTest, DecodesEachSourceOnceWhateverBufferHoldsIt)
{
    CoverCache cache;
    const QByteArray bytes = test::encodedImage(solid(Qt::magenta));
    QString key;
    EXPECT_EQ(centre(cache.square(bytes, std::nullopt, 40, &key)), QColor(Qt::magenta));
    EXPECT_TRUE(key.startsWith(QStringLiteral("bytes:")));
    EXPECT_EQ(cache.decodeCount(), 1);

    // A copy in a separate buffer with the same content is the same cover.
    const QByteArray copy(bytes.constData(), bytes.size());
    QString copyKey;
    cache.square(copy, std::nullopt, 40, &copyKey);
    cache.square(bytes, std::nullopt, 80);
    EXPECT_EQ(copyKey, key);
    EXPECT_EQ(cache.decodeCount(), 1);
}

TEST(CoverCacheTest, ChangedBytesAreNeverServedStale)
{
    CoverCache cache;
    EXPECT_EQ(centre(cache.square(test::encodedImage(solid(Qt::red)), std::nullopt, 40)), QColor(Qt::red));
    EXPECT_EQ(centre(cache.square(test::encodedImage(solid(Qt::blue)), std::nullopt, 40)), QColor(Qt::blue));

    // The same buffer edited in place detaches, so its new content is seen.
    QByteArray bytes = test::encodedImage(solid(Qt::red));
    cache.square(bytes, std::nullopt, 40);
    bytes = test::encodedImage(solid(Qt::yellow));
    EXPECT_EQ(centre(cache.square(bytes, std::nullopt, 40)), QColor(Qt::yellow));
}

TEST(CoverCacheTest, FallsThroughUndecodableBytesToTheFileAndFollowsItsChanges)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("folder.png"));
    ASSERT_TRUE(writeFile(path, test::encodedImage(solid(Qt::cyan))));
    const QUrl url = QUrl::fromLocalFile(path);

    CoverCache cache;
    const QByteArray junk("GIF89a but not really");
    QString key;
    EXPECT_EQ(centre(cache.square(junk, url, 40, &key)), QColor(Qt::cyan));
    EXPECT_TRUE(key.startsWith(QStringLiteral("file:")));

    // Replaced with an image of the very same byte length: the modification time tells.
    ASSERT_TRUE(writeFile(path, test::encodedImage(solid(Qt::darkGreen))));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(centre(cache.square(junk, url, 40)), QColor(Qt::darkGreen));

    // Gone: nothing, and no stale image.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(cache.square(junk, url, 40).isNull());
}

TEST(CoverCacheTest, RemembersWhatDoesNotDecode)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("broken.jpg"));
    ASSERT_TRUE(writeFile(path, QByteArray(2048, 'x')));

    CoverCache cache;
    const QByteArray junk(4096, '\x7f');
    EXPECT_TRUE(cache.square(junk, QUrl::fromLocalFile(path), 40).isNull());
    const int decodes = cache.decodeCount();
    EXPECT_EQ(decodes, 2);
    EXPECT_TRUE(cache.square(junk, QUrl::fromLocalFile(path), 40).isNull());
    EXPECT_TRUE(cache.square(junk, QUrl::fromLocalFile(path), 90).isNull());
    EXPECT_EQ(cache.decodeCount(), decodes);

    EXPECT_TRUE(cache.square(std::nullopt, std::nullopt, 40).isNull());
    EXPECT_TRUE(cache.square(QByteArray(), QUrl(QStringLiteral("https://example.org/a.png")), 40).isNull());
}

TEST(CoverCacheTest, StaysWithinItsBoundsAndDecodesAgainAfterEviction)
{
    CoverCache::Limits limits;
    limits.sourceBytes = 64 * 1024;
    limits.squareBytes = 64 * 1024;
    limits.hashedBufferBytes = 4 * 1024;
    CoverCache cache(limits);

    QList<QByteArray> covers;
    for (int i = 0; i < 12; ++i)
        covers << test::encodedImage(solid(QColor::fromHsv(i * 30, 255, 255), QSize(96, 96)));
    for (const QByteArray& cover : std::as_const(covers))
        EXPECT_FALSE(cache.square(cover, std::nullopt, 96).isNull());
    const int afterFirstRound = cache.decodeCount();
    EXPECT_EQ(afterFirstRound, 12);

    // A 96 px square is 36 KiB: at most one of each stays, so the first cover comes back by decoding.
    EXPECT_EQ(centre(cache.square(covers.constFirst(), std::nullopt, 96)).rgb(), QColor::fromHsv(0, 255, 255).rgb());
    EXPECT_GT(cache.decodeCount(), afterFirstRound);
}

TEST(CoverCacheTest, LargeCoversAreDecodedReducedAndAgainWhenAskedLarger)
{
    CoverCache cache;
    const QByteArray bytes = test::encodedImage(solid(Qt::darkMagenta, QSize(2400, 1600)), "JPG");
    const QImage small = cache.square(bytes, std::nullopt, 64);
    EXPECT_EQ(small.size(), QSize(64, 64));
    EXPECT_EQ(cache.decodeCount(), 1);
    cache.square(bytes, std::nullopt, 200);
    EXPECT_EQ(cache.decodeCount(), 1);
    const QImage large = cache.square(bytes, std::nullopt, 1400);
    EXPECT_EQ(large.size(), QSize(1400, 1400));
    EXPECT_EQ(centre(large).rgb(), centre(small).rgb());
    EXPECT_EQ(cache.decodeCount(), 2);
    // The larger source serves every smaller square from now on.
    cache.square(bytes, std::nullopt, 700);
    EXPECT_EQ(cache.decodeCount(), 2);
}

TEST(CoverCacheTest, LookupDecodesInTheBackgroundAndLandsTheSquareOnce)
{
    CoverCache cache;
    int landed = 0;
    QObject::connect(&cache.notifier(), &CoverDecodeNotifier::decoded, [&] { ++landed; });
    // Magenta over yellow, wider than high.
    QImage image = solid(Qt::magenta, QSize(300, 200));
    for (int y = 100; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            image.setPixelColor(x, y, Qt::yellow);
    const QByteArray bytes = test::encodedImage(image);

    // Only looking queues nothing.
    EXPECT_FALSE(cache.lookup(bytes, std::nullopt, 40, CoverCache::Request::lookOnly).pending);
    EXPECT_FALSE(cache.isDecoding());

    const CoverCache::Lookup first = cache.lookup(bytes, std::nullopt, 40, CoverCache::Request::visible);
    EXPECT_TRUE(first.pending);
    EXPECT_TRUE(first.image.isNull());
    // Asked again, in view or ahead, while it decodes: still the one decode.
    EXPECT_TRUE(cache.lookup(bytes, std::nullopt, 40, CoverCache::Request::prefetch).pending);
    EXPECT_TRUE(cache.lookup(bytes, std::nullopt, 40, CoverCache::Request::lookOnly).pending);
    EXPECT_EQ(cache.decodeCount(), 0);
    ASSERT_TRUE(settle(cache));
    EXPECT_EQ(landed, 1);
    EXPECT_EQ(cache.decodeCount(), 1);

    const CoverCache::Lookup found = cache.lookup(bytes, std::nullopt, 40, CoverCache::Request::visible);
    EXPECT_FALSE(found.pending);
    EXPECT_EQ(found.image.size(), QSize(40, 40));
    EXPECT_EQ(found.image.pixelColor(20, 5), QColor(Qt::magenta));
    EXPECT_EQ(found.image.pixelColor(20, 35), QColor(Qt::yellow));
    QString key;
    cache.square(bytes, std::nullopt, 40, &key);
    EXPECT_EQ(found.key, key);
    EXPECT_EQ(cache.decodeCount(), 1);
    // Pixel for pixel what decoding at once gives.
    CoverCache atOnce;
    EXPECT_EQ(atOnce.square(bytes, std::nullopt, 40), found.image);

    // Another size of a source at hand is scaled in the background, not decoded again.
    EXPECT_TRUE(cache.lookup(bytes, std::nullopt, 64, CoverCache::Request::visible).pending);
    ASSERT_TRUE(settle(cache));
    EXPECT_EQ(cache.lookup(bytes, std::nullopt, 64, CoverCache::Request::lookOnly).image.size(), QSize(64, 64));
    EXPECT_EQ(cache.decodeCount(), 1);
}

TEST(CoverCacheTest, BackgroundLookupFallsThroughUndecodableBytesToTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("folder.png"));
    ASSERT_TRUE(writeFile(path, test::encodedImage(solid(Qt::cyan))));
    CoverCache cache;
    const QByteArray junk(4096, '\x7f');
    const QUrl url = QUrl::fromLocalFile(path);

    EXPECT_TRUE(cache.lookup(junk, url, 40, CoverCache::Request::visible).pending);
    ASSERT_TRUE(settle(cache));
    // The bytes gave nothing: now the file is asked for.
    EXPECT_TRUE(cache.lookup(junk, url, 40, CoverCache::Request::visible).pending);
    ASSERT_TRUE(settle(cache));
    const CoverCache::Lookup found = cache.lookup(junk, url, 40, CoverCache::Request::visible);
    EXPECT_EQ(centre(found.image), QColor(Qt::cyan));
    EXPECT_TRUE(found.key.startsWith(QStringLiteral("file:")));

    // Nothing decodes at all: settled with no image, and not tried again.
    const int decodes = cache.decodeCount();
    EXPECT_TRUE(cache.lookup(junk, std::nullopt, 50, CoverCache::Request::visible).image.isNull());
    EXPECT_FALSE(cache.lookup(junk, std::nullopt, 50, CoverCache::Request::visible).pending);
    EXPECT_EQ(cache.decodeCount(), decodes);
}

// Each queue keeps to its bound, dropping its oldest asks, and the covers in view
// have their own; clear() drops the queues and lets running decodes land unused.
TEST(CoverCacheTest, QueuesAreBoundedAndClearDropsWhatIsUnderWay)
{
    CoverCache cache;
    QList<QByteArray> covers;
    for (int i = 0; i < CoverCache::kWorkers + CoverCache::kMaxQueued + 8; ++i)
        covers << test::encodedImage(solid(QColor::fromHsv(i * 3, 200, 200)));
    // No event is run here, so the first asks are the ones running and nothing else starts.
    for (const QByteArray& cover : std::as_const(covers))
        EXPECT_TRUE(cache.lookup(cover, std::nullopt, 24, CoverCache::Request::prefetch).pending);
    const auto pending = [&](int index) {
        return cache.lookup(covers.at(index), std::nullopt, 24, CoverCache::Request::lookOnly).pending;
    };
    EXPECT_TRUE(pending(0));
    EXPECT_FALSE(pending(CoverCache::kWorkers));
    EXPECT_FALSE(pending(CoverCache::kWorkers + 7));
    EXPECT_TRUE(pending(CoverCache::kWorkers + 8));
    EXPECT_TRUE(pending(int(covers.size()) - 1));

    // Fetches never push out a cover in view.
    const QByteArray inView = test::encodedImage(solid(Qt::darkCyan));
    EXPECT_TRUE(cache.lookup(inView, std::nullopt, 24, CoverCache::Request::visible).pending);
    for (const QByteArray& cover : std::as_const(covers))
        cache.lookup(cover, std::nullopt, 28, CoverCache::Request::prefetch);
    EXPECT_TRUE(cache.lookup(inView, std::nullopt, 24, CoverCache::Request::lookOnly).pending);
    ASSERT_TRUE(settle(cache));
    EXPECT_EQ(
        centre(cache.lookup(inView, std::nullopt, 24, CoverCache::Request::lookOnly).image), QColor(Qt::darkCyan));

    for (const QByteArray& cover : std::as_const(covers))
        cache.lookup(cover, std::nullopt, 32, CoverCache::Request::visible);
    cache.clear();
    ASSERT_TRUE(settle(cache));
    EXPECT_FALSE(pending(0));
    EXPECT_TRUE(cache.lookup(covers.at(0), std::nullopt, 32, CoverCache::Request::lookOnly).image.isNull());
}

} // namespace
} // namespace quillmere
