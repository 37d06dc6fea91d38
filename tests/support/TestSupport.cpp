/*
 * Builds the helpers that tests lean on: paths under folders fixed at build time, a blocking
 * process runner, audio files that ffmpeg writes and that are then cut or zeroed, read counters
 * from the kernel's per-task io files, and polling waits. makeHeaderOnlyFlac and
 * makeHalfZeroedTone both go through makeAudioFile, which goes through runProcess, so an ffmpeg
 * failure reaches the caller as its merged output in *error. endsByItself samples the process read
 * counter while the work runs on a thread of its own, and endlessDevice and releasePipeReader
 * prepare and end the waits it watches.
 */
#include "TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quillmere::test {

QString fixturePath(const QString& relativePath)
{
    return QDir(QStringLiteral(QUILLMERE_FIXTURE_DIR)).filePath(relativePath);
}

QString artifactPath(const QString& relativePath)
{
    // The parent folder is made before the path is returned, so a test can write the file at once;
    // "a/b.png" creates the folder a under the artifact folder.
    const QString path = QDir(QStringLiteral(QUILLMERE_TEST_ARTIFACT_DIR)).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QString sourcePath(const QString& relativePath)
{
    return QDir(QStringLiteral(QUILLMERE_SOURCE_DIR)).filePath(relativePath);
}

ProcessResult runProcess(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // exitCode keeps its -1 unless the program ran and exited normally, so a start failure, a
    // timeout and a crash all read as -1.
    ProcessResult result;
    if (!process.waitForStarted(timeoutMs)) {
        result.output = process.errorString().toUtf8();
        return result;
    }
    // The same timeout applies to starting and to finishing, so the whole call can take up to
    // twice timeoutMs.
    if (!process.waitForFinished(timeoutMs)) {
        // After a timeout the process is killed and reaped, and whatever it wrote before dying is
        // still returned.
        process.kill();
        process.waitForFinished();
        result.output = process.readAll();
        return result;
    }
    result.output = process.readAll();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QByteArray encodedImage(const QImage& image, const char* format)
{
    QByteArray bytes;
    // The encoder writes through a QBuffer straight into bytes, so nothing touches the disk.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

bool makeAudioFile(const QString& outputPath, const QStringList& arguments, QString* error)
{
    QDir().mkpath(QFileInfo(outputPath).absolutePath());
    // -y overwrites an existing output and -nostdin keeps ffmpeg from reading the test's standard
    // input; the caller's arguments go before the output path, which ffmpeg takes last.
    QStringList all { QStringLiteral("-y"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
        QStringLiteral("error") };
    all << arguments << outputPath;
    const ProcessResult result = runProcess(QStringLiteral("ffmpeg"), all);
    // ffmpeg's output is copied only on failure, and only when the caller passed somewhere to put
    // it.
    if (result.exitCode != 0 && error)
        *error = QString::fromUtf8(result.output);
    return result.exitCode == 0;
}

bool makeHeaderOnlyFlac(const QString& outputPath, QString* error)
{
    if (!makeAudioFile(outputPath,
            { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:duration=5"), QStringLiteral("-c:a"), QStringLiteral("flac") },
            error))
        return false;
    QFile file(outputPath);
    if (!file.open(QIODevice::ReadWrite)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // "fLaC", then blocks of a 4-byte header (last-block flag, type, 24-bit length) and their data.
    qsizetype end = 4;
    // Walks the block headers from just past the magic: a first block with the flag clear and a
    // length of 34 moves end from 4 to 42, where the next header is read; the loop stops after the
    // block whose top bit is set, leaving end just past the metadata.
    for (bool last = false; !last;) {
        // A file without the magic, or a header that would run past the bytes read, ends the walk
        // with an error instead of reading out of range.
        if (!bytes.startsWith("fLaC") || end + 4 > bytes.size()) {
            if (error)
                *error = QStringLiteral("no FLAC metadata blocks in %1").arg(outputPath);
            return false;
        }
        const auto byte = [&](qsizetype at) { return static_cast<quint8>(bytes[at]); };
        last = (byte(end) & 0x80) != 0;
        // The 24-bit length sits big-endian in the header's last three bytes, after the
        // flag-and-type byte.
        end += 4 + ((qsizetype(byte(end + 1)) << 16) | (qsizetype(byte(end + 2)) << 8) | byte(end + 3));
    }
    // Truncating at end drops every audio frame, so the stated stream length has nothing behind
    // it.
    return file.resize(end);
}

bool makeHalfZeroedTone(const QString& outputPath, int seconds, const QStringList& extraArguments, QString* error)
{
    QStringList arguments { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), QStringLiteral("-ac"), QStringLiteral("2") };
    // For .m4a the index box is moved to the front, so the intact first half still begins with the
    // header that states the full length.
    if (outputPath.endsWith(QLatin1String(".m4a")))
        arguments << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    if (!makeAudioFile(outputPath, arguments + extraArguments, error))
        return false;
    QFile file(outputPath);
    const qint64 size = file.size();
    // Shrinking to half and growing back refills the second half with zeros: for a 10000-byte
    // file, bytes 5000 to 9999 read as zero while the size stays 10000.
    if (!file.resize(size / 2) || !file.resize(size)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

namespace {

qint64 readCharsOf(const char* ioFile)
{
    QFile file(QString::fromLatin1(ioFile));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Lines have the form "name: value"; the value after "rchar:" is parsed, and an unreadable
    // file or a missing line gives -1.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

} // namespace

qint64 bytesReadByThisThread()
{
    return readCharsOf("/proc/thread-self/io");
}

qint64 bytesReadByThisProcess()
{
    return readCharsOf("/proc/self/io");
}

bool endsByItself(
    const std::function<void()>& work, const std::function<void()>& release, int timeoutMs, qint64 maxReadBytes)
{
    // The baseline is taken before the thread starts, so only reads made from here on count
    // against maxReadBytes.
    const qint64 readBefore = bytesReadByThisProcess();
    std::future<void> running = std::async(std::launch::async, work);
    const QDeadlineTimer deadline(timeoutMs);
    // Polls every 20 ms and checks the read budget before the deadline, so runaway reading is
    // caught even before the timeout.
    while (running.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (bytesReadByThisProcess() - readBefore > maxReadBytes) {
            std::fprintf(stderr, "the work read more than %lld bytes and goes on reading\n",
                static_cast<long long>(maxReadBytes));
            std::fflush(nullptr);
            // _Exit skips destructors, since destroying a future from std::async waits for its
            // work, which would never end; stdio is flushed first because _Exit does not flush it.
            std::_Exit(EXIT_FAILURE);
        }
        if (deadline.hasExpired()) {
            // release has to unblock the work, because running.wait() then waits without any
            // limit.
            if (release)
                release();
            running.wait();
            return false;
        }
    }
    // get() rethrows any exception the work threw, so it reaches the test.
    running.get();
    return true;
}

QString endlessDevice(const QString& folder)
{
    const QString own = folder + QStringLiteral("/zero");
    const QByteArray encoded = QFile::encodeName(own);
    struct stat status { };
    // A fresh node is made with owner-only access; when that fails, a character device already at
    // the path, such as one an earlier call made, is used instead, and anything else falls back to
    // the system device.
    if (::mknod(encoded.constData(), S_IFCHR | 0600, ::makedev(1, 5)) == 0
        || (::lstat(encoded.constData(), &status) == 0 && S_ISCHR(status.st_mode)))
        return own;
    return QStringLiteral("/dev/zero");
}

void releasePipeReader(const QString& path)
{
    // O_NONBLOCK keeps the open from waiting when no reader is there; on a FIFO it then fails and
    // nothing happens, while with a reader waiting the open lets it go on and the close gives it
    // end of file.
    const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
        ::close(writer);
}

bool waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!predicate()) {
        // After the deadline the predicate is asked once more, so a condition that came true
        // during the last wait still counts.
        if (deadline.hasExpired())
            return predicate();
        // Events are handled for up to 10 ms, then the thread sleeps 2 ms so the loop does not
        // spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

} // namespace quillmere::test
