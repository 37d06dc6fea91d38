#pragma once

// dbus-monitor on a private session bus, one line per message: what a client
// never sees through QtDBus, such as a second answer to a call answered
// already (dropped without a word), counted on the bus itself. Stopped with
// the object.
//
// Main thread.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quillmere::test {

class PrivateSessionBus;

class BusMonitor {
public:
    explicit BusMonitor(const PrivateSessionBus& bus);
    ~BusMonitor();
    BusMonitor(const BusMonitor&) = delete;
    BusMonitor& operator=(const BusMonitor&) = delete;

    // Starts dbus-monitor and waits until it watches the bus; false with a reason otherwise.
    bool start(QString* error = nullptr);

    // The answers (method returns and errors) seen so far to the last call of
    // `member` that `caller` (a unique name) made; -1 when none was seen.
    int answersToLastCall(const QString& caller, const QString& member);
    // The calls of `member` that `caller` made, seen so far.
    int calls(const QString& caller, const QString& member);

private:
    void readLines();

    QString m_address;
    QProcess m_process;
    QByteArray m_partial; // the start of a line not yet ended
    QList<QStringList> m_messages; // each line's tab-separated fields
};

} // namespace quillmere::test
