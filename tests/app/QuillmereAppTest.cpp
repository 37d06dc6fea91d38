// The program as a user starts it: until the windows exist, one empty main
// window titled "Quillmere".

#include "app/QuillmereApp.h"
#include "audio/AudioPlaybackEngine.h"
#include "library/LibraryViewModel.h"

#include <QMainWindow>
#include <QProcess>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(QuillmereAppTest, ShowsTheMainWindowTitledQuillmere)
{
    QuillmereApp app;
    app.showMainWindow();

    QMainWindow* window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillmere"));
    EXPECT_GE(window->width(), window->minimumWidth());
    // The application built the view model on the real engine.
    EXPECT_NE(dynamic_cast<AudioPlaybackEngine*>(&app.viewModel().audio()), nullptr);
}

TEST(QuillmereAppTest, TheProgramStartsAndKeepsRunningUntilClosed)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(QUILLMERE_APP_PATH), {});
    ASSERT_TRUE(program.waitForStarted(10000)) << qPrintable(program.errorString());

    // A program that fails at start-up exits within this time; a running one is
    // still there and is told to quit.
    EXPECT_FALSE(program.waitForFinished(2000)) << program.readAll().toStdString();
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
}

} // namespace
} // namespace quillmere
