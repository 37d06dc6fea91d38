// A stop request by signal ends the event loop in order, so what runs at quit
// (the defaults' last write) runs.

#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace quillmere {
namespace {

TEST(TerminationSignalsTest, SigtermQuitsTheEventLoopInOrder)
{
    ASSERT_TRUE(TerminationSignals::install());
    EXPECT_TRUE(TerminationSignals::install()); // once is enough; again changes nothing
    bool aboutToQuit = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&aboutToQuit] { aboutToQuit = true; });
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    // A loop that does not end by the signal fails the test instead of hanging.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(2); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(aboutToQuit);
}

} // namespace
} // namespace quillmere
