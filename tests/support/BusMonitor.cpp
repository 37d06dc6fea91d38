/*
 * Watches a private session bus through dbus-monitor in profile mode and counts calls and answers
 * from its output. start waits until the monitor reports NameLost. After that, each query first
 * takes in all output so far, splitting complete lines into tab-separated fields, and then
 * searches every message kept. answersToLastCall pairs answers with a call by the caller's name
 * and the call's serial, so a call answered twice counts 2.
 */
#include "support/BusMonitor.h"

#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"

#include <algorithm>

namespace quillmere::test {
namespace {

// The fields of dbus-monitor's profile lines: a call is
// "mc time serial sender destination path interface member", an answer
// "mr|err time serial sender destination reply-serial".
constexpr int kType = 0;
constexpr int kSerial = 2;
constexpr int kSender = 3;
constexpr int kDestination = 4;
constexpr int kReplySerial = 5;
// fields.value gives an empty string past a line's end, so an answer line, which has no member
// field, never matches a call.
constexpr int kMember = 7;

} // namespace

BusMonitor::BusMonitor(const PrivateSessionBus& bus)
    : m_address(bus.address())
{
}

BusMonitor::~BusMonitor()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool BusMonitor::start(QString* error)
{
    m_process.start(
        QStringLiteral("dbus-monitor"), { QStringLiteral("--address"), m_address, QStringLiteral("--profile") });
    // Becoming a monitor, its connection loses its own name: from then on it sees every message.
    const bool watching = m_process.waitForStarted(10000)
        && waitUntil(
            [this] {
                readLines();
                return std::any_of(m_messages.cbegin(), m_messages.cend(),
                    [](const QStringList& fields) { return fields.value(kMember) == QLatin1String("NameLost"); });
            },
            10000);
    // dbus-monitor's own error output goes into the reason.
    if (!watching && error)
        *error
            = QStringLiteral("dbus-monitor did not start: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
    return watching;
}

int BusMonitor::answersToLastCall(const QString& caller, const QString& member)
{
    readLines();
    // Searched from the newest line back, so the last matching call is chosen.
    const auto call = std::find_if(m_messages.crbegin(), m_messages.crend(), [&](const QStringList& fields) {
        return fields.value(kType) == QLatin1String("mc") && fields.value(kSender) == caller
            && fields.value(kMember) == member;
    });
    if (call == m_messages.crend())
        return -1;
    const QString serial = call->value(kSerial);
    // Serials are numbered per sender, so an answer must carry both the caller as destination and
    // the serial: a call from :1.5 with serial 12 matches "mr" or "err" lines to :1.5 with
    // reply-serial 12.
    return int(std::count_if(m_messages.cbegin(), m_messages.cend(), [&](const QStringList& fields) {
        const QString type = fields.value(kType);
        return (type == QLatin1String("mr") || type == QLatin1String("err")) && fields.value(kDestination) == caller
            && fields.value(kReplySerial) == serial;
    }));
}

int BusMonitor::calls(const QString& caller, const QString& member)
{
    readLines();
    return int(std::count_if(m_messages.cbegin(), m_messages.cend(), [&](const QStringList& fields) {
        return fields.value(kType) == QLatin1String("mc") && fields.value(kSender) == caller
            && fields.value(kMember) == member;
    }));
}

void BusMonitor::readLines()
{
    // A read can end mid-line; the unfinished tail stays in m_partial until its newline arrives,
    // and lines starting with '#' are headers, not messages.
    m_partial += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_partial.first(end));
        m_partial.remove(0, end + 1);
        if (!line.startsWith(u'#'))
            m_messages.append(line.split(u'\t'));
    }
}

} // namespace quillmere::test
