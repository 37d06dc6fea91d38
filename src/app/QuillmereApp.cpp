#include "app/QuillmereApp.h"

#include <QMainWindow>

namespace quillmere {
namespace {

constexpr QSize kMainWindowFirstSize(1360, 720);
constexpr QSize kMainWindowMinimumSize(980, 600);

} // namespace

QuillmereApp::QuillmereApp()
    : m_mainWindow(std::make_unique<QMainWindow>())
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
