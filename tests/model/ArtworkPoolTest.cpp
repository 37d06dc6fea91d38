/*
 * Tests ArtworkPool interning. Equal cover bytes come back as one shared buffer, which the tests
 * detect by comparing constData pointers. internImage runs the image check once per distinct cover
 * and keeps the verdict. Covers that nothing holds any longer leave the pool.
 */
#include "model/ArtworkPool.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(ArtworkPoolTest, HandsOutOneBufferPerDistinctCover)
{
    // Equal content from a separately built buffer returns the first buffer's storage.
    const QByteArray cover = ArtworkPool::intern(QByteArray("cover bytes ").repeated(100));
    const QByteArray same = ArtworkPool::intern(QByteArray("cover bytes ").repeated(100));
    const QByteArray other = ArtworkPool::intern(QByteArray("other bytes ").repeated(100));
    EXPECT_EQ(same.constData(), cover.constData());
    EXPECT_NE(other.constData(), cover.constData());
    EXPECT_EQ(other, QByteArray("other bytes ").repeated(100));
    EXPECT_TRUE(ArtworkPool::intern(QByteArray()).isEmpty());
}

TEST(ArtworkPoolTest, TellsApartLargeCoversThatDifferOnlyBetweenTheirSamples)
{
    // Large covers are hashed by samples; equal samples must not make them one.
    QByteArray first(300 * 1024, 'x');
    QByteArray second = first;
    second[100 * 1024] = 'y';
    const QByteArray a = ArtworkPool::intern(first);
    const QByteArray b = ArtworkPool::intern(second);
    EXPECT_NE(a.constData(), b.constData());
    EXPECT_EQ(b, second);
    // A copy of the first cover still finds a's buffer.
    EXPECT_EQ(ArtworkPool::intern(QByteArray(first)).constData(), a.constData());
}

// Counts calls of the checker, so the test can see how often the pool consults it.
int g_checks = 0;

bool startsWithImage(const QByteArray& bytes)
{
    ++g_checks;
    return bytes.startsWith("image");
}

TEST(ArtworkPoolTest, ChecksEachDistinctCoverOnceWhetherItIsAnImage)
{
    g_checks = 0;
    const QByteArray image = QByteArray("image ").repeated(5000);
    const QByteArray noise = QByteArray("noise ").repeated(5000);
    const std::optional<QByteArray> first = ArtworkPool::internImage(image, &startsWithImage);
    const std::optional<QByteArray> again
        = ArtworkPool::internImage(QByteArray(image.constData(), image.size()), &startsWithImage);
    ASSERT_TRUE(first && again);
    EXPECT_EQ(again->constData(), first->constData());
    const QByteArray heldNoise = noise; // kept by a "track", so the pool keeps its verdict
    EXPECT_FALSE(ArtworkPool::internImage(heldNoise, &startsWithImage));
    EXPECT_FALSE(ArtworkPool::internImage(QByteArray(noise.constData(), noise.size()), &startsWithImage));
    // Two checks only, one for the image and one for the noise: the second noise lookup reuses the
    // verdict held while heldNoise lives.
    EXPECT_EQ(g_checks, 2);
    EXPECT_FALSE(ArtworkPool::internImage(QByteArray(), &startsWithImage));
}

TEST(ArtworkPoolTest, LetsGoOfCoversNoOneHolds)
{
    const QByteArray kept = ArtworkPool::intern(QByteArray("kept cover"));
    for (int i = 0; i < 1000; ++i)
        ArtworkPool::intern(QByteArray("transient cover ") + QByteArray::number(i));
    // Each transient cover is dropped at the end of its statement, so the pool stays small. The
    // held cover keeps its buffer.
    EXPECT_LT(ArtworkPool::distinctCount(), 100);
    EXPECT_EQ(ArtworkPool::intern(QByteArray("kept cover")).constData(), kept.constData());
}

} // namespace
} // namespace quillmere
