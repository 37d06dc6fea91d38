// Starts Quillmere, or hands the files of this launch to the one already running.

#include "app/QuillmereApp.h"
#include "app/SingleInstance.h"
#include "platform/HeapSettings.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Applied first in main, before the application object exists.
    quillmere::HeapSettings::apply();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setOrganizationDomain(QStringLiteral("quillmere.org"));
    QApplication::setDesktopFileName(QStringLiteral("org.quillmere.Quillmere"));

    using namespace quillmere;
    // The arguments after the program name become paths, given the launch directory, before the
    // instance is claimed, so a second launch can hand them on.
    const QStringList paths = SingleInstance::pathsFromArguments(QApplication::arguments().mid(1), QDir::currentPath());

    SingleInstance instance;
    // A secondary launch never builds the app: it exits with 0 once the running instance takes the
    // paths, or with 1 after printing the error to stderr.
    if (instance.claim() == SingleInstance::Role::secondary) {
        QString error;
        if (instance.handOver(paths, &error))
            return 0;
        std::fprintf(stderr, "quillmere: the running instance did not answer: %s\n", qPrintable(error));
        return 1;
    }
    TerminationSignals::install();

    QuillmereApp app;
    QObject::connect(&instance, &SingleInstance::openRequested, &app,
        [&app](const QList<QUrl>& urls) { app.openFiles(urls, WindowTable::Origin::outside); });
    // The main window is shown before this launch's own files are opened as a user action.
    app.showMainWindow();
    if (!paths.isEmpty()) {
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        app.openFiles(urls, WindowTable::Origin::user);
    }
    return QApplication::exec();
}
