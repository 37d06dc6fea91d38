#pragma once

// Turning audio files into queue items, and the display texts for times and
// sizes that go with them.

#include <QString>
#include <QUrl>

namespace quillmere::TrackMetadataLoader {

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
QString byteCountString(qint64 bytes);

} // namespace quillmere::TrackMetadataLoader
