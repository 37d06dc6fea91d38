#pragma once

// The view model the figures measure: on the tests' engine that plays nothing
// and their fixed output devices, with the figure's own defaults and clock, and
// its tasks on the given runner (none: the view model's own pool).

#include "library/FakeOutputDevices.h"
#include "library/FakePlaybackEngine.h"
#include "library/LibraryViewModel.h"

#include <memory>

namespace quillmere::bench {

inline std::unique_ptr<LibraryViewModel> makeViewModel(
    Defaults& defaults, Scheduler& scheduler, TaskRunner* tasks = nullptr)
{
    return std::make_unique<LibraryViewModel>(LibraryViewModel::Services {
        .defaults = defaults,
        .scheduler = scheduler,
        .engine = std::make_unique<test::FakePlaybackEngine>(),
        .outputDevices = std::make_unique<test::FakeOutputDevices>(),
        .tasks = tasks,
    });
}

} // namespace quillmere::bench
