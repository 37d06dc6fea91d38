#pragma once

// The real program as the sound tests of the whole program run it: offscreen, on a session bus and in folders of
// its own, playing on the sound server the test names, driven over MPRIS with playerctl as desktop panels and
// media keys drive it; and what its 100 Hz tones sound like in a recording of a sink's monitor. Main thread.

#include "support/PrivateSessionBus.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillmere::test {

class PlayingProgram {
public:
    // Starts the bus; false with a reason otherwise.
    bool prepare(QString* error);

    // The stored settings, as an earlier run left them (or as the program left them).
    QJsonObject storedDefaults() const;
    bool storeDefaults(const QJsonObject& values) const;

    // Starts the program on the sound server given and waits until it answers over MPRIS with a current
    // track; false with what it printed otherwise.
    bool launch(const QString& server, std::string* why);
    bool isRunning() const { return m_program.state() == QProcess::Running; }
    // Asks the program to quit as the desktop does at a log-out (SIGTERM) and waits until it ended; false
    // where it did not end in order.
    bool quit(std::string* why);
    // Ends the program outright (a test that failed midway).
    void kill();
    // What the program printed so far.
    std::string output() const;

    QString playerctl(const QStringList& arguments, int* exitCode = nullptr) const;
    QString status() const { return playerctl({ QStringLiteral("status") }); }
    QString title() const { return playerctl({ QStringLiteral("metadata"), QStringLiteral("title") }); }
    double position() const { return playerctl({ QStringLiteral("position") }).toDouble(); }
    // The current track's length in seconds, 0 when none is told.
    double length() const;
    // Waits until the program says it played on for the seconds given; false after 10 s.
    bool playFor(double seconds) const;

private:
    PrivateSessionBus m_bus;
    QTemporaryDir m_home;
    QProcess m_program;
};

// The largest step from one sample to the next in a stereo 48 kHz recording of 100 Hz tones, as a multiple of
// the largest a 100 Hz sine has at the level heard around it (2 A sin(pi 100 / 48000), A the largest magnitude
// within 10 to 20 ms on either side), and the frame where it lands. The tone's own steps and a fade's stay at
// or below 1; a cut, a jump of level or phase or a lost stretch land far above, at any level.
struct ToneStep {
    double ratio = 0;
    std::size_t frame = 0;
};
ToneStep largestToneStep(const std::vector<float>& stereo, std::size_t from = 0, std::size_t to = SIZE_MAX);

// Whether any sample of frames [from, to) is heard: at least one step of 16-bit audio (an equalizer's tail dying
// away after a fade reaches exact silence only long after nobody hears it).
bool soundsWithin(const std::vector<float>& stereo, std::size_t from = 0, std::size_t to = SIZE_MAX);

// The largest step (as largestToneStep() gives it) in the openings of the fixture files, each from silence, and in a
// change of track from the first to the second while playing, as the engine makes them with the equalizer at
// these gains and preamp where nothing is late: the music's own sharpest step with that setting (a file played
// from its start has it, and a fade's few milliseconds, made as gently, stay below it). 0 for the equalizer off.
double equalizerOnsetStep(bool enabled, const std::vector<double>& gains, double preamp, const QStringList& fixtures);

// Frames [from, to) of a stereo recording with the few frames at each edge of its sounding stretches left out
// (where a sound server's own cut lands when it moves a stream or loses it), as ranges to judge.
std::vector<std::pair<std::size_t, std::size_t>> insideStretches(
    const std::vector<float>& stereo, std::size_t edgeFrames);

// The default source of a server without a source of its own is the default sink's monitor, and the server moves
// the recordings of that monitor along with the default: a source of the test's own made the default keeps each
// recording on its sink. False with a reason where the server refused.
bool keepRecordingsOnTheirSinks(const QString& server, QString* error);

// Loudness as the program stores it for Sound Check, [RMS dB, peak dB], of a sine of this amplitude.
QJsonArray sineLoudness(double amplitude);

} // namespace quillmere::test
