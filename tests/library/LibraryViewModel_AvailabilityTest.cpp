// Whether a track or a queue entry can play, and what the maintenance sheet counts.

#include "ViewModelFixture.h"
#include "ViewModelRecords.h"

namespace quillmere::test {
namespace {

class LibraryViewModelAvailabilityTest : public ViewModelFixture { };

TEST_F(LibraryViewModelAvailabilityTest, StateOfTracksAndQueueEntries)
{
    using State = LibraryViewModel::TrackAvailabilityState;
    LibraryViewModel& vm = launch();
    vm.setUnavailablePaths({ QStringLiteral("/gone.flac"), QStringLiteral("/both.flac") });
    vm.setCloudPendingPaths({ QStringLiteral("/cloud.flac"), QStringLiteral("/both.flac") });

    const struct {
        QString path;
        State expected;
    } cases[] = {
        { QStringLiteral("/here.flac"), State::available }, { QStringLiteral("/gone.flac"), State::missing },
        { QStringLiteral("/cloud.flac"), State::cloudPending },
        { QStringLiteral("/both.flac"), State::cloudPending }, // the cloud test comes first
        { QString(), State::missing }, // no file at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(vm.availabilityState(queueEntry(c.path, QStringLiteral("T"))), c.expected);
        EXPECT_EQ(vm.availabilityState(libraryTrack(c.path)), c.expected);
    }
    EXPECT_EQ(static_cast<int>(State::available), 0);
    EXPECT_EQ(static_cast<int>(State::cloudPending), 1);
    EXPECT_EQ(static_cast<int>(State::missing), 2);
}

TEST_F(LibraryViewModelAvailabilityTest, MaintenanceCountsMissingCloudAndDuplicateGroups)
{
    LibraryViewModel& vm = launch();
    EXPECT_EQ(vm.maintenanceActionCount(), 0);
    vm.setUnavailablePaths({ QStringLiteral("/a"), QStringLiteral("/b") });
    vm.setCloudPendingPaths({ QStringLiteral("/c") });
    vm.setDuplicateGroupCount(4);
    EXPECT_EQ(vm.maintenanceActionCount(), 7);
}

} // namespace
} // namespace quillmere::test
