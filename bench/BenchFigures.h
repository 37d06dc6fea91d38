#pragma once

// A tiny registry of benchmark figures. A figure source defines functions that
// measure something and report it, each naming the figures it reports:
//
//   QUILLMERE_FIGURE(renderFlac, "render_ms_per_audio_s_flac")
//   {
//       ... measure ...
//       require(rendered, "the file could not be rendered");
//       report("render_ms_per_audio_s_flac", value, "ms");
//   }
//
// A figure that a machine may lack the means for (another player installed, a
// cache the process may drop) is named with optionalFigure("...").
//
// The shared main runs every registered function in registration order (or only
// those whose name contains the first command-line argument) and prints
// "figure: value unit" lines on stdout, then "cores: N". A figure that cannot be
// measured is named on stderr as "figure: not measured (why)", and the run goes
// on with the next function; so is a figure reported without being named. The
// program then ends with status 1.
//
// "--figures" lists the named figures (one a line, "(optional)" after the
// optional ones) instead of running them. With QUILLMERE_BENCH_QUICK=1 every
// function measures at small sizes and for short times (see sized()): a check
// that it still runs to its end and reports each figure, whose values mean
// nothing.
//
// Thread: main thread.

#include <QString>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace quillmere::bench {

using FigureFunction = std::function<void()>;

struct FigureName {
    // Not explicit: the figures are named as bare texts.
    FigureName(const char* figure)
        : name(figure)
    {
    }
    const char* name;
    bool optional = false;
};

// A figure the machine may lack the means for: its absence (said on stderr) does not fail the run.
inline FigureName optionalFigure(const char* figure)
{
    FigureName name(figure);
    name.optional = true;
    return name;
}

struct FigureRegistration {
    FigureRegistration(const char* function, FigureFunction run, std::initializer_list<FigureName> figures);
};

// Prints "name: value unit" (a value that is not a finite number counts as not measured).
void report(const char* name, double value, const char* unit);

// Thrown by a figure function that cannot measure: each of its figures not reported yet is named on stderr with
// the reason, and the run goes on with the next function. Thrown only from the figure functions' own code, never
// from a callback that Qt or a C library calls.
class CannotMeasure : public std::runtime_error {
public:
    explicit CannotMeasure(const QString& why)
        : std::runtime_error(why.toStdString())
    {
    }
};

// Throws CannotMeasure with the reason unless the condition holds.
inline void require(bool holds, const QString& why)
{
    if (!holds)
        throw CannotMeasure(why);
}

// Whether this is a quick run (QUILLMERE_BENCH_QUICK=1): small sizes and short times.
bool quickRun();

// The full size, or the quick one in a quick run.
template <typename T> T sized(T full, T quick)
{
    return quickRun() ? quick : full;
}

// A scratch folder for the run, removed at exit.
QString scratchPath(const QString& relativePath);

// Runs the functions whose name contains the filter (all for an empty one); false when a figure went unmeasured
// or was reported without being named.
bool runFigures(const QString& filter);
// Prints the figures the matching functions name, each once.
void listFigures(const QString& filter);

} // namespace quillmere::bench

#define QUILLMERE_FIGURE(function, ...)                                                                                \
    static void function();                                                                                            \
    static const ::quillmere::bench::FigureRegistration function##Registration(#function, &function, { __VA_ARGS__ }); \
    static void function()
