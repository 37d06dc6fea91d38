// The main of every benchmark program: runs the registered figures (see BenchFigures.h).

#include "BenchFigures.h"

#include "platform/HeapSettings.h"

#include <QApplication>
#include <QThread>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--figures") == 0) {
        quillmere::bench::listFigures(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
        return 0;
    }
    // As the program's own main does, so that memory is laid out as it is there.
    quillmere::HeapSettings::apply();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (quillmere::bench::quickRun())
        std::fprintf(stderr, "a quick run: small sizes and short times, the values say nothing\n");
    const QString filter = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool measured = quillmere::bench::runFigures(filter);
    std::printf("cores: %d\n", QThread::idealThreadCount());
    return measured ? 0 : 1;
}
