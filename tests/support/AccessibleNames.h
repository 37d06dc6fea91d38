#pragma once

// What a program shows assistive tools such as screen readers: the names of
// its accessible objects, read over AT-SPI as those tools read them. As the
// desktop's accessibility launcher does, AccessibilityBusService names a bus
// (a private one of the test's) as the accessibility bus on the session bus;
// a program started on that session bus with accessibilityEnvironment() then
// serves its whole widget tree there, and accessibleNames() walks it.
//
// Main thread; the service answers from a thread of its own, so that a
// program can ask it while the test waits for something else.

#include <QDBusConnection>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>

#include <memory>

namespace quillmere::test {

// org.a11y.Bus on the session bus at `sessionBus`, naming `accessibilityBus`.
class AccessibilityBusService {
public:
    AccessibilityBusService(const QString& sessionBus, const QString& accessibilityBus);
    ~AccessibilityBusService();
    AccessibilityBusService(const AccessibilityBusService&) = delete;
    AccessibilityBusService& operator=(const AccessibilityBusService&) = delete;

    // Takes the name; false with a reason otherwise.
    bool start(QString* error = nullptr);

private:
    QString m_sessionBus;
    QString m_accessibilityBus;
    QThread m_thread;
    std::unique_ptr<QObject> m_object;
};

// The program's environment with accessibility on without a screen reader.
QProcessEnvironment accessibilityEnvironment(QProcessEnvironment environment);

// The name of every accessible object of every program on the accessibility bus, depth first,
// visiting at most `limit` objects.
QStringList accessibleNames(const QDBusConnection& bus, int limit = 5000);

} // namespace quillmere::test
