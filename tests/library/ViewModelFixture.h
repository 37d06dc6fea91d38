#pragma once

// A view model over a private defaults file, a fake engine, fake output
// devices, a scheduler whose clock the test advances and a task runner whose
// tasks the test runs; remade as often as a test needs to see what a next
// launch restores.
//
// engine() and devices() are those of the running view model; before the
// first launch (or between a quit and a launch) they are the ones the next
// launch hands in, so a test can script them before the view model starts.

#include "FakeFileProbes.h"
#include "FakeOpenPanel.h"
#include "FakeOutputDevices.h"
#include "FakePlaybackEngine.h"

#include "library/LibraryViewModel.h"
#include "platform/Defaults.h"
#include "support/ManualScheduler.h"
#include "support/ManualTaskRunner.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quillmere::test {

class ViewModelFixture : public ::testing::Test {
protected:
    // The store as the application would open it at launch.
    Defaults& defaults()
    {
        if (!m_defaults)
            m_defaults = std::make_unique<Defaults>(defaultsPath());
        return *m_defaults;
    }
    // Its file; a test may put something there before the first launch.
    QString defaultsPath() const { return m_dir.filePath(QStringLiteral("defaults.json")); }

    // A new view model (the previous one goes first) with a fresh engine; the output devices stay as they were.
    LibraryViewModel& launch()
    {
        quit();
        FakePlaybackEngine& fakeEngine = engine();
        FakeOutputDevices& fakeDevices = devices();
        openPanel();
        fakeEngine.attachDevices(&fakeDevices);
        LibraryViewModel::Services services {
            .defaults = defaults(),
            .scheduler = m_scheduler,
            .engine = std::move(m_nextEngine),
            .outputDevices = std::move(m_nextDevices),
            .openPanel = std::move(m_nextOpenPanel),
            .tasks = &m_tasks,
            .fileProbes = m_probes,
        };
        customize(services);
        m_viewModel = std::make_unique<LibraryViewModel>(std::move(services));
        return *m_viewModel;
    }

    // Quits (the store writes its file) and launches again from the file.
    LibraryViewModel& relaunch()
    {
        quit();
        m_defaults.reset();
        return launch();
    }

    // Adds services of a test's own (media controls, notices, loudness) to each launch.
    virtual void customize(LibraryViewModel::Services&) { }

    LibraryViewModel& viewModel() { return *m_viewModel; }
    FakePlaybackEngine& engine()
    {
        if (!m_engine) {
            m_nextEngine = std::make_unique<FakePlaybackEngine>();
            m_engine = m_nextEngine.get();
        }
        return *m_engine;
    }
    FakeOutputDevices& devices()
    {
        if (!m_devices) {
            m_nextDevices = std::make_unique<FakeOutputDevices>();
            m_devices = m_nextDevices.get();
        }
        return *m_devices;
    }
    FakeOpenPanel& openPanel()
    {
        if (!m_openPanel) {
            m_nextOpenPanel = std::make_unique<FakeOpenPanel>();
            m_openPanel = m_nextOpenPanel.get();
        }
        return *m_openPanel;
    }
    ManualScheduler& scheduler() { return m_scheduler; }
    // Outlives every view model, so a task may still run after its view model quit.
    ManualTaskRunner& tasks() { return m_tasks; }
    // What every launch's view model asks of files: the real file system, with files made unreadable on demand.
    FakeFileProbes& fileProbes() { return *m_probes; }

    // Processes events until no import (or restore at launch) is in progress; false on timeout.
    bool waitForImports(int timeoutMs = 30000)
    {
        return waitUntil([this] { return !m_viewModel->importProgress().has_value(); }, timeoutMs);
    }

    // Counts assignments to the store per key (not file writes, which are coalesced).
    std::unique_ptr<QSignalSpy> spyWrites()
    {
        return std::make_unique<QSignalSpy>(&defaults(), &Defaults::valueWritten);
    }
    static int writesOf(const QSignalSpy& spy, DefaultsKey key)
    {
        int count = 0;
        for (const QList<QVariant>& arguments : spy)
            count += arguments.at(0).toString() == key.name() ? 1 : 0;
        return count;
    }

protected:
    // The view model goes, with its engine and devices; the system's devices remain for the next launch.
    void quit()
    {
        if (!m_viewModel)
            return;
        auto nextDevices = std::make_unique<FakeOutputDevices>();
        nextDevices->copySystemFrom(*m_devices);
        m_viewModel.reset();
        m_engine = nullptr;
        m_openPanel = nullptr;
        m_devices = nextDevices.get();
        m_nextDevices = std::move(nextDevices);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Defaults> m_defaults;
    ManualScheduler m_scheduler; // outlives every view model's timers
    ManualTaskRunner m_tasks;
    std::shared_ptr<FakeFileProbes> m_probes = std::make_shared<FakeFileProbes>();
    std::unique_ptr<FakePlaybackEngine> m_nextEngine;
    std::unique_ptr<FakeOutputDevices> m_nextDevices;
    std::unique_ptr<FakeOpenPanel> m_nextOpenPanel;
    FakePlaybackEngine* m_engine = nullptr; // the running view model's, or the next one
    FakeOutputDevices* m_devices = nullptr;
    FakeOpenPanel* m_openPanel = nullptr;
    std::unique_ptr<LibraryViewModel> m_viewModel;
};

} // namespace quillmere::test
