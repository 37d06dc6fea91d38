#pragma once

// The import's file chooser: a non-modal file dialog where several items can
// be chosen at once (files, folders, or files and folders together). The
// request's message stands under the file list. What is chosen is handed on
// when the dialog is accepted; a cancelled dialog hands on nothing. Each
// request opens its own dialog, which deletes itself when closed. Where files
// can be chosen, only the files the library plays are shown.
//
// Thread: main thread.

#include "library/OpenPanel.h"

#include <QFileDialog>
#include <QPointer>

namespace quillmere {

// The dialog itself; for files and folders together it accepts a chosen
// folder instead of opening it (a double-click still opens a folder).
class ImportFileDialog : public QFileDialog {
    Q_OBJECT

public:
    ImportFileDialog(const OpenPanel::Request& request, QWidget* parent = nullptr);

    QList<QUrl> chosenURLs() const;

public Q_SLOTS:
    void accept() override;

private:
    bool m_filesAndFolders;
};

class FileDialogOpenPanel final : public OpenPanel {
public:
    void open(const Request& request, std::function<void(const QList<QUrl>&)> chosen) override;

    // The last dialog opened, while it is open.
    ImportFileDialog* lastDialog() const { return m_lastDialog; }

private:
    QPointer<ImportFileDialog> m_lastDialog;
};

} // namespace quillmere
