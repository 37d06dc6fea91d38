#pragma once

// The application as a test runs it: QuillmereApp over a fake engine, fake
// output devices, a scheduler the test advances, a private defaults file and a
// file chooser that records what it is asked and answers as the test says.
// Transitions jump to their ends, so a test looks at end states.

#include "library/FakeOutputDevices.h"
#include "library/FakePlaybackEngine.h"

#include "app/QuillmereApp.h"
#include "app/SceneWindow.h"
#include "library/OpenPanel.h"
#include "platform/Defaults.h"
#include "support/ManualScheduler.h"
#include "support/TestSupport.h"
#include "theme/Motion.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quillmere::test {

// A file chooser that keeps each request and its answer callback.
class RecordingOpenPanel final : public OpenPanel {
public:
    struct Shown {
        Request request;
        std::function<void(const QList<QUrl>&)> chosen;
    };
    explicit RecordingOpenPanel(std::vector<Shown>& shown)
        : m_shown(shown)
    {
    }
    void open(const Request& request, std::function<void(const QList<QUrl>&)> chosen) override
    {
        m_shown.push_back({ request, std::move(chosen) });
    }

private:
    std::vector<Shown>& m_shown;
};

class AppFixture : public ::testing::Test {
protected:
    AppFixture() { Motion::setEnabled(false); }
    ~AppFixture() override
    {
        m_app.reset();
        Motion::setEnabled(true);
    }

    QuillmereApp& app()
    {
        if (!m_app) {
            auto engine = std::make_unique<FakePlaybackEngine>();
            auto devices = std::make_unique<FakeOutputDevices>();
            engine->attachDevices(devices.get());
            m_engine = engine.get();
            m_devices = devices.get();
            m_defaults = std::make_unique<Defaults>(m_dir.filePath(QStringLiteral("defaults.json")));
            m_app = std::make_unique<QuillmereApp>(LibraryViewModel::Services {
                .defaults = *m_defaults,
                .scheduler = m_scheduler,
                .engine = std::move(engine),
                .outputDevices = std::move(devices),
                .openPanel = std::make_unique<RecordingOpenPanel>(m_panelsShown),
            });
        }
        return *m_app;
    }

    LibraryViewModel& viewModel() { return app().viewModel(); }
    WindowTable& windows() { return app().windows(); }
    FakePlaybackEngine& engine() { return *m_engine; }
    FakeOutputDevices& devices() { return *m_devices; }
    Defaults& defaults() { return *m_defaults; }
    ManualScheduler& scheduler() { return m_scheduler; }
    const std::vector<RecordingOpenPanel::Shown>& panelsShown() const { return m_panelsShown; }

    // Quits the application and starts it again on the same defaults file, as a
    // user's restart does: the store is written out and read back.
    void restartApp()
    {
        m_app.reset();
        m_defaults.reset();
        app();
    }

    // Shows the main window and waits until it is the active window.
    SceneWindow* showMain()
    {
        app().showMainWindow();
        SceneWindow* window = app().mainWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }

private:
    QTemporaryDir m_dir;
    ManualScheduler m_scheduler; // outlives the application's timers
    std::unique_ptr<Defaults> m_defaults;
    std::vector<RecordingOpenPanel::Shown> m_panelsShown;
    FakePlaybackEngine* m_engine = nullptr;
    FakeOutputDevices* m_devices = nullptr;
    std::unique_ptr<QuillmereApp> m_app;
};

} // namespace quillmere::test
