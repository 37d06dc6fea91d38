#include "ViewModelFixture.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QTest>

namespace quillmere::test {
namespace {

constexpr std::chrono::milliseconds kDelay(400);

class LibraryViewModelStatusTest : public ViewModelFixture { };

TEST_F(LibraryViewModelStatusTest, MessageClearsAfterTheDelayFromTheLastMessage)
{
    LibraryViewModel& vm = launch();
    vm.setStatusClearDelay(kDelay);
    QSignalSpy cleared(&vm, &LibraryViewModel::lastImportMessageChanged);

    vm.showStatus(QStringLiteral("first"), true);
    QTest::qWait(250);
    ASSERT_EQ(vm.lastImportMessage(), QStringLiteral("first"));
    vm.showStatus(QStringLiteral("second"), false);
    QElapsedTimer sinceSecond;
    sinceSecond.start();

    ASSERT_TRUE(waitUntil([&] { return vm.lastImportMessage().isEmpty(); }, 5000));
    // Timers may fire a little early (coarse timers: up to 5 %), never a whole first message early.
    EXPECT_GE(sinceSecond.elapsed(), kDelay.count() * 9 / 10);
    EXPECT_EQ(cleared.count(), 3) << "first, second, then one clearing: the first clearing was cancelled";
    EXPECT_FALSE(vm.statusIsError()) << "the last message's styling stays after the text is cleared";
}

TEST_F(LibraryViewModelStatusTest, ErrorFlagFollowsTheLatestMessage)
{
    LibraryViewModel& vm = launch();
    vm.setStatusClearDelay(kDelay);
    vm.showStatus(QStringLiteral("Can't play this file"), true);
    EXPECT_TRUE(vm.statusIsError());
    vm.showStatus(QStringLiteral("Added 3"), false);
    EXPECT_FALSE(vm.statusIsError());
    vm.showStatus(QStringLiteral("No supported audio files found"), true);
    ASSERT_TRUE(waitUntil([&] { return vm.lastImportMessage().isEmpty(); }, 5000));
    EXPECT_TRUE(vm.statusIsError());
}

TEST_F(LibraryViewModelStatusTest, TheClearingDoesNotOutliveTheViewModel)
{
    LibraryViewModel& vm = launch();
    vm.setStatusClearDelay(std::chrono::milliseconds(50));
    vm.showStatus(QStringLiteral("bye"), false);
    relaunch(); // the old view model is gone before its clearing is due
    QTest::qWait(150);
    EXPECT_TRUE(viewModel().lastImportMessage().isEmpty());
}

TEST_F(LibraryViewModelStatusTest, LogsUnderTheLibraryCategory)
{
    EXPECT_STREQ(LibraryViewModel::logger().categoryName(), "org.quillmere.Quillmere.library");
}

} // namespace
} // namespace quillmere::test
