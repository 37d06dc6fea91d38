/*
 * Builds ID3v2 tags byte by byte and checks what readId3v2Tag takes from them: frames mapped to
 * keys, text in several encodings, dates joined from two frames, and pictures. It also checks the
 * layouts the reader refuses by returning an empty optional, so that FFmpeg reads those tags
 * instead. The helpers nest: text makes a frame body, frame wraps it with an id, size and flags,
 * and tag puts the frames behind a 10-byte header.
 */
#include "platform/Id3v2Tag.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// Writes the low `bytes` bytes of value, most significant first; for example bigEndian(0x0102, 2)
// gives 01 02.
QByteArray bigEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// Seven bits per byte with the top bit clear, as ID3v2 sizes are stored; for example 200 = 1 × 128
// + 72 gives 00 00 01 48.
QByteArray syncsafe(quint32 value)
{
    QByteArray out;
    for (int i = 3; i >= 0; --i)
        out.append(static_cast<char>((value >> (7 * i)) & 0x7F));
    return out;
}

QByteArray frame(const char* id, const QByteArray& body, int version = 3, quint16 flags = 0)
{
    // Only version 4 frames use syncsafe sizes, and version 3 frames use plain ones, so the same
    // body gives different size bytes.
    return QByteArray(id) + (version == 4 ? syncsafe(body.size()) : bigEndian(body.size(), 4)) + bigEndian(flags, 2)
        + body;
}

QByteArray tag(const QByteArray& frames, int version = 3, char flags = 0)
{
    // The size counts the frames only, not the 10-byte header, so the whole tag is frames.size() +
    // 10 bytes.
    return QByteArray("ID3") + char(version) + char(0) + flags + syncsafe(frames.size()) + frames;
}

QByteArray text(const char* utf8)
{
    // A leading encoding byte of 3 marks the text that follows as UTF-8.
    return QByteArray(1, '\3') + QByteArray(utf8);
}

QString valueOf(const Id3v2Tag& tag, const char* key)
{
    const QByteArray* value = tag.tags.value(key);
    return value ? QString::fromUtf8(*value) : QStringLiteral("<none>");
}

TEST(Id3v2TagTest, ReadsTextFramesAsFfmpegNamesThem)
{
    // Encoding byte 1 with a byte order mark; the reader is expected to give "Café".
    const QByteArray utf16LittleEndian = QByteArray("\x01\xFF\xFE", 3) + QByteArray("C\0a\0f\0\xE9\0", 8);
    // "A", then a high surrogate followed by no low one: the text ends there.
    const QByteArray brokenPair = QByteArray("\x01\xFE\xFF", 3) + QByteArray("\0A\xD8\x00\0B", 6);
    // Two TIT2 frames test which one wins. TYER and TDAT are expected to join as "2019-05-01", and
    // COMM carries the language "eng" and an empty description before "note". The trailing zero
    // bytes are padding that ends the frame scan.
    const QByteArray bytes = tag(frame("TIT2", text("First")) + frame("TIT2", text("Second"))
        + frame("TPE1", utf16LittleEndian) + frame("TALB", brokenPair) + frame("TCON", text("(17)"))
        + frame("TXXX", text("Mood") + QByteArray(1, '\0') + "calm") + frame("TYER", text("2019"))
        + frame("TDAT", text("0105")) + frame("TCOM", text(""))
        + frame("COMM", text("eng") + QByteArray(1, '\0') + "note") + QByteArray(16, '\0')); // padding
    // Bytes after the tag must not be read as frames; the reported size covers the tag alone.
    const std::optional<Id3v2Tag> read = readId3v2Tag(bytes + "audio follows");
    ASSERT_TRUE(read);
    EXPECT_EQ(valueOf(*read, "title"), QStringLiteral("First")); // the first frame of an id wins
    EXPECT_EQ(valueOf(*read, "artist"), QStringLiteral("Café"));
    EXPECT_EQ(valueOf(*read, "album"), QStringLiteral("A"));
    EXPECT_EQ(valueOf(*read, "genre"), QStringLiteral("Rock"));
    EXPECT_EQ(valueOf(*read, "Mood"), QStringLiteral("calm"));
    EXPECT_EQ(valueOf(*read, "date"), QStringLiteral("2019-05-01"));
    EXPECT_EQ(valueOf(*read, "composer"), QStringLiteral("<none>")); // an empty text sets nothing
    EXPECT_EQ(valueOf(*read, "comment"), QStringLiteral("note"));
    EXPECT_EQ(read->size, bytes.size());
}

TEST(Id3v2TagTest, TakesPicturesOfKnownTypesInOrder)
{
    const auto apic = [](const char* mime, const char* data) {
        // APIC body: encoding byte, MIME type, a NUL, the picture type byte, a description and a
        // NUL, then the image bytes.
        return frame(
            "APIC", QByteArray(1, '\0') + mime + QByteArray(1, '\0') + char(3) + "desc" + QByteArray(1, '\0') + data);
    };
    const std::optional<Id3v2Tag> read = readId3v2Tag(tag(frame("TIT2", text("T")) + apic("image/jpeg", "one")
        + apic("application/x-unknown", "skipped") + apic("IMAGE/PNG", "two")));
    ASSERT_TRUE(read);
    // The unknown MIME type is skipped, and "IMAGE/PNG" is still taken, so the type is matched
    // without regard to case.
    EXPECT_EQ(read->pictures, (QList<QByteArray> { "one", "two" }));
}

TEST(Id3v2TagTest, LeavesToFfmpegWhatItDoesNotReadTheSameWay)
{
    const QByteArray title = frame("TIT2", text("T"));
    // A version 2 tag is refused.
    EXPECT_FALSE(readId3v2Tag(tag(title, 2)));
    EXPECT_FALSE(readId3v2Tag(tag(title, 3, char(0x80)))); // unsynchronised
    EXPECT_FALSE(readId3v2Tag(tag(title, 3, char(0x40)))); // extended header
    EXPECT_FALSE(readId3v2Tag(tag(frame("TIT2", text("T"), 4, 0x0008), 4))); // compressed frame
    // The header's 10 bytes plus 5 of the frame: the stated size runs past the data.
    EXPECT_FALSE(readId3v2Tag(tag(title).left(15))); // cut inside the tag
    // A size byte with its top bit set, which a syncsafe size never has.
    EXPECT_FALSE(id3v2TagSize("ID3\x03\x00\x00\x80\x00\x00\x00"));

    // A 2.4 tag written with plain sizes: the size that lands on the next frame counts.
    const QByteArray longTitle(200, 'x');
    // 200 characters plus the encoding byte give a plain size of 201, which is above 127, so its
    // bytes differ from its syncsafe form; the reader reaches TPE1 only by reading the size as
    // plain.
    const QByteArray plain = QByteArray("TIT2") + bigEndian(longTitle.size() + 1, 4) + bigEndian(0, 2)
        + text(longTitle.constData()) + frame("TPE1", text("Artist"), 4);
    const std::optional<Id3v2Tag> read = readId3v2Tag(tag(plain, 4));
    ASSERT_TRUE(read);
    EXPECT_EQ(valueOf(*read, "title"), QString::fromLatin1(longTitle));
    EXPECT_EQ(valueOf(*read, "artist"), QStringLiteral("Artist"));
}

} // namespace
} // namespace quillmere
