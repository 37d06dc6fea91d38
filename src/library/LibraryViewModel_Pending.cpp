// Operations declared for the windows and for one another that are not built
// yet, grouped by the part file that will hold them and the feature that
// builds them. Each does nothing or returns the empty value; nothing may rely
// on what these bodies do. A feature that is built moves its group into its
// part file and deletes it here.

#include "library/LibraryViewModel.h"

namespace quillmere {

// One line per member.
// clang-format off


// LibraryViewModel_OutputDevice.cpp, with output-device selection.
void LibraryViewModel::selectOutputDevice(const std::optional<AudioOutput::OutputDevice>&) { }

// LibraryViewModel_NowPlaying.cpp, with Now Playing and notifications.
void LibraryViewModel::updateNowPlayingInfo() { }
void LibraryViewModel::notifyTrackChange(const QueueItem&) { }

// LibraryViewModel_SoundCheck.cpp, with Sound Check.
std::optional<double> LibraryViewModel::soundCheckGain(const QString&) const { return std::nullopt; }
void LibraryViewModel::applySoundCheck(const QString&) { }
void LibraryViewModel::scanLoudnessIfNeeded() { }

// LibraryViewModel_Gapless.cpp, with the gapless hand-over.
void LibraryViewModel::attemptGaplessPreschedule() { }
void LibraryViewModel::refreshGaplessPreschedule() { }

// clang-format on

} // namespace quillmere
