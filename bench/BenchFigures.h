#pragma once

// A tiny registry of benchmark figures. A figure source defines functions that
// measure something and report it:
//
//   QUILLMERE_FIGURE(renderFlac)
//   {
//       ... measure ...
//       report("render_ms_per_audio_s_flac", value, "ms");
//   }
//
// The shared main runs every registered figure in registration order (or only
// those whose name contains the first command-line argument) and prints
// "figure: value unit" lines, then "cores: N".

#include <QString>

#include <functional>

namespace quillmere::bench {

using FigureFunction = std::function<void()>;

struct FigureRegistration {
    FigureRegistration(const char* name, FigureFunction function);
};

// Prints "name: value unit".
void report(const char* name, double value, const char* unit);

// A scratch folder for the run, removed at exit.
QString scratchPath(const QString& relativePath);

void runFigures(const QString& filter);

} // namespace quillmere::bench

#define QUILLMERE_FIGURE(name)                                                                                        \
    static void name();                                                                                               \
    static const ::quillmere::bench::FigureRegistration name##Registration(#name, &name);                           \
    static void name()
