// The main of every benchmark program: runs the registered figures.

#include "BenchFigures.h"

#include "platform/HeapSettings.h"

#include <QApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char* argv[])
{
    // As the program's own main does, so that memory is laid out as it is there.
    quillmere::HeapSettings::apply();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString filter = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    quillmere::bench::runFigures(filter);
    std::printf("cores: %d\n", QThread::idealThreadCount());
    return 0;
}
