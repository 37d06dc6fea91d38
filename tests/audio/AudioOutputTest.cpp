/*
 * Tests AudioOutput's device queries and change listeners against a running sound server, driving
 * that server with the pactl command line tool. The two helpers run pactl and find a sink's index
 * by name, and the tests expect AudioOutput's device ids to be those indices plus one. The
 * listeners stay registered for the whole run, so each test keeps its counters in shared state
 * captured by the lambdas. Each test also resets the default sink in a local destructor. The last
 * test points PULSE_SERVER at a private server that it stops and starts again, to check that the
 * device list empties and then comes back.
 */
#include "audio/AudioOutput.h"
#include "audio/PulseOutputDevices.h"
#include "support/PrivatePulse.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace quillmere {
namespace {

using test::runProcess;
using test::waitUntil;

// Runs pactl with a timeout of 10000 and counts only exit code 0 as success. The output is copied
// only when the caller passes a buffer for it.
bool pactl(const QStringList& arguments, QByteArray* output = nullptr)
{
    const test::ProcessResult result = runProcess(QStringLiteral("pactl"), arguments, 10000);
    if (output)
        *output = result.output;
    return result.exitCode == 0;
}

// Sink index by name, from pactl's short list ("index<TAB>name<TAB>...").
int sinkIndex(const QString& name)
{
    QByteArray list;
    pactl({ QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks") }, &list);
    for (const QByteArray& line : list.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Lines with fewer than two fields are skipped, such as the empty piece after the final
        // newline. For example, "3\tspeakers_a\t..." yields 3.
        if (fields.size() > 1 && QString::fromUtf8(fields[1]) == name)
            return fields[0].toInt();
    }
    // The result is -1 when pactl fails or no sink matches. The callers' +1 turns that into id 0,
    // which is never a listed device.
    return -1;
}

TEST(AudioOutputTest, ListsTheSinksByDescriptionWithTheDefault)
{
    const QList<AudioOutput::OutputDevice> devices = AudioOutput::outputDevices();
    ASSERT_EQ(devices.size(), 2);
    const AudioOutput::OutputDevice speakers { static_cast<quint32>(sinkIndex(QStringLiteral("speakers_a")) + 1),
        QStringLiteral("Speakers A") };
    const AudioOutput::OutputDevice headphones { static_cast<quint32>(sinkIndex(QStringLiteral("headphones_b")) + 1),
        QStringLiteral("Headphones B") };
    EXPECT_EQ(devices, (QList<AudioOutput::OutputDevice> { speakers, headphones }));
    EXPECT_EQ(AudioOutput::deviceName(headphones.id), QStringLiteral("Headphones B"));
    EXPECT_EQ(AudioOutput::defaultOutputDeviceName(), QStringLiteral("Speakers A"));
    EXPECT_EQ(AudioOutput::defaultOutputDeviceId(), speakers.id);
    EXPECT_FALSE(AudioOutput::deviceName(0).has_value());
    EXPECT_FALSE(AudioOutput::deviceName(90000).has_value());
}

// Shared between the listeners and the test body. offMainThread latches true once any call arrives
// on a thread other than the application's thread.
struct ListenerCalls {
    int defaultChanges = 0;
    int listChanges = 0;
    bool offMainThread = false;
};

TEST(AudioOutputTest, ListenersFollowTheServerOnTheMainThread)
{
    // Listeners stay registered for the whole run, so they hold their state themselves.
    auto calls = std::make_shared<ListenerCalls>();
    AudioOutput::observeDefaultDeviceChanges([calls] {
        ++calls->defaultChanges;
        calls->offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    });
    AudioOutput::observeDeviceListChanges([calls] {
        ++calls->listChanges;
        calls->offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    });
    // The destructor also runs when a failing ASSERT returns early, so the next test always starts
    // with speakers_a as the default.
    struct RestoreDefault {
        ~RestoreDefault() { pactl({ QStringLiteral("set-default-sink"), QStringLiteral("speakers_a") }); }
    } restore;

    ASSERT_TRUE(pactl({ QStringLiteral("set-default-sink"), QStringLiteral("headphones_b") }));
    ASSERT_TRUE(waitUntil([&] { return calls->defaultChanges == 1; }));
    EXPECT_EQ(AudioOutput::defaultOutputDeviceName(), QStringLiteral("Headphones B"));
    ASSERT_TRUE(pactl({ QStringLiteral("set-default-sink"), QStringLiteral("speakers_a") }));
    ASSERT_TRUE(waitUntil([&] { return calls->defaultChanges == 2; }));
    // Changing the default sink alone must not count as a change of the device list.
    EXPECT_EQ(calls->listChanges, 0);

    QByteArray module;
    ASSERT_TRUE(
        pactl({ QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=extra_c"),
                  QStringLiteral("sink_properties=device.description=Extra") },
            &module));
    // The check accepts more than one notification for the new sink.
    ASSERT_TRUE(waitUntil([&] { return calls->listChanges >= 1; }));
    EXPECT_TRUE(AudioOutput::outputDevices().contains(AudioOutput::OutputDevice {
        static_cast<quint32>(sinkIndex(QStringLiteral("extra_c")) + 1), QStringLiteral("Extra") }));
    // Recorded as a baseline, so that only a notification arriving after the unload satisfies the
    // next wait.
    const int afterLoad = calls->listChanges;
    ASSERT_TRUE(pactl({ QStringLiteral("unload-module"), QString::fromUtf8(module.trimmed()) }));
    ASSERT_TRUE(waitUntil([&] { return calls->listChanges > afterLoad; }));
    EXPECT_EQ(AudioOutput::outputDevices().size(), 2);
    // Adding and removing a sink that is not the default left the default-change count at 2.
    EXPECT_EQ(calls->defaultChanges, 2); // the default stayed
    EXPECT_FALSE(calls->offMainThread);
}

TEST(AudioOutputTest, PulseOutputDevicesReportTheSinksAndCallOnlyLivingHandlers)
{
    PulseOutputDevices devices;
    const QList<AudioOutput::OutputDevice> sinks = AudioOutput::outputDevices();
    ASSERT_EQ(sinks.size(), 2);
    EXPECT_EQ(devices.devices(), sinks);
    EXPECT_EQ(devices.defaultDeviceName(), QStringLiteral("Speakers A"));
    EXPECT_EQ(devices.defaultDeviceId(), AudioOutput::defaultOutputDeviceId());
    EXPECT_EQ(devices.deviceName(sinks[1].id), QStringLiteral("Headphones B"));
    EXPECT_FALSE(devices.deviceName(0).has_value());

    int living = 0;
    int gone = 0;
    devices.observeDefaultDeviceChanges([&] { ++living; });
    devices.observeDefaultDeviceChanges([&] { ++living; });
    {
        // This object is destroyed at the end of the block, before any change happens, so its
        // handler must never run and gone must stay 0.
        PulseOutputDevices closed;
        closed.observeDefaultDeviceChanges([&] { ++gone; });
    }
    // Registered last, so every handler above has run when this one has.
    auto delivered = std::make_shared<int>(0);
    AudioOutput::observeDefaultDeviceChanges([delivered] { ++*delivered; });
    struct RestoreDefault {
        ~RestoreDefault() { pactl({ QStringLiteral("set-default-sink"), QStringLiteral("speakers_a") }); }
    } restore;

    ASSERT_TRUE(pactl({ QStringLiteral("set-default-sink"), QStringLiteral("headphones_b") }));
    ASSERT_TRUE(waitUntil([&] { return *delivered == 1; }));
    EXPECT_EQ(living, 2);
    EXPECT_EQ(gone, 0) << "the handlers of a destroyed object are never called";
    EXPECT_EQ(devices.defaultDeviceName(), QStringLiteral("Headphones B"));
}

TEST(AudioOutputTest, TheDevicesComeBackWithAServerThatWentAway)
{
    // This process talks to a server of its own, which it may stop (each test runs in a process of its own).
    test::PrivatePulse server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    // The old value is saved so that RestoreServer puts it back even if an assertion fails.
    const QByteArray previousServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", server.serverString().toUtf8());
    struct RestoreServer {
        QByteArray value;
        ~RestoreServer() { qputenv("PULSE_SERVER", value); }
    } restore { previousServer };

    auto calls = std::make_shared<ListenerCalls>();
    AudioOutput::observeDefaultDeviceChanges([calls] { ++calls->defaultChanges; });
    AudioOutput::observeDeviceListChanges([calls] { ++calls->listChanges; });
    ASSERT_EQ(AudioOutput::outputDevices().size(), 2);

    // Losing the server counts as exactly one list change. It leaves no devices, and the default
    // id becomes 0.
    server.stop();
    ASSERT_TRUE(waitUntil([&] { return calls->listChanges == 1; }));
    EXPECT_TRUE(AudioOutput::outputDevices().isEmpty());
    EXPECT_EQ(AudioOutput::defaultOutputDeviceId(), 0u);

    // Nothing asks for the devices: the relay finds the server again by itself and says so.
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    // Allows 8000 for the relay to reconnect with nothing prompting it. The server's return must
    // bring exactly one more list change and the first default change.
    ASSERT_TRUE(waitUntil([&] { return calls->listChanges == 2 && calls->defaultChanges == 1; }, 8000));
    EXPECT_EQ(AudioOutput::outputDevices().size(), 2);
    EXPECT_EQ(AudioOutput::defaultOutputDeviceName(), QStringLiteral("Speakers A"));
}

} // namespace
} // namespace quillmere
