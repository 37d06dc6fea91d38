#pragma once

// The view model the figures measure: on the tests' engine that plays nothing
// and their fixed output devices, with the figure's own defaults and clock.

#include "library/FakeOutputDevices.h"
#include "library/FakePlaybackEngine.h"
#include "library/LibraryViewModel.h"

#include <memory>

namespace quillmere::bench {

inline std::unique_ptr<LibraryViewModel> makeViewModel(Defaults& defaults, Scheduler& scheduler)
{
    return std::make_unique<LibraryViewModel>(LibraryViewModel::Services {
        .defaults = defaults,
        .scheduler = scheduler,
        .engine = std::make_unique<test::FakePlaybackEngine>(),
        .outputDevices = std::make_unique<test::FakeOutputDevices>(),
    });
}

} // namespace quillmere::bench
