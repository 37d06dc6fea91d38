#include "platform/Defaults.h"

#include "platform/DefaultsFile.h"
#include "platform/DefaultsWriter.h"
#include "platform/Logging.h"
#include "platform/StoredFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>

namespace quillmere {

Defaults::Defaults(QString filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    // Before this store writes anything: what a write killed in a run before
    // left beside the file is a whole copy of the settings, kept for nothing.
    StoredFile::removeStaleTemporaries(m_filePath);
    DefaultsFile::LoadResult loaded = DefaultsFile::load(m_filePath);
    m_values = std::move(loaded.values);
    if (!loaded.errorText.isEmpty()) {
        m_unreadable = UnreadableFile { loaded.quarantinedPath, loaded.errorText };
        if (loaded.quarantinedPath.isEmpty()) {
            // Saving now would destroy the only copy of what the user had.
            m_writable = false;
            qCWarning(lcPlatform,
                "defaults: %s is unreadable (%s) and cannot be moved aside; settings will not be saved",
                qPrintable(m_filePath), qPrintable(loaded.errorText));
        } else {
            qCWarning(lcPlatform, "defaults: %s is unreadable (%s); kept as %s, starting from the defaults",
                qPrintable(m_filePath), qPrintable(loaded.errorText), qPrintable(loaded.quarantinedPath));
        }
    }

    // Reported on the store's thread; a report still queued when the store goes is dropped with it.
    m_writer = std::make_unique<DefaultsWriter>(m_filePath, [this](bool written) {
        QMetaObject::invokeMethod(
            this, [this, written] { finishSave(written); }, Qt::QueuedConnection);
    });
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(std::chrono::seconds(1));
    connect(&m_saveTimer, &QTimer::timeout, this, &Defaults::submitSnapshot);
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &Defaults::flush);
}

Defaults::~Defaults()
{
    flush();
}

Defaults& Defaults::standard()
{
    static QPointer<Defaults> instance;
    if (!instance) {
        // Parented to the application object, so it is flushed and freed when that goes away.
        instance = new Defaults(standardFilePath(), QCoreApplication::instance());
    }
    return *instance;
}

QString Defaults::standardFilePath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("Quillmere/defaults.json"));
}

DefaultsValue Defaults::value(DefaultsKey key) const
{
    return m_values.value(key.name()).resolved();
}

bool Defaults::contains(DefaultsKey key) const
{
    return m_values.contains(key.name());
}

QStringList Defaults::keys() const
{
    return m_values.keys();
}

void Defaults::set(DefaultsKey key, DefaultsValue value)
{
    store(key.name(), std::move(value));
}

void Defaults::remove(DefaultsKey key)
{
    store(key.name(), DefaultsValue());
}

void Defaults::store(const QString& key, DefaultsValue value)
{
    // A deferred value is not converted here: its type is only known to the writer.
    const bool removing = !value.isDeferred() && value.isNull();
    DefaultsValue replaced;
    const auto existing = m_values.find(key);
    if (existing != m_values.end()) {
        replaced = std::move(*existing);
        if (removing)
            m_values.erase(existing);
        else
            *existing = std::move(value);
    } else if (!removing) {
        m_values.insert(key, std::move(value));
    }
    // A table read from the file is let go of on the writer thread. (A replaced
    // deferred snapshot shares all but one shard with its successor and is
    // cheaper to drop here than to hand over.)
    if (replaced.isContainer())
        m_writer->release(std::move(replaced));
    m_dirty = true;
    if (!m_saveTimer.isActive())
        m_saveTimer.start();
    Q_EMIT valueWritten(key);
}

void Defaults::flush()
{
    m_saveTimer.stop();
    if (m_dirty)
        submitSnapshot();
    m_writer->waitUntilIdle();
}

void Defaults::saveNow()
{
    m_saveTimer.stop();
    submitSnapshot();
}

void Defaults::setSaveDelay(std::chrono::milliseconds delay)
{
    m_saveTimer.setInterval(delay);
}

int Defaults::fileWriteCount() const
{
    return m_writer->writeCount();
}

void Defaults::finishSave(bool written)
{
    // Nothing the file should hold may be lost: the next save writes it all again.
    if (!written)
        m_dirty = true;
    Q_EMIT saveFinished(written);
}

void Defaults::submitSnapshot()
{
    if (!m_dirty || !m_writable)
        return;
    m_dirty = false;
    m_writer->submit(m_values); // shares the values; later changes detach the store's copy
}

} // namespace quillmere
