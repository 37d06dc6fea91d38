#pragma once

// What the library asks about a file without reading it: whether something is
// there, whether it can be read, and what a cloud drive says about it. The
// availability scan, the metadata repair and the player ask through this
// interface; the application hands in SystemFileProbes, tests hand in probes
// whose files vanish, come back or become unreadable on demand (tests run as
// root, where permissions do not stop a read).
//
// There is no cloud drive service here: SystemFileProbes reports every file
// as not held by one and refuses every download request. A cloud drive's
// placeholder beside a file (".<name>.icloud") still marks the file as not
// downloaded.
//
// Thread: any. Implementations may be called from several threads at once.

#include <QString>

#include <optional>

namespace quillmere {

class FileProbes {
public:
    // What a cloud drive reports of an item.
    enum class CloudStatus {
        notUbiquitous, // not held by a cloud drive
        current, // held by one, the current version on the disk
        notCurrent, // held by one, the current version not (or not yet) on the disk
    };

    virtual ~FileProbes() = default;

    virtual bool exists(const QString& path) const = 0;
    // Whether the file can be opened for reading; a missing file cannot.
    virtual bool isReadable(const QString& path) const = 0;
    // None when the drive's values cannot be read.
    virtual std::optional<CloudStatus> cloudStatus(const QString& path) const = 0;
    // Asks the cloud drive to fetch the item; false when the request is refused.
    virtual bool requestDownload(const QString& path) const = 0;
};

// The placeholder a cloud drive leaves for a file it has not downloaded:
// "/music/a.mp3" has "/music/.a.mp3.icloud".
QString cloudPlaceholderPath(const QString& path);

// Whether the file is a cloud item whose current version is not on the disk:
// the drive says so, or (when it says nothing of the kind) a placeholder lies beside it.
bool isCloudEvicted(const FileProbes& probes, const QString& path);

// The file system of this computer.
class SystemFileProbes final : public FileProbes {
public:
    bool exists(const QString& path) const override;
    bool isReadable(const QString& path) const override;
    std::optional<CloudStatus> cloudStatus(const QString& path) const override;
    bool requestDownload(const QString& path) const override;
};

} // namespace quillmere
