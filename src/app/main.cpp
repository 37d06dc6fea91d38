#include "app/QuillmereApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setOrganizationDomain(QStringLiteral("quillmere.org"));
    QApplication::setDesktopFileName(QStringLiteral("org.quillmere.Quillmere"));

    quillmere::QuillmereApp app;
    app.showMainWindow();
    return QApplication::exec();
}
