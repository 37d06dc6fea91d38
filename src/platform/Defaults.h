#pragma once

// The user defaults: a typed key-value store kept in memory, so a value can be
// read back the moment it is set, and saved to a JSON file
// ($XDG_CONFIG_HOME/Quillmere/defaults.json for the application's store).
//
// Saving: every change arms a timer; when it fires (about one second after the
// first change of a burst) a snapshot of all values goes to the writer thread,
// which writes the file atomically. So however often values change, the file
// is written about once a second, never on the main thread, and a process
// killed at any moment leaves either the old file or the new one. flush()
// writes what is pending and waits for it; the store flushes when the
// application is about to quit and when it is destroyed.
//
// A file that cannot be parsed (or anything but a regular file in its place)
// is renamed beside itself, logged, and the store starts empty; nothing the
// user had is deleted. unreadableFile() tells where it went.
// The temporary files that writes killed in an earlier run left beside the
// file are removed when the store is made, before it writes (see StoredFile).
//
// A save that fails (a full disk, a folder without write access) leaves the
// file as it was and is announced by saveFinished(false); the next change,
// saveNow() (the owner's retry) or the flush at quit writes every value again.
//
// Thread: the thread that created the store (the main thread) for every member.
// Large values can be stored deferred (DefaultsValue::deferred), so the main
// thread hands over an immutable snapshot and the writer thread converts it.

#include "platform/DefaultsKeys.h"
#include "platform/DefaultsValue.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace quillmere {

class DefaultsWriter;

class Defaults : public QObject {
    Q_OBJECT

public:
    // Loads the file at the path at once.
    explicit Defaults(QString filePath, QObject* parent = nullptr);
    ~Defaults() override;

    // The application's store at standardFilePath(), made on first use and
    // owned by the application object. Main thread only.
    static Defaults& standard();
    static QString standardFilePath();

    const QString& filePath() const { return m_filePath; }

    // The file found at launch that could not be read; none when it was read or absent.
    struct UnreadableFile {
        QString keptAs; // where it was moved; empty when it could not be moved (then nothing is saved)
        QString reason;
    };
    const std::optional<UnreadableFile>& unreadableFile() const { return m_unreadable; }

    // The stored value, deferred values converted; Null when the key is absent.
    DefaultsValue value(DefaultsKey key) const;
    bool contains(DefaultsKey key) const;
    QStringList keys() const;

    // Stores the value (a Null value removes the key) and schedules a save.
    void set(DefaultsKey key, DefaultsValue value);
    void remove(DefaultsKey key);

    // Writes pending changes now and waits until the file is written.
    void flush();
    // Hands pending changes (also those of a failed save) to the writer now, without waiting.
    void saveNow();

    // The delay between the first change of a burst and its save; 1 s unless a test changes it.
    void setSaveDelay(std::chrono::milliseconds delay);

    // Finished file writes so far; for tests and the benchmark.
    int fileWriteCount() const;

Q_SIGNALS:
    // Emitted after every set() or remove(), also when the value did not change.
    void valueWritten(const QString& key);
    // A save of the file ended; `written` is false when the file could not be written.
    void saveFinished(bool written);

private:
    void store(const QString& key, DefaultsValue value);
    void submitSnapshot();
    void finishSave(bool written);

    QString m_filePath;
    QHash<QString, DefaultsValue> m_values;
    QTimer m_saveTimer;
    bool m_dirty = false;
    bool m_writable = true;
    std::optional<UnreadableFile> m_unreadable;
    std::unique_ptr<DefaultsWriter> m_writer;
};

} // namespace quillmere
