#pragma once

// The one way the program writes and reads back the files it keeps for
// itself: the settings, the metadata cache's index and artwork files, and the
// cover handed to the desktop's media controls.
//
// Writing replaces the file whole through a temporary file beside it. Every
// write is checked, the size the file system holds is compared with the
// bytes meant to be there, the data is synced, and only then is the temporary
// file renamed over the old one. A full disk, a quota or an I/O error is a
// failure with the old file untouched and the temporary file gone: a failed
// write never takes the place of a good file, and is never reported as done.
//
// Reading opens without blocking and judges the opened descriptor (not a stat
// made before, which a rename could overtake): only a regular file no larger
// than the caller's bound is read. A pipe in the file's place never stalls
// the reader and a link to a device never reads for ever.
//
// Thread: any; nothing is shared between calls or instances.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace quillmere::StoredFile {

// Whether write() syncs the file itself, or leaves that to the caller, who
// writes many files and syncs them at once with syncFileSystem().
enum class Sync { file, byCaller };

// Writes `bytes` as the whole file at `path` (the folder must exist); the
// file's permissions stay as they were, and a link to a regular file is
// written through (a link to anything else is replaced). False with a message
// when any step failed; the file then still holds what it held before.
bool write(const QString& path, QByteArrayView bytes, QString* errorText = nullptr, Sync sync = Sync::file);

// Brings every write to the file system holding `folder` to the disk; false
// when that folder cannot be opened or the file system reports a failed write.
bool syncFileSystem(const QString& folder, QString* errorText = nullptr);

class Reader {
public:
    // Why open() or a read failed.
    enum class Failure {
        none,
        missing, // nothing at the path, or a path through something that is no folder
        system, // the file could not be opened or read (systemError())
        folder,
        notRegularFile, // a pipe, socket or device
        tooLarge, // larger than the bound the caller gave
    };

    Reader() = default;
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Opens the file when it is a regular file of at most `maxBytes`.
    bool open(const QString& path, qint64 maxBytes);
    Failure failure() const { return m_failure; }
    int systemError() const { return m_errno; } // errno of a `system` failure
    // Why the file could not be read, for the log; empty while nothing failed.
    QString errorText() const;
    qint64 size() const { return m_size; }
    // The identity-bearing descriptor of the open file; -1 when not open.
    int descriptor() const { return m_fd; }

    // The whole file as it was when opened, read into memory; none on a read
    // error (failure() then says so).
    std::optional<QByteArray> readAll();
    // The whole file, mapped rather than copied where it can be: the bytes
    // stay valid only until this reader is closed or destroyed.
    std::optional<QByteArray> map();
    void close();

private:
    int m_fd = -1;
    qint64 m_size = 0;
    void* m_mapped = nullptr;
    Failure m_failure = Failure::none;
    int m_errno = 0;
};

// The whole regular file at `path` if it holds at most `maxBytes`; none
// otherwise, with the reason in `failure` when given.
std::optional<QByteArray> read(const QString& path, qint64 maxBytes, Reader::Failure* failure = nullptr);

} // namespace quillmere::StoredFile
