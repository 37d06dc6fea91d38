#pragma once

// The one way the program writes and reads back the files it keeps for
// itself: the settings, the metadata cache's index and artwork files, and the
// cover handed to the desktop's media controls.
//
// Writing replaces the file whole through a temporary file beside it, named
// "<file name>.quillmere-tmp-<6 letters or digits>" and locked by its writer
// until it is in place. Every write is checked, the size the file system holds is compared with the
// bytes meant to be there, the data is synced, and only then is the temporary
// file renamed over the old one. A full disk, a quota or an I/O error is a
// failure with the old file untouched and the temporary file gone: a failed
// write never takes the place of a good file, and is never reported as done.
// A process killed during a write leaves its temporary file behind; the
// owner of the files clears such leftovers at start with
// removeStaleTemporaries(), which removes nothing but the names this writer
// makes for the files it is told are its own, and none that a write (of this
// process or another) still holds.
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

#include <functional>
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

// Renames what stands at `path` (a damaged file, a folder, a pipe) to
// "<path>.unreadable-<UTC time>", a number added while that name is taken, so
// that it is kept for the user to inspect and never overwritten; never copies
// or reads it. The new path; empty when it could not be renamed.
QString moveAside(const QString& path);

// Replaces the file at `path` by a hard link to the file `source`, through a
// temporary link named as write() names its temporary files; false when the
// file system has no hard links or a step failed (the file is then as it was).
bool replaceByLink(const QString& path, const QString& source);

// Removes the temporary files that writes of the file at `path` (through a
// link to a regular file, where write() writes) left behind; see below.
int removeStaleTemporaries(const QString& path);

// Removes from `folder` the temporary files that writes of the files named
// `owned` accepts left behind, when no writer holds them any more: regular
// files named "<owned name>.quillmere-tmp-<6 letters or digits>", nothing
// else, and never a file a write is making now. How many were removed; each
// is logged.
int removeStaleTemporaries(const QString& folder, const std::function<bool(QStringView fileName)>& owned);

// Whether `fileName` is one of write()'s temporary names; its file's name in `target` when given.
bool isTemporaryName(QStringView fileName, QStringView* target = nullptr);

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
