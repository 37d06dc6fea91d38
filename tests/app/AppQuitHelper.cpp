// A child process for the quit test, run under the folders XDG_CONFIG_HOME and
// XDG_DATA_HOME the test gives it:
//   prepare <folder> <count>  makes <count> audio files (empty: the cache answers
//                             for them) below <folder>, their paths in the
//                             defaults and their records in the metadata cache,
//                             as a previous run leaves them;
//   run                       starts as the program does (the real application
//                             object and services), waits until the library is
//                             restored, removes its first track and quits through
//                             the event loop at once, returning from main as the
//                             program does. Prints "restored <count>".

#include "app/QuillmereApp.h"
#include "model/MetadataCache.h"
#include "platform/Defaults.h"
#include "platform/DefaultsKeys.h"
#include "platform/FileStatus.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

using namespace quillmere;

int prepare(const QString& folder, int count)
{
    QStringList paths;
    QList<QueueItem> records;
    QString made;
    for (int i = 0; i < count; ++i) {
        const QString album = folder + QStringLiteral("/Artist %1/Album %2/").arg(i / 200).arg(i / 12);
        if (album != made && !QDir().mkpath(made = album))
            return 1;
        const QString path = album + QStringLiteral("%1 Track Title Number %1.flac").arg(i);
        if (!QFile(path).open(QIODevice::WriteOnly))
            return 1;
        paths << path;
        records << QueueItem(QUuid(), QStringLiteral("Track Title Number %1").arg(i),
            QStringLiteral("Artist %1").arg(i / 200), QStringLiteral("Album %1").arg(i / 12), QStringLiteral("3:41"),
            QStringLiteral("FLAC 44.1 kHz"), QStringLiteral("Rock"), 2001 + i % 20, QStringLiteral("44.1 kHz"),
            QStringLiteral("16-bit"), std::nullopt, std::nullopt, 221.0, QUrl::fromLocalFile(path), false);
        // The cache answers for a file only while its modification date is the one it read.
        records.last().sourceModificationDate = fileStatus(path).modificationDate;
    }
    paths.sort();
    Defaults& defaults = Defaults::standard();
    defaults.set(DefaultsKeys::importedAudioPaths, DefaultsValue::textList(paths));
    defaults.flush();
    return MetadataCache::save(records) ? 0 : 1;
}

int run()
{
    QuillmereApp app;
    LibraryViewModel& viewModel = app.viewModel();
    QObject::connect(&viewModel, &LibraryViewModel::isRestoringLibraryChanged, &app, [&viewModel] {
        if (viewModel.isRestoringLibrary() || viewModel.tracks().isEmpty())
            return;
        std::printf("restored %lld\n", static_cast<long long>(viewModel.tracks().size()));
        std::fflush(stdout);
        viewModel.removeTracks({ viewModel.tracks().first().sourceURL()->toLocalFile() });
        QCoreApplication::quit();
    });
    app.showMainWindow();
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.value(0) == QLatin1String("prepare") && arguments.size() == 3)
        return prepare(arguments[1], arguments[2].toInt());
    if (arguments == QStringList { QStringLiteral("run") })
        return run();
    std::fprintf(stderr, "usage: app_quit_helper prepare <folder> <count> | run\n");
    return 2;
}
