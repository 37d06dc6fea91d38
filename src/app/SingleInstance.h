#pragma once

// One running Quillmere per user session. The first process owns the name
// org.quillmere.Quillmere on the session bus and serves Open(paths) at
// /org/quillmere/Quillmere; a later launch hands its file arguments over
// that call and exits, and the running one brings its main window forward
// and imports the files, all in one import. A launch without files only brings the window
// forward. Without a session bus every launch runs on its own (logged).
//
// Only absolute local paths are accepted over the bus; anything else is
// dropped with a warning.
//
// Thread: main thread. Calls arrive from the event loop.

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace quillmere {

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillmere.Quillmere.Instance")

public:
    static constexpr char kServiceName[] = "org.quillmere.Quillmere";
    static constexpr char kObjectPath[] = "/org/quillmere/Quillmere";
    static constexpr char kInterface[] = "org.quillmere.Quillmere.Instance";

    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Role {
        primary, // this process now serves the name
        secondary, // another process does: hand over and exit
        alone, // no session bus
    };
    Role claim();

    // Asks the running instance to open `paths`; false with a reason when it did not answer.
    bool handOver(const QStringList& paths, QString* error = nullptr);

    // Command-line arguments as absolute paths: relative ones against
    // `workingDirectory`, file: URLs of this computer as their paths (taken as
    // a drop takes them); other URLs are dropped.
    static QStringList pathsFromArguments(const QStringList& arguments, const QString& workingDirectory);

public Q_SLOTS:
    // Called over the bus by a later launch.
    Q_SCRIPTABLE void Open(const QStringList& paths);

Q_SIGNALS:
    // The main window should come forward, then each URL be imported.
    void openRequested(const QList<QUrl>& urls);

private:
    QDBusConnection m_bus;
    bool m_registered = false;
};

} // namespace quillmere
