#include "ViewModelFixture.h"

namespace quillmere::test {
namespace {

using std::chrono::milliseconds;

class LibraryViewModelStatusTest : public ViewModelFixture { };

TEST_F(LibraryViewModelStatusTest, MessageClearsFourSecondsAfterTheLastMessage)
{
    LibraryViewModel& vm = launch();
    QSignalSpy cleared(&vm, &LibraryViewModel::lastImportMessageChanged);

    vm.showStatus(QStringLiteral("first"), true);
    scheduler().advance(milliseconds(2500));
    ASSERT_EQ(vm.lastImportMessage(), QStringLiteral("first"));
    vm.showStatus(QStringLiteral("second"), false);

    scheduler().advance(milliseconds(3999));
    EXPECT_EQ(vm.lastImportMessage(), QStringLiteral("second")) << "the second message restarted the delay";
    scheduler().advance(milliseconds(1));
    EXPECT_TRUE(vm.lastImportMessage().isEmpty());
    EXPECT_EQ(cleared.count(), 3) << "first, second, then one clearing: the first clearing was cancelled";
    EXPECT_FALSE(vm.statusIsError()) << "the last message's styling stays after the text is cleared";
    EXPECT_EQ(scheduler().activeTimerCount(), 0) << "nothing waits once the line is clear";
}

TEST_F(LibraryViewModelStatusTest, ErrorFlagFollowsTheLatestMessage)
{
    LibraryViewModel& vm = launch();
    vm.showStatus(QStringLiteral("Can't play this file"), true);
    EXPECT_TRUE(vm.statusIsError());
    vm.showStatus(QStringLiteral("Added 3"), false);
    EXPECT_FALSE(vm.statusIsError());
    vm.showStatus(QStringLiteral("No supported audio files found"), true);
    scheduler().advance(LibraryViewModel::kStatusClearDelay);
    EXPECT_TRUE(vm.lastImportMessage().isEmpty());
    EXPECT_TRUE(vm.statusIsError());
}

TEST_F(LibraryViewModelStatusTest, TheClearingDoesNotOutliveTheViewModel)
{
    LibraryViewModel& vm = launch();
    vm.showStatus(QStringLiteral("bye"), false);
    relaunch(); // the old view model is gone before its clearing is due
    EXPECT_EQ(scheduler().activeTimerCount(), 0);
    scheduler().advance(LibraryViewModel::kStatusClearDelay);
    EXPECT_TRUE(viewModel().lastImportMessage().isEmpty());
}

TEST_F(LibraryViewModelStatusTest, LogsUnderTheLibraryCategory)
{
    EXPECT_STREQ(LibraryViewModel::logger().categoryName(), "org.quillmere.Quillmere.library");
}

} // namespace
} // namespace quillmere::test
