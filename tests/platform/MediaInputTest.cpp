/*
 * Checks openMediaInput on fixtures and on files it writes itself. The tests cover the FFmpeg
 * demuxer chosen for each accepted container, the content winning over a wrong extension, a
 * fallback to probing when the extension's demuxer fails, the refusal of pipes and devices without
 * blocking, and the messages for unreadable, missing and non-audio files. The permission check
 * runs through a separate helper program named by QUILLMERE_ACCESS_HELPER, because a root user may
 * search any folder.
 */
#include "platform/MediaInput.h"
#include "support/TestSupport.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {
namespace {

using test::fixturePath;

TEST(MediaInputTest, OpensEveryAcceptedContainer)
{
    struct Case {
        const char* file;
        const char* demuxer;
    };
    // The expected names are FFmpeg's iformat->name, so every MP4-family file reports the mov
    // demuxer's comma-separated name, the .alac file included.
    const Case cases[] = {
        { "tagged/sine.mp3", "mp3" },
        { "tagged/sine.m4a", "mov,mp4,m4a,3gp,3g2,mj2" },
        { "tagged/sine_alac.m4a", "mov,mp4,m4a,3gp,3g2,mj2" },
        { "tagged/sine.m4b", "mov,mp4,m4a,3gp,3g2,mj2" },
        { "tagged/sine.aac", "aac" },
        { "tagged/sine.wav", "wav" },
        { "tagged/sine.aif", "aiff" },
        { "tagged/sine.aiff", "aiff" },
        { "tagged/sine.aifc", "aiff" },
        { "tagged/sine.flac", "flac" },
        { "tagged/sine.alac", "mov,mp4,m4a,3gp,3g2,mj2" },
        { "tagged/sine.caf", "caf" },
    };
    for (const Case& c : cases) {
        const MediaInput input = openMediaInput(fixturePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(input.ok()) << c.file << ": " << input.error.toStdString();
        EXPECT_STREQ(input.context->iformat->name, c.demuxer) << c.file;
        const int audio = firstAudioStreamIndex(input.context.get());
        ASSERT_GE(audio, 0) << c.file;
        // Every fixture is encoded at 44100 Hz, so this confirms that the audio stream's
        // parameters were read.
        EXPECT_EQ(input.context->streams[audio]->codecpar->sample_rate, 44100) << c.file;
    }
}

TEST(MediaInputTest, ContentDecidesWhenTheExtensionLies)
{
    QTemporaryDir dir;
    // FLAC bytes under an .mp3 name: the extension and the head disagree, so the content must
    // choose "flac".
    const QString misnamed = dir.filePath(QStringLiteral("really-flac.mp3"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("tagged/sine.flac")), misnamed));
    const MediaInput input = openMediaInput(misnamed);
    ASSERT_TRUE(input.ok()) << input.error.toStdString();
    EXPECT_STREQ(input.context->iformat->name, "flac");
}

// The extension's container and the first bytes agree (an ID3 tag, an MPEG
// sync word), but that demuxer cannot read the file: the content decides.
TEST(MediaInputTest, ProbesTheContentWhenTheExtensionsDemuxerFails)
{
    const struct {
        const char* file;
        const char* demuxer;
    } cases[] = {
        { "bad/mp3_named.flac", "mp3" },
        { "bad/flac_id3_named.mp3", "flac" },
        { "bad/adts_named.mp3", "aac" },
    };
    for (const auto& c : cases) {
        // Each file is opened with and without stream analysis, so the fallback is shown not to
        // depend on readStreamInfo.
        for (const bool readStreamInfo : { true, false }) {
            SCOPED_TRACE(std::string(c.file) + (readStreamInfo ? " with" : " without") + " stream analysis");
            MediaInputOptions options;
            options.readStreamInfo = readStreamInfo;
            const MediaInput input = openMediaInput(fixturePath(QString::fromLatin1(c.file)), options);
            ASSERT_TRUE(input.ok()) << input.error.toStdString();
            EXPECT_STREQ(input.context->iformat->name, c.demuxer);
            EXPECT_GE(firstAudioStreamIndex(input.context.get()), 0);
        }
    }
}

// A pipe or a device named like audio must not block the caller (the engine
// loads on the main thread): it is refused at once, with a clear message.
TEST(MediaInputTest, RefusesWhatIsNotARegularFileWithoutBlocking)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("x.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    for (const QString& path : { fifo, QStringLiteral("/dev/zero") }) {
        SCOPED_TRACE(path.toStdString());
        // Runs on its own thread so that a blocking open stalls only the worker, and the 10-second
        // wait can still report it.
        auto opening = std::async(std::launch::async, [path] { return openMediaInput(path).error; });
        if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Let a reader blocked in the pipe's open go, so that the test can end.
            ::close(::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK));
            ADD_FAILURE() << "opening blocked";
        }
        EXPECT_EQ(opening.get(),
            QStringLiteral("This is not a regular file (a pipe, socket or device), so it cannot be played."));
    }
}

// A file in a folder that may not be searched exists; saying it does not would
// send the user looking for the wrong fault. Root may search any folder, so the
// check runs in a helper that gives up root first.
TEST(MediaInputTest, AFileInAFolderThatMayNotBeSearchedIsReportedAsDeniedNotMissing)
{
    QTemporaryDir dir;
    // Owner rwx with group and others r-x, so the helper, running as "nobody" when started by
    // root, can still enter the temporary folder.
    ASSERT_TRUE(QFile::setPermissions(dir.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther));
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/sine.flac");
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("tagged/sine.flac")), file));
    // 0644 removes search permission for everyone, owner included, so the file inside cannot be
    // reached even though the folder itself can be listed.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0644), 0); // readable, not searchable

    const test::ProcessResult denied = test::runProcess(QStringLiteral(QUILLMERE_ACCESS_HELPER), { file });
    // Both helpers run before the folder's permissions are restored to 0755 on the next line,
    // which lets the temporary folder be removed afterwards.
    const test::ProcessResult missing
        = test::runProcess(QStringLiteral(QUILLMERE_ACCESS_HELPER), { dir.filePath(QStringLiteral("gone.flac")) });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(denied.exitCode, 0) << denied.output.toStdString();
    // The helper prints the user-facing error on one line and the file status on the next.
    EXPECT_EQ(denied.output, "The file cannot be read (permission denied).\naccess denied\n");
    EXPECT_EQ(missing.exitCode, 0) << missing.output.toStdString();
    EXPECT_EQ(missing.output, "The file does not exist.\nmissing\n");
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
    // 64 KiB of pseudo-random bytes from a fixed seed, taking the top byte of each state, so every
    // run writes the same noise.
    QByteArray noise(64 * 1024, '\0');
    quint32 state = 12345;
    for (char& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    // The paths cover noise, text, an empty file, a path that does not exist and the folder
    // itself.
    const QString paths[] = {
        write("noise.wav", noise),
        write("text.m4a", QByteArray("This is a text file, not audio.\n").repeated(40)),
        write("empty.flac", QByteArray()),
        dir.filePath(QStringLiteral("missing.mp3")),
        dir.path(),
    };
    for (const QString& path : paths) {
        const MediaInput input = openMediaInput(path);
        // Either outcome passes: a refusal, or an input that opens but has no audio stream; only a
        // refusal must carry a message.
        const bool unusable = !input.ok() || firstAudioStreamIndex(input.context.get()) < 0;
        EXPECT_TRUE(unusable) << path.toStdString();
        if (!input.ok()) {
            EXPECT_FALSE(input.error.isEmpty()) << path.toStdString();
        }
    }
    // The missing file also has to give this exact wording, not just any error.
    EXPECT_EQ(
        openMediaInput(dir.filePath(QStringLiteral("missing.mp3"))).error, QStringLiteral("The file does not exist."));
}

} // namespace
} // namespace quillmere
