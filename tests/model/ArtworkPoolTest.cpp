#include "model/ArtworkPool.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(ArtworkPoolTest, HandsOutOneBufferPerDistinctCover)
{
    const QByteArray cover = ArtworkPool::intern(QByteArray("cover bytes ").repeated(100));
    const QByteArray same = ArtworkPool::intern(QByteArray("cover bytes ").repeated(100));
    const QByteArray other = ArtworkPool::intern(QByteArray("other bytes ").repeated(100));
    EXPECT_EQ(same.constData(), cover.constData());
    EXPECT_NE(other.constData(), cover.constData());
    EXPECT_EQ(other, QByteArray("other bytes ").repeated(100));
    EXPECT_TRUE(ArtworkPool::intern(QByteArray()).isEmpty());
}

TEST(ArtworkPoolTest, LetsGoOfCoversNoOneHolds)
{
    const QByteArray kept = ArtworkPool::intern(QByteArray("kept cover"));
    for (int i = 0; i < 1000; ++i)
        ArtworkPool::intern(QByteArray("transient cover ") + QByteArray::number(i));
    EXPECT_LT(ArtworkPool::distinctCount(), 100);
    EXPECT_EQ(ArtworkPool::intern(QByteArray("kept cover")).constData(), kept.constData());
}

} // namespace
} // namespace quillmere
