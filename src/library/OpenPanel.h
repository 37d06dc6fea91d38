#pragma once

// The file chooser the import shows, as the view model needs it. The core has
// no widgets: the windows supply the implementation (a non-modal file dialog)
// when they build the application.
//
// Thread: main thread.

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

namespace quillmere {

class OpenPanel {
public:
    struct Request {
        QString title;
        QString prompt; // the confirming button's text
        QString message;
        bool canChooseFiles = true;
        bool canChooseDirectories = false;
        // Several items can always be chosen at once.
    };

    virtual ~OpenPanel() = default;

    // Shows the chooser and returns at once. chosen runs later, on the main
    // thread, with the chosen files and folders; it does not run when the user cancels.
    virtual void open(const Request& request, std::function<void(const QList<QUrl>&)> chosen) = 0;
};

} // namespace quillmere
