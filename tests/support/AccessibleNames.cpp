/*
 * Reads the names of accessible objects over AT-SPI, and stands in for the launcher that tells
 * programs where the accessibility bus is. AccessibilityBusService exports a BusAddress on a named
 * connection to the session bus and takes the name org.a11y.Bus there, so a program asking
 * GetAddress learns the accessibility bus. accessibleNames starts at the root object of every
 * unique name on the bus it is given. It reads each object's Name through Properties.Get and
 * stacks its children from GetChildren, until the stack empties or the limit is reached.
 */
#include "AccessibleNames.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>

#include <utility>
#include <vector>

namespace quillmere::test {
namespace {

const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
// Bounds every blocking call, so a peer that never answers costs at most five seconds for each
// object.
constexpr int kCallTimeoutMs = 5000;

QDBusMessage callOn(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
    const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    // Blocks until a reply, an error or the timeout; callers tell failures apart by the message
    // type.
    return bus.call(call, QDBus::Block, kCallTimeoutMs);
}

// The children of an object as (service, path) pairs: AT-SPI's a(so).
std::vector<std::pair<QString, QString>> childrenOf(
    const QDBusConnection& bus, const QString& service, const QString& path)
{
    std::vector<std::pair<QString, QString>> children;
    const QDBusMessage reply = callOn(bus, service, path, kAccessible, QStringLiteral("GetChildren"));
    // An error or empty reply yields no children, so the walk does not go below this object.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return children;
    // The a(so) array is read by hand, one (service, path) structure at a time.
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString childService;
        QDBusObjectPath childPath;
        list.beginStructure();
        list >> childService >> childPath;
        list.endStructure();
        children.emplace_back(childService, childPath.path());
    }
    list.endArray();
    return children;
}

// The launcher's object: where the accessibility bus is.
class BusAddress : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")

public:
    explicit BusAddress(QString address)
        : m_address(std::move(address))
    {
    }

public Q_SLOTS:
    QString GetAddress() const { return m_address; }

private:
    QString m_address;
};

const QString kServiceConnection = QStringLiteral("accessibility-bus-service");

} // namespace

AccessibilityBusService::AccessibilityBusService(const QString& sessionBus, const QString& accessibilityBus)
    : m_sessionBus(sessionBus)
    , m_accessibilityBus(accessibilityBus)
{
}

AccessibilityBusService::~AccessibilityBusService()
{
    // The named connection goes first, so no call reaches m_object while the thread quits; the
    // thread is joined before the members, m_object first, are destroyed.
    QDBusConnection::disconnectFromBus(kServiceConnection);
    m_thread.quit();
    m_thread.wait();
}

bool AccessibilityBusService::start(QString* error)
{
    m_object = std::make_unique<BusAddress>(m_accessibilityBus);
    // QtDBus delivers calls in the thread of the object they reach, so GetAddress is answered from
    // m_thread even while the main thread blocks.
    m_object->moveToThread(&m_thread);
    m_thread.start();
    QDBusConnection connection = QDBusConnection::connectToBus(m_sessionBus, kServiceConnection);
    if (!connection.registerObject(QStringLiteral("/org/a11y/bus"), m_object.get(), QDBusConnection::ExportAllSlots)
        || !connection.registerService(QStringLiteral("org.a11y.Bus"))) {
        if (error)
            *error = QStringLiteral("org.a11y.Bus could not be served: ") + connection.lastError().message();
        return false;
    }
    return true;
}

QProcessEnvironment accessibilityEnvironment(QProcessEnvironment environment)
{
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return environment;
}

QStringList accessibleNames(const QDBusConnection& bus, int limit)
{
    QStringList names;
    std::vector<std::pair<QString, QString>> pending;
    // Only unique names (":1.42") are taken: a well-known name leads to a connection already
    // counted under its unique name.
    for (const QString& service : bus.interface()->registeredServiceNames().value()) {
        if (service.startsWith(u':'))
            pending.emplace_back(service, kRoot);
    }
    // The limit counts objects visited, not names found; a limit of zero or less returns an empty
    // list.
    for (int visited = 0; !pending.empty() && visited < limit; ++visited) {
        const auto [service, path] = pending.back();
        pending.pop_back();
        const QDBusMessage name = callOn(bus, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"), { kAccessible, QStringLiteral("Name") });
        if (name.type() == QDBusMessage::ReplyMessage && !name.arguments().isEmpty()) {
            const QString text = name.arguments().constFirst().value<QDBusVariant>().variant().toString();
            // Objects with no name are walked but add nothing.
            if (!text.isEmpty())
                names.append(text);
        }
        std::vector<std::pair<QString, QString>> children = childrenOf(bus, service, path);
        // Depth first, in the children's order.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return names;
}

} // namespace quillmere::test

#include "AccessibleNames.moc"
