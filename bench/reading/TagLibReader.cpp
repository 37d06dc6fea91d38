/*
 * Reads one file the way a full-tag reader would, for comparison with the batch reader. A TagLib
 * FileRef opens the file with average-accuracy audio properties. The common tag lengths, the year
 * and the audio properties are summed, and then the byte sizes of embedded pictures, found by
 * checking the concrete file type, are added. The returned sum only keeps the work observable.
 */
#include "reading/TagLibReader.h"

#include <QFile>

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/wavfile.h>

namespace quillmere::bench {
namespace {

// A null tag gives 0. Only APIC frames that cast to attached-picture frames are counted.
qint64 id3Pictures(TagLib::ID3v2::Tag* tag)
{
    qint64 bytes = 0;
    if (!tag)
        return 0;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
            bytes += picture->picture().size();
    }
    return bytes;
}

// Tries the concrete file types one by one; any other type, or a file with no pictures, gives 0.
qint64 pictureBytes(TagLib::File* file)
{
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file))
        return id3Pictures(mpeg->ID3v2Tag());
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        qint64 bytes = 0;
        for (TagLib::FLAC::Picture* picture : flac->pictureList())
            bytes += picture->data().size();
        return bytes;
    }
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
        qint64 bytes = 0;
        // Checking for "covr" before item() means a file without cover art adds 0.
        if (mp4->tag() && mp4->tag()->contains("covr")) {
            for (const TagLib::MP4::CoverArt& cover : mp4->tag()->item("covr").toCoverArtList())
                bytes += cover.data().size();
        }
        return bytes;
    }
    if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file))
        return id3Pictures(aiff->tag());
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file))
        return id3Pictures(wav->ID3v2Tag());
    return 0;
}

} // namespace

qint64 readWithTagLib(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    TagLib::FileRef ref(encoded.constData(), true, TagLib::AudioProperties::Average);
    // A null FileRef means TagLib could not open or recognise the file; the function then returns
    // 0 without reading anything.
    if (ref.isNull())
        return 0;
    qint64 sum = 0;
    if (TagLib::Tag* tag = ref.tag()) {
        sum += tag->title().size() + tag->artist().size() + tag->album().size() + tag->genre().size() + tag->year();
    }
    if (TagLib::AudioProperties* properties = ref.audioProperties())
        sum += properties->lengthInMilliseconds() + properties->sampleRate() + properties->bitrate();
    return sum + pictureBytes(ref.file());
}

} // namespace quillmere::bench
