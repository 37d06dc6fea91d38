#pragma once

// The application object: owns the windows for the whole run. Main thread.

#include <QObject>

#include <memory>

class QMainWindow;

namespace quillmere {

class QuillmereApp : public QObject {
    Q_OBJECT

public:
    QuillmereApp();
    ~QuillmereApp() override;

    void showMainWindow();
    QMainWindow* mainWindow() const { return m_mainWindow.get(); }

private:
    std::unique_ptr<QMainWindow> m_mainWindow;
};

} // namespace quillmere
