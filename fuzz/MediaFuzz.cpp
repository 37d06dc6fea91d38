// Audio files as the player meets them: the bytes are written as a file under
// each accepted extension, probed for the library, opened by the decoder,
// decoded for a few thousand frames and sought. Nothing may crash, hang or
// hand out a sample that is not finite.

#include "FuzzCheck.h"
#include "audio/AudioDecoder.h"
#include "platform/MediaInput.h"
#include "platform/MediaProbe.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <unistd.h>

using namespace quillmere;

namespace {

constexpr std::array<const char*, 11> kExtensions { "mp3", "m4a", "m4b", "alac", "aac", "wav", "aif", "aiff", "aifc",
    "flac", "caf" };
constexpr int kBlockFrames = 1024;
constexpr int kMaxFramesPerOpen = 4096;

QString& folder()
{
    static QString path;
    return path;
}

void readSome(AudioDecoder& decoder, std::vector<float>& block, int frames)
{
    const int channels = decoder.format().channelCount;
    for (int done = 0; done < frames;) {
        const int got = decoder.read(block.data(), kBlockFrames);
        QUILLMERE_FUZZ_CHECK(got >= 0 && got <= kBlockFrames);
        if (got == 0)
            break;
        for (std::size_t i = 0; i < static_cast<std::size_t>(got) * channels; ++i)
            QUILLMERE_FUZZ_CHECK(std::isfinite(block[i]));
        done += got;
    }
}

void decode(const QString& path)
{
    AudioDecoder decoder;
    if (!decoder.open(path).ok())
        return;
    const AudioFormat format = decoder.format();
    QUILLMERE_FUZZ_CHECK(format.sampleRate > 0 && format.channelCount > 0);
    // Far more channels than any file here holds would make the blocks huge; FFmpeg caps them itself.
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * format.channelCount);
    readSome(decoder, block, kMaxFramesPerOpen);
    const std::int64_t length = decoder.frameLength();
    QUILLMERE_FUZZ_CHECK(length >= 0);
    decoder.seek(length / 2);
    readSome(decoder, block, kBlockFrames);
    decoder.seek(0);
    readSome(decoder, block, kBlockFrames);
    decoder.seek(length + 1);
    readSome(decoder, block, kBlockFrames);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // FFmpeg's complaints about broken input are the normal case here.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    char pattern[] = "/tmp/quillmere-fuzz-media-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    QUILLMERE_FUZZ_CHECK(made != nullptr);
    folder() = QString::fromLocal8Bit(made);
    std::atexit([] { QDir(folder()).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Extensions whose container the first bytes fit open the same way (m4a and m4b, the AIFF names): one of each
    // is enough. Where the bytes fit none, the content is probed, and the name still hints FFmpeg's probe.
    const QByteArrayView head(
        reinterpret_cast<const char*>(data), static_cast<qsizetype>(std::min<std::size_t>(size, 16)));
    QStringList tried;
    QString previous;
    for (const char* extension : kExtensions) {
        const QString demuxer = demuxerForFile(QLatin1String(extension), head);
        const QString way = demuxer.isEmpty() ? QLatin1String(extension) : demuxer;
        if (tried.contains(way))
            continue;
        tried.append(way);
        const QString path = folder() + QStringLiteral("/input.") + QLatin1String(extension);
        if (previous.isEmpty()) {
            QFile file(path);
            QUILLMERE_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QUILLMERE_FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size))
                == static_cast<qint64>(size));
        } else {
            QUILLMERE_FUZZ_CHECK(QFile::rename(previous, path));
        }
        previous = path;
        const MediaProbeResult probe = probeMediaFile(path);
        QUILLMERE_FUZZ_CHECK(probe.opened || !probe.error.isEmpty());
        decode(path);
    }
    QFile::remove(previous);
    return 0;
}
