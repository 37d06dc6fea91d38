#include "BenchFigures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <utility>
#include <vector>

namespace quillmere::bench {
namespace {

struct Figure {
    const char* name;
    FigureFunction function;
};

std::vector<Figure>& registry()
{
    static std::vector<Figure> figures;
    return figures;
}

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

FigureRegistration::FigureRegistration(const char* name, FigureFunction function)
{
    registry().push_back({name, std::move(function)});
}

void report(const char* name, double value, const char* unit)
{
    std::printf("%s: %.4g %s\n", name, value, unit);
    std::fflush(stdout);
}

QString scratchPath(const QString& relativePath)
{
    const QString path = QDir(scratch().path()).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

void runFigures(const QString& filter)
{
    for (const Figure& figure : registry()) {
        if (filter.isEmpty() || QString::fromLatin1(figure.name).contains(filter))
            figure.function();
    }
}

} // namespace quillmere::bench
