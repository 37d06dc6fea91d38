#pragma once

// A really small file system for a test to fill: a tmpfs of a given size
// mounted over a folder, which a test fills to the last byte to see what a
// program does on a full disk, and empties again to see it recover. Mounting
// needs root (CI runs the tests as root); elsewhere available() says why not,
// and the test skips.
//
// Thread: the test's thread.

#include <QString>

namespace quillmere::test {

class SmallFileSystem {
public:
    SmallFileSystem() = default;
    ~SmallFileSystem(); // unmounts, which frees all it held
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Whether this process may mount one; the reason when not.
    static bool available(QString* whyNot = nullptr);

    // Mounts a tmpfs of `bytes` over `folder` (made when missing); false with the reason.
    bool mount(const QString& folder, qint64 bytes, QString* error = nullptr);
    // Takes every free byte with a file of its own; false with the reason.
    bool fill(QString* error = nullptr);
    // Gives back what fill() took.
    void makeRoom();
    // Bytes still free.
    qint64 freeBytes() const;

private:
    QString m_folder;
    QString m_filler;
};

} // namespace quillmere::test
