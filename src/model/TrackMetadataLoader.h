#pragma once

// Turning audio files into queue items: finding the audio files below the
// roots the user chose, reading one file's tags, artwork, duration and stream
// format with fall-backs from the folder and file names, reading many files at
// once, and the display texts for times and sizes that go with them.
//
// A namespace of functions without state (the playable-extension set is built
// once, on first use). Every function may run on any thread; the reading
// functions block and belong on worker threads, never on the main thread.

#include "model/FolderArtworkLookup.h"
#include "model/Localization.h"
#include "model/Models.h"
#include "platform/FileStatus.h"
#include "platform/MediaProbe.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

namespace quillmere::TrackMetadataLoader {

// MARK: Display formats

// Whole seconds (fraction dropped) as "m:ss" below an hour and "h:mm:ss" from
// an hour on; hours are not limited. Callers pass finite values of 0 or more
// and show "--:--" themselves for an unknown duration; a negative or NaN
// argument gives "0:00" and +infinity is held at the largest whole second.
QString formatDuration(double seconds);

// The file's size in decimal units as a file manager shows it ("Zero KB",
// "1 byte", "842 bytes", "12 KB", "4.7 MB", "1.25 GB"); the empty text when
// the size cannot be read. Reads the file system; any thread.
QString fileSizeString(const QUrl& fileURL);

// The byte-count text behind fileSizeString(); negative counts read as 0.
// In Simplified Chinese the words are Chinese ("零 KB", "1 字节", "842 字节");
// the unit names stay as they are.
QString byteCountString(qint64 bytes, ResolvedLanguage language = ResolvedLanguage::english);

// MARK: Discovery

// mp3, m4a, m4b, aac, wav, aif, aiff, aifc, flac, alac, caf, compared with the
// lower-cased text after the last full stop of the file name.
bool isPlayable(const QUrl& url);

// The playable extensions above, lower-cased, in that order.
QStringList playableExtensions();

// The audio files below the roots, root by root in the given order: a playable
// file root as given; a folder walked to any depth (hidden entries and symbolic
// links to folders are not entered), its playable entries sorted by path in
// code-point order of the composed form. A missing root, an unreadable folder
// and a name that is not valid UTF-8 (logged) contribute nothing. Nothing is
// de-duplicated. Blocks until the walk is complete.
// `unnamed`, when given, gets the number of playable files left out because
// their path is not valid UTF-8 (their own name or a folder's on the way),
// found in the folders walked and through roots that name such a file or
// folder (a dropped URL's percent-encoded bytes, or a path whose undecodable
// bytes became U+FFFD).
QList<QUrl> audioFileURLs(const QList<QUrl>& roots, qsizetype* unnamed = nullptr);

// The URL of one dropped item: a QUrl, the encoded bytes of a URL, or a URL
// text, taken by localFileURL().
std::optional<QUrl> url(const QVariant& fromDroppedItem);

// The URL as a file of this computer: a file URL of an absolute path with an
// empty host or "localhost" (given back without the host). Anything else
// (another scheme, a relative reference, another host, an invalid URL) gives
// none. Drops and files handed over by a later launch are both taken by it.
std::optional<QUrl> localFileURL(const QUrl& candidate);

// MARK: Reading one file

// One file as a queue item, never failing: tags, embedded artwork, duration and
// stream format where the file gives them, the folder and file names and the
// `localFile` text in `language` where it does not, "--:--" for an unknown
// duration. The item carries a fresh id, the URL as given, and the file's
// modification date observed before reading (sourceModificationDate).
QueueItem queueItem(const QUrl& url, ResolvedLanguage language);

// The same, with the folder's cover image from `folders` (listed once per
// folder however many of its files are read).
QueueItem queueItem(const QUrl& url, ResolvedLanguage language, FolderArtworkLookup& folders);

// The item queueItem() makes once the file has been probed: `status` is the
// file's state taken before the probe (its modification date), `probe` what
// the probe found (not opened: fall-backs only). Lists the
// file's folder for artwork; touches nothing else.
QueueItem queueItem(
    const QUrl& url, ResolvedLanguage language, const MediaProbeResult& probe, const FileStatus& status);

// The same with the folder's cover image already looked up.
QueueItem queueItem(const QUrl& url, ResolvedLanguage language, const MediaProbeResult& probe, const FileStatus& status,
    const std::optional<QUrl>& coverURL);

// "MP3 320 kbps · 44.1 kHz" with a bit rate; "FLAC 96 kHz / 24-bit" without.
QString qualityLabel(
    const QString& format, const QString& sampleRate, const QString& bitDepth, std::optional<qint64> bitrateKbps);

// The first run of numeric characters that is exactly four ASCII digits
// between 1900 and 2100; none otherwise ("19991231" has no year).
std::optional<int> parseYear(const QString& text);

// "48 kHz", "44.1 kHz"; empty for a rate of 0 or less (or NaN).
QString sampleRateText(double hertz);

// "16-bit"; empty for 0.
QString bitDepthText(int bitsPerChannel);

// The audio's own bit rate (bits per second, tags and covers not counted) in
// kbps, rounded half away from zero; only for mp3, aac and m4b files longer
// than 1 s whose bit rate is known (above 0).
std::optional<qint64> bitrateKbps(const QString& extension, double seconds, double audioBitsPerSecond);

// Whether bytes hold a whole image that decodes. PNG and JPEG are judged from
// their header and their layout (every chunk or segment there, through the end
// of the image), so a large cover is not decoded in full and one cut short is
// refused; any other kind is decoded.
bool isImageData(const QByteArray& bytes);

// MARK: Folder fall-backs and folder artwork

// The name of the folder holding the file, cleaned of a leading number and
// its separator ("01 - Intro Album" -> "Intro Album"); the `draggedFiles` text
// when nothing is left. Works on the URL alone.
QString folderAlbumName(const QUrl& fileURL, ResolvedLanguage language);

// The cleaned name of the folder two levels up, unless it is empty, "/" or
// ".", equals the album (trimmed, without case), or is a folder that never
// names an artist ("Music", "Downloads", ...). Works on the URL alone.
std::optional<QString> folderArtistName(const QUrl& fileURL, const QString& album);

// The cover image beside the file: cover, folder, front, album, artwork, 封面
// (in that priority, without case, first by file name in each), else the only
// image in the folder. Lists the folder at the moment of the call.
std::optional<QUrl> folderArtworkURL(const QUrl& fileURL);

// The folder folderArtworkURL() lists for the file (works on the URL alone),
// and the listing itself.
QString folderOf(const QUrl& fileURL);
std::optional<QUrl> artworkURLInFolder(const QString& folder);

// Whether the URL names an image by its extension (jpg, jpeg, png, webp, tif,
// tiff, heic and the other still-image types we know).
bool isArtworkImageURL(const QUrl& url);

// MARK: Batch reading

// One item per URL, in input order, each read anew by queueItem(); at most 8
// files are read at the same time, on the loader's own thread pool. An empty
// list returns at once. Blocks: call it from a worker thread (not from a
// thread of the loader's pool). `fileRead`, when given, is called from the
// loader's threads once per file read.
QList<QueueItem> queueItems(
    const QList<QUrl>& urls, ResolvedLanguage language, const std::function<void()>& fileRead = {});

// queueItems() run on the work pool (WorkPool.h).
QFuture<QList<QueueItem>> queueItemsAsync(const QList<QUrl>& urls, ResolvedLanguage language);

} // namespace quillmere::TrackMetadataLoader
