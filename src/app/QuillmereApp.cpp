#include "app/QuillmereApp.h"

#include "audio/AudioPlaybackEngine.h"
#include "audio/PulseOutputDevices.h"
#include "library/LibraryViewModel.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <QMainWindow>

namespace quillmere {
namespace {

constexpr QSize kMainWindowFirstSize(1360, 720);
constexpr QSize kMainWindowMinimumSize(980, 600);

} // namespace

QuillmereApp::QuillmereApp()
    : m_scheduler(std::make_unique<QtScheduler>())
    , m_viewModel(std::make_unique<LibraryViewModel>(LibraryViewModel::Services {
          .defaults = Defaults::standard(),
          .scheduler = *m_scheduler,
          .engine = std::make_unique<AudioPlaybackEngine>(),
          .outputDevices = std::make_unique<PulseOutputDevices>(),
      }))
    , m_mainWindow(std::make_unique<QMainWindow>())
{
    m_mainWindow->setObjectName(QStringLiteral("main"));
    m_mainWindow->setWindowTitle(QStringLiteral("Quillmere"));
    m_mainWindow->setMinimumSize(kMainWindowMinimumSize);
    m_mainWindow->resize(kMainWindowFirstSize);
}

QuillmereApp::~QuillmereApp() = default;

void QuillmereApp::showMainWindow()
{
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

} // namespace quillmere
