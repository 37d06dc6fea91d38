#pragma once

// A view model over a fake engine and a private defaults file, remade as often
// as a test needs to see what a next launch restores.

#include "FakePlaybackEngine.h"

#include "library/LibraryViewModel.h"
#include "platform/Defaults.h"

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
            m_defaults = std::make_unique<Defaults>(m_dir.filePath(QStringLiteral("defaults.json")));
        return *m_defaults;
    }

    // A new view model (the previous one goes first); records its engine's calls from scratch.
    LibraryViewModel& launch()
    {
        m_viewModel.reset();
        m_engine = {};
        m_viewModel = std::make_unique<LibraryViewModel>(defaults(), std::make_unique<FakePlaybackEngine>(m_engine));
        return *m_viewModel;
    }

    // Quits (the store writes its file) and launches again from the file.
    LibraryViewModel& relaunch()
    {
        m_viewModel.reset();
        m_defaults.reset();
        return launch();
    }

    LibraryViewModel& viewModel() { return *m_viewModel; }
    const FakePlaybackEngine::Record& engine() const { return m_engine; }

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

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Defaults> m_defaults;
    FakePlaybackEngine::Record m_engine;
    std::unique_ptr<LibraryViewModel> m_viewModel;
};

} // namespace quillmere::test
