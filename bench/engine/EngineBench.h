#pragma once

// Shared pieces of the engine's benchmark figures: audio files made with the
// ffmpeg CLI for the run, and an engine playing into memory.

#include "audio/AudioFormat.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <vector>

namespace quillmere::bench {

// Makes (once per run) a file in the scratch folder with
// "ffmpeg <arguments> <file>"; returns its path, or an empty text on failure.
QString benchAudioFile(const QString& fileName, const QStringList& arguments);

// Pink noise of the given amplitude under a chord (an aevalsrc expression of t), stereo at the rate,
// for the given seconds, encoded with the codec into the file (made once per run, as benchAudioFile).
QString chordOverNoise(const QString& fileName, int sampleRate, double seconds, double noiseAmplitude,
    const QString& chord, const QString& codec);

// Runs the event loop for the time given, as the application would while playing.
void spin(std::chrono::milliseconds duration);

// A minute of music-like stereo audio at 44.1 kHz (pink noise under a chord; 25 s in a quick run),
// in the container the extension names; the encoder options follow.
QString musicFile(const QString& fileName, const QStringList& encoderArguments);

// The whole file decoded by the engine's decoder alone, interleaved stereo; empty on failure.
std::vector<float> decodeWhole(const QString& path);

// How far around its place a file's start is looked for in an output, and how much of it is compared.
constexpr int kBoundarySearchFrames = 2048;
constexpr int kBoundaryMatchFrames = 4096;

// The shift (in frames) at which the piece's start matches the output (both interleaved stereo) best
// around the expected frame.
int boundaryShift(const std::vector<float>& output, const std::vector<float>& piece, std::int64_t expected);

// Milliseconds of render-thread processor time per second of audio, rendering
// the whole file into an offline output of the given format with the
// equalizer on, a track gain and a volume; negative when it fails.
double renderMillisecondsPerAudioSecond(const QString& path, const AudioFormat& output);

} // namespace quillmere::bench
