/*
 * Decides between launches over the session bus. claim() exports this object, then tries to own
 * the service name without queueing, and answers primary, secondary or alone. A secondary process
 * passes paths built by pathsFromArguments() to handOver(), which calls Open() on the primary; the
 * primary checks the paths and emits openRequested. The destructor withdraws the object and the
 * name only when claim() won them.
 */
#include "app/SingleInstance.h"

#include "model/TrackMetadataLoader.h"
#include "platform/Logging.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>

namespace quillmere {

namespace {

// handOver() blocks the launching process for at most 10 s.
constexpr int kHandOverTimeoutMs = 10000;

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

SingleInstance::~SingleInstance()
{
    if (m_registered) {
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
        m_bus.unregisterService(QString::fromLatin1(kServiceName));
    }
}

SingleInstance::Role SingleInstance::claim()
{
    // Without a connection or a bus interface, no name can be owned or called, so the process runs
    // by itself.
    if (!m_bus.isConnected() || !m_bus.interface()) {
        qCWarning(lcApp) << "no session bus: this instance runs on its own" << m_bus.lastError().message();
        return Role::alone;
    }
    // The object first, so a launch that sees the name finds it served.
    if (!m_bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportScriptableSlots)) {
        qCWarning(lcApp) << "cannot serve" << kObjectPath << "on the session bus:" << m_bus.lastError().message();
        return Role::alone;
    }
    // DontQueueService keeps a losing process out of the queue for the name; DontAllowReplacement
    // stops a later process from taking the name away.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
        = m_bus.interface()->registerService(QString::fromLatin1(kServiceName),
            QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_registered = true;
        return Role::primary;
    }
    // On a loss the object is withdrawn, so only the name's owner serves Open().
    m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
    if (!reply.isValid()) {
        qCWarning(lcApp) << "cannot claim" << kServiceName << ":" << reply.error().message();
        return Role::alone;
    }
    // The reply was valid but did not grant the name, so another process owns it.
    return Role::secondary;
}

bool SingleInstance::handOver(const QStringList& paths, QString* error)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kServiceName),
        QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface), QStringLiteral("Open"));
    call << paths;
    // QDBus::Block waits without running the event loop, up to the timeout.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kHandOverTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    if (error)
        *error = reply.errorMessage();
    return false;
}

QStringList SingleInstance::pathsFromArguments(const QStringList& arguments, const QString& workingDirectory)
{
    QStringList paths;
    const QDir base(workingDirectory);
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        QString path = argument;
        if (argument.startsWith(QLatin1String("file:"))) {
            const std::optional<QUrl> url = TrackMetadataLoader::localFileURL(QUrl(argument));
            if (!url) {
                qCWarning(lcApp) << "not a file of this computer, left out:" << argument;
                continue;
            }
            path = url->toLocalFile();
        } else if (argument.contains(QLatin1String("://"))) {
            qCWarning(lcApp) << "not a local file, left out:" << argument;
            continue;
        }
        paths << QDir::cleanPath(base.absoluteFilePath(path));
    }
    return paths;
}

void SingleInstance::Open(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths) {
        // Relative paths are rejected because the sender's working directory is not known here.
        if (!QFileInfo(path).isAbsolute()) {
            qCWarning(lcApp) << "a path handed over is not absolute, left out:" << path;
            continue;
        }
        urls << QUrl::fromLocalFile(QDir::cleanPath(path));
    }
    // Emitted even with an empty list, which lets a launch without files still bring the window
    // forward.
    Q_EMIT openRequested(urls);
}

} // namespace quillmere
