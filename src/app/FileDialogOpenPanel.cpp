/*
 * Runs an import picker. ImportFileDialog sets up Qt's non-native file dialog from an
 * OpenPanel::Request. FileDialogOpenPanel::open shows it without blocking and, on acceptance,
 * passes the selected paths to the callback as local-file URLs. Each dialog deletes itself when
 * closed, and m_lastDialog records the most recent one.
 */
#include "app/FileDialogOpenPanel.h"

#include "model/TrackMetadataLoader.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QStandardPaths>

namespace quillmere {

ImportFileDialog::ImportFileDialog(const OpenPanel::Request& request, QWidget* parent)
    : QFileDialog(parent)
    , m_filesAndFolders(request.canChooseFiles && request.canChooseDirectories)
{
    // Qt's own dialog: choosing several folders, or files and folders
    // together, needs its views.
    setOption(QFileDialog::DontUseNativeDialog);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);
    setWindowTitle(request.title);
    setLabelText(QFileDialog::Accept, request.prompt);
    setDirectory(QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
    if (request.canChooseFiles) {
        setFileMode(QFileDialog::ExistingFiles);
        // Only what the library can play; folders show whatever they hold.
        QStringList patterns;
        for (const QString& extension : TrackMetadataLoader::playableExtensions())
            patterns << QStringLiteral("*.") + extension;
        // The patterns are joined with spaces into one filter; for example, the extensions mp3 and
        // flac give "*.mp3 *.flac".
        setNameFilter(patterns.join(u' '));
    } else {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
    }
    // The dialog's internal list and tree views are found by their object names and switched to
    // extended selection, so several entries can be chosen at once. Views with other names are
    // left unchanged.
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
        if (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView"))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    if (!request.message.isEmpty()) {
        // The message is added on a new row spanning all columns, and only when the dialog's
        // layout is a grid.
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            auto* message = new QLabel(request.message, this);
            message->setTextFormat(Qt::PlainText);
            message->setWordWrap(true);
            grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
}

QList<QUrl> ImportFileDialog::chosenURLs() const
{
    QList<QUrl> urls;
    for (const QString& path : selectedFiles())
        urls << QUrl::fromLocalFile(path);
    return urls;
}

void ImportFileDialog::accept()
{
    if (!m_filesAndFolders)
        return QFileDialog::accept();
    const QStringList chosen = selectedFiles();
    // Every selected path must exist; otherwise QFileDialog's own accept handles the selection.
    const bool allThere = !chosen.isEmpty()
        && std::all_of(chosen.begin(), chosen.end(), [](const QString& path) { return QFileInfo::exists(path); });
    if (!allThere)
        return QFileDialog::accept(); // reports what is wrong, as it always does
    // A chosen folder is imported, not opened.
    QDialog::accept();
}

void FileDialogOpenPanel::open(const Request& request, std::function<void(const QList<QUrl>&)> chosen)
{
    auto* dialog = new ImportFileDialog(request);
    m_lastDialog = dialog;
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, chosen = std::move(chosen)] {
        const QList<QUrl> urls = dialog->chosenURLs();
        // An empty selection never calls the callback.
        if (!urls.isEmpty())
            chosen(urls);
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace quillmere
