#pragma once

// A file opened for reading a few ranges of it: tags, headers and covers. The
// kernel's read-ahead is switched off, so reading a cold file pulls from the
// disk the pages asked for and nothing beyond them.
//
// Only regular files open (checked on the opened descriptor, opened without
// blocking), so a pipe or a device named like audio never stalls the reader.
//
// Thread: one thread at a time; instances share nothing.

#include <QByteArray>
#include <QString>

namespace quillmere {

class HeaderFile {
public:
    HeaderFile() = default;
    ~HeaderFile();
    HeaderFile(const HeaderFile&) = delete;
    HeaderFile& operator=(const HeaderFile&) = delete;

    bool open(const QString& path);
    qint64 size() const { return m_size; }

    // Up to `length` bytes from `offset` (fewer at the end of the file); empty
    // on a read error or past the end.
    QByteArray read(qint64 offset, qint64 length) const;

private:
    int m_fd = -1;
    qint64 m_size = 0;
};

} // namespace quillmere
