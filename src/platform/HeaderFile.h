#pragma once

// The one way audio files are opened for reading, by the header readers, the
// metadata probe and FFmpeg's input alike. Only regular files open: the file is
// opened without blocking and judged by the opened descriptor, so a pipe or a
// device named like audio never stalls the reader, and what is read is the
// file that was checked, whatever its name means by then.
//
// With read-ahead off (the header readers), reading a cold file pulls from the
// disk the pages asked for and nothing beyond them.
//
// Thread: one thread at a time; instances share nothing.

#include <QByteArray>
#include <QString>

namespace quillmere {

class HeaderFile {
public:
    enum class ReadAhead { on, off };
    // Why open() failed.
    enum class Failure { none, system, folder, notRegularFile };

    HeaderFile() = default;
    ~HeaderFile();
    HeaderFile(const HeaderFile&) = delete;
    HeaderFile& operator=(const HeaderFile&) = delete;

    bool open(const QString& path, ReadAhead readAhead = ReadAhead::off);
    bool isOpen() const { return m_fd >= 0; }
    Failure failure() const { return m_failure; }
    int systemError() const { return m_errno; } // errno of a `system` failure
    int descriptor() const { return m_fd; } // -1 when not open
    qint64 size() const { return m_size; }

    // Up to `length` bytes from `offset` (fewer at the end of the file); empty
    // on a read error or past the end.
    QByteArray read(qint64 offset, qint64 length) const;

private:
    int m_fd = -1;
    qint64 m_size = 0;
    Failure m_failure = Failure::none;
    int m_errno = 0;
};

} // namespace quillmere
