/*
 * Checks demuxerForFile, which names a demuxer only when the file's extension and its first bytes
 * point to the same container, and returns an empty name when they disagree or when the head is
 * empty, unknown or too short. The extension is matched regardless of case ("MP3"). The .m4a, .m4b
 * and .alac extensions share "mov", and an .alac file can also hold CAF bytes and get "caf". Ogg
 * bytes under an "ogg" extension give nothing, because that container is not among those accepted.
 */
#include "platform/MediaInput.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(MediaInputDemuxerTest, PicksTheDemuxerOnlyWhenExtensionAndBytesAgree)
{
    struct Case {
        const char* extension;
        QByteArray head;
        const char* expected;
    };
    const Case cases[] = {
        {"mp3", QByteArray("ID3\x03\x00", 5), "mp3"},
        {"MP3", QByteArray("\xFF\xFB\x90\x00", 4), "mp3"},
        {"mp3", QByteArray("fLaC\x00\x00", 6), ""},
        {"m4a", QByteArray("\x00\x00\x00\x20" "ftypM4A ", 12), "mov"},
        {"m4b", QByteArray("\x00\x00\x00\x20" "ftypM4B ", 12), "mov"},
        {"alac", QByteArray("\x00\x00\x00\x20" "ftypM4A ", 12), "mov"},
        {"alac", QByteArray("caff\x00\x01", 6), "caf"},
        {"aac", QByteArray("\xFF\xF1\x50\x80", 4), "aac"},
        {"aac", QByteArray("\xFF\xFB\x90\x00", 4), ""},
        {"wav", QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16), "wav"},
        {"wav", QByteArray("RIFF\x24\x00\x00\x00" "AVI ", 12), ""},
        {"aif", QByteArray("FORM\x00\x00\x00\x00" "AIFF", 12), "aiff"},
        {"aifc", QByteArray("FORM\x00\x00\x00\x00" "AIFC", 12), "aiff"},
        {"flac", QByteArray("fLaC\x00\x00\x00\x22", 8), "flac"},
        {"caf", QByteArray("caff\x00\x01\x00\x00", 8), "caf"},
        {"m4a", QByteArray("hello world, text", 17), ""},
        {"flac", QByteArray(), ""},
        {"ogg", QByteArray("OggS", 4), ""},
    };
    for (const Case& c : cases) {
        // The head is printed in hex when a case fails.
        EXPECT_EQ(demuxerForFile(QString::fromLatin1(c.extension), c.head), QLatin1String(c.expected))
            << c.extension << " " << c.head.toHex().constData();
    }
}

} // namespace
} // namespace quillmere
