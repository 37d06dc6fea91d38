#pragma once

// The main window's tests share this fixture: the shell of the application
// under test, widget places in its coordinates, renders kept for a person.

#include "AppFixture.h"

#include "app/MainShellView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>

namespace quillmere::test {

class MainShellViewTest : public AppFixture {
protected:
    MainShellView* shell() { return app().mainShell(); }

    QRect inShell(QWidget* widget) { return QRect(widget->mapTo(shell(), QPoint()), widget->size()); }

    void keep(const QString& name)
    {
        QApplication::processEvents(); // the views' queued refreshes, as the event loop runs them
        shell()->finishTransitions();
        app().mainWindow()->grab().save(test::artifactPath(QStringLiteral("main/") + name + QStringLiteral(".png")));
    }

    // A drag of `mime` entering the shell; whether it was accepted.
    bool dragEnter(QMimeData& mime)
    {
        QDragEnterEvent enter(QPoint(600, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shell(), &enter);
        return enter.isAccepted();
    }
};

} // namespace quillmere::test
