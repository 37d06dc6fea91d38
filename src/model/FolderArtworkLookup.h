#pragma once

// The cover image beside each file of one batch read, looked up once per
// folder: a batch reads an album's tracks one after another, and listing the
// same folder for each of them costs more than reading a track's tags.
//
// Thread: any; one mutex guards the table, folders are listed outside it (two
// threads may list one folder at the same time, to the same end).

#include <QHash>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillmere {

class FolderArtworkLookup {
public:
    // TrackMetadataLoader::folderArtworkURL(fileURL), from the first time the
    // file's folder was listed by this lookup.
    std::optional<QUrl> artworkURL(const QUrl& fileURL);

private:
    QMutex m_mutex;
    QHash<QString, std::optional<QUrl>> m_folders; // folder path -> its cover
};

} // namespace quillmere
