#include "platform/MediaInput.h"
#include "support/TestSupport.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using test::fixturePath;

TEST(MediaInputTest, OpensEveryAcceptedContainer)
{
    struct Case {
        const char* file;
        const char* demuxer;
    };
    const Case cases[] = {
        {"tagged/sine.mp3", "mp3"},   {"tagged/sine.m4a", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"tagged/sine_alac.m4a", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"tagged/sine.m4b", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"tagged/sine.aac", "aac"},   {"tagged/sine.wav", "wav"},
        {"tagged/sine.aif", "aiff"},  {"tagged/sine.aiff", "aiff"},
        {"tagged/sine.aifc", "aiff"}, {"tagged/sine.flac", "flac"},
        {"tagged/sine.alac", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"tagged/sine.caf", "caf"},
    };
    for (const Case& c : cases) {
        const MediaInput input = openMediaInput(fixturePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(input.ok()) << c.file << ": " << input.error.toStdString();
        EXPECT_STREQ(input.context->iformat->name, c.demuxer) << c.file;
        const int audio = firstAudioStreamIndex(input.context.get());
        ASSERT_GE(audio, 0) << c.file;
        EXPECT_EQ(input.context->streams[audio]->codecpar->sample_rate, 44100) << c.file;
    }
}

TEST(MediaInputTest, ContentDecidesWhenTheExtensionLies)
{
    QTemporaryDir dir;
    const QString misnamed = dir.filePath(QStringLiteral("really-flac.mp3"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("tagged/sine.flac")), misnamed));
    const MediaInput input = openMediaInput(misnamed);
    ASSERT_TRUE(input.ok()) << input.error.toStdString();
    EXPECT_STREQ(input.context->iformat->name, "flac");
}

TEST(MediaInputTest, RefusesWhatIsNotAcceptedAudio)
{
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    };
    QByteArray noise(64 * 1024, '\0');
    quint32 state = 12345;
    for (char& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    const QString paths[] = {
        write("noise.wav", noise),
        write("text.m4a", QByteArray("This is a text file, not audio.\n").repeated(40)),
        write("empty.flac", QByteArray()),
        dir.filePath(QStringLiteral("missing.mp3")),
        dir.path(),
    };
    for (const QString& path : paths) {
        const MediaInput input = openMediaInput(path);
        const bool unusable = !input.ok() || firstAudioStreamIndex(input.context.get()) < 0;
        EXPECT_TRUE(unusable) << path.toStdString();
        if (!input.ok()) {
            EXPECT_FALSE(input.error.isEmpty()) << path.toStdString();
        }
    }
    EXPECT_EQ(openMediaInput(dir.filePath(QStringLiteral("missing.mp3"))).error,
              QStringLiteral("The file does not exist."));
}

} // namespace
} // namespace quillmere
