/*
 * Keeps a registry of figure functions, runs them one at a time and tracks which figures each one
 * reported, printing values on stdout and missing figures on stderr. Each static
 * FigureRegistration appends a Figure to the registry before main runs. runFigures then points
 * `running` at one entry at a time and clears `reported` for it. report, notMeasured and the
 * CannotMeasure handler share that state. Any non-optional miss sets `failed`, which never clears
 * and decides the run's result.
 */
#include "BenchFigures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillmere::bench {
namespace {

struct Figure {
    const char* function;
    FigureFunction run;
    std::vector<FigureName> figures;
};

// A function-local static is built on first use, so registrations from static objects in any file
// find it constructed whatever their initialization order.
std::vector<Figure>& registry()
{
    static std::vector<Figure> figures;
    return figures;
}

// The function running now, and what it has reported so far.
const Figure* running = nullptr;
std::set<std::string> reported;
bool failed = false;

// Created on first call; its destructor at program exit removes the folder.
QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

const FigureName* declared(const Figure& figure, const char* name)
{
    for (const FigureName& declared : figure.figures) {
        if (std::strcmp(declared.name, name) == 0)
            return &declared;
    }
    return nullptr;
}

void notMeasured(const FigureName& figure, const char* why)
{
    std::fprintf(stderr, "%s: not measured (%s)\n", figure.name, why);
    std::fflush(stderr);
    // Optional figures leave `failed` as it was; once true it stays true.
    failed = failed || !figure.optional;
}

} // namespace

FigureRegistration::FigureRegistration(
    const char* function, FigureFunction run, std::initializer_list<FigureName> figures)
{
    registry().push_back({ function, std::move(run), figures });
}

void report(const char* name, double value, const char* unit)
{
    // Outside runFigures `running` is null and any name is accepted.
    if (running && !declared(*running, name)) {
        std::fprintf(stderr, "%s: reported by %s, which does not name it\n", name, running->function);
        failed = true;
    }
    // Recorded before the finite check, so a figure already named as not measured here is not
    // named again by the CannotMeasure handler.
    reported.insert(name);
    if (!std::isfinite(value)) {
        // An undeclared name gets a temporary FigureName whose optional is false, so it fails the
        // run.
        notMeasured(running && declared(*running, name) ? *declared(*running, name) : FigureName(name),
            "the value is not a number");
        return;
    }
    std::printf("%s: %.4g %s\n", name, value, unit);
    std::fflush(stdout);
}

bool quickRun()
{
    // Read once; only the exact value 1 makes a quick run.
    static const bool quick = qEnvironmentVariableIntValue("QUILLMERE_BENCH_QUICK") == 1;
    return quick;
}

QString scratchPath(const QString& relativePath)
{
    const QString path = QDir(scratch().path()).filePath(relativePath);
    // For "startup/music/" the file name is empty, so the music folder itself is made; otherwise
    // its parent folders are.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

bool runFigures(const QString& filter)
{
    for (const Figure& figure : registry()) {
        if (!filter.isEmpty() && !QString::fromLatin1(figure.function).contains(filter))
            continue;
        running = &figure;
        reported.clear();
        try {
            figure.run();
        } catch (const CannotMeasure& cannot) {
            // Only figures this function has not reported yet are named, each with the thrown
            // reason.
            for (const FigureName& name : figure.figures) {
                if (!reported.contains(name.name))
                    notMeasured(name, cannot.what());
            }
        }
        running = nullptr;
    }
    return !failed;
}

void listFigures(const QString& filter)
{
    std::set<std::string> listed;
    for (const Figure& figure : registry()) {
        if (!filter.isEmpty() && !QString::fromLatin1(figure.function).contains(filter))
            continue;
        for (const FigureName& name : figure.figures) {
            // The set prints a figure named by several functions only once.
            if (listed.insert(name.name).second)
                std::printf("%s%s\n", name.name, name.optional ? " (optional)" : "");
        }
    }
}

} // namespace quillmere::bench
