#pragma once

// Helpers shared by every test: where the audio fixtures are, where a test may
// leave images for a person to look at, running a command, and waiting on the
// event loop.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

namespace quillmere::test {

// A file made by the fixture step (tests/fixtures), e.g. fixturePath("tagged/sine.flac").
QString fixturePath(const QString& relativePath);

// A path under the build tree's test-artifacts folder; the folder is created.
QString artifactPath(const QString& relativePath);

// A path in the source tree, e.g. sourcePath("scripts/lib/services.sh").
QString sourcePath(const QString& relativePath);

struct ProcessResult {
    int exitCode = -1;
    QByteArray output; // standard output and error, merged
};

// Runs a program to its end (or kills it after the timeout, exit code -1).
ProcessResult runProcess(const QString& program, const QStringList& arguments, int timeoutMs = 60000);

// Makes an audio file with the ffmpeg CLI: "ffmpeg -y -loglevel error <arguments> <outputPath>".
// Returns false (with ffmpeg's output in *error) when ffmpeg fails.
bool makeAudioFile(const QString& outputPath, const QStringList& arguments, QString* error = nullptr);

// Makes a FLAC file of a 5 s tone with the ffmpeg CLI and cuts it after its metadata blocks, as a
// download broken off there: the header states the length, but no audio follows.
bool makeHeaderOnlyFlac(const QString& outputPath, QString* error = nullptr);

// Makes a file of a 440 Hz stereo tone of `seconds` with the ffmpeg CLI, in the format its name asks for
// (".flac", ".m4a" with AAC and its movie box in front, ".aac" as ADTS; the extra arguments go before the
// output, e.g. "-metadata title=..."), then zeroes its second half, as a download broken off half-way into a
// file made at its full size: the header states the whole length (or the bit rate lets it be estimated), the
// size matches it, and only about half of it holds audio, which nothing but decoding to the end tells.
bool makeHalfZeroedTone(
    const QString& outputPath, int seconds, const QStringList& extraArguments = {}, QString* error = nullptr);

// The image encoded in the format ("PNG", "JPG", ...), as a file of it would hold it.
QByteArray encodedImage(const QImage& image, const char* format = "PNG");

// Bytes the calling thread (or the whole process) has read from files and
// pipes so far, as the kernel counts them (rchar in /proc/<task>/io); -1 where
// the count cannot be read.
qint64 bytesReadByThisThread();
qint64 bytesReadByThisProcess();

// Whether `work`, run on a thread of its own, ends by itself: false when it
// still runs after `timeoutMs`, or has read more than `maxReadBytes` from
// files, pipes and devices by then (a read of an endless device). For tests
// that show that reading what stands in a file's place never waits or goes on
// for ever. Work still waiting is then let go by `release` (which opens the
// pipe's other end, say) and waited for; work still reading ends the test
// process with a failure, since nothing else would stop it.
bool endsByItself(const std::function<void()>& work, const std::function<void()>& release = {}, int timeoutMs = 60000,
    qint64 maxReadBytes = 256LL * 1024 * 1024);

// A character device that reads as endless zeros, for a link to stand where a
// file belongs: a node of its own in `folder` where this process may make one
// (as root, so that a fault in the code under test can never replace the
// system's), /dev/zero otherwise.
QString endlessDevice(const QString& folder);

// Opens and closes the writing end of the pipe at `path`: a reader waiting
// there for a writer goes on and sees the pipe's end.
void releasePipeReader(const QString& path);

// Processes events until the predicate holds or the timeout passes; returns the predicate's last value.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

} // namespace quillmere::test
