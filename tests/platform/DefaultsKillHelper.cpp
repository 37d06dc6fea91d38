// A child process for the kill test: rewrites the defaults file as fast as it
// can, each generation a counter and a large payload that repeats it, until it
// is killed. Prints "ready" once the first generation is on disk.

#include "platform/Defaults.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr quillmere::DefaultsKey kGeneration { "Test.Generation" };
constexpr quillmere::DefaultsKey kPayload { "Test.Payload" };

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return 2;
    quillmere::Defaults defaults(QString::fromLocal8Bit(argv[1]));
    for (qint64 generation = 1;; ++generation) {
        defaults.set(kGeneration, quillmere::DefaultsValue::number(static_cast<double>(generation)));
        // About 2 MB, so a write takes long enough to be caught in the middle.
        const QString line = QStringLiteral("generation %1;").arg(generation);
        defaults.set(kPayload, quillmere::DefaultsValue::text(line.repeated(2 * 1024 * 1024 / line.size())));
        defaults.flush();
        if (generation == 1) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}
