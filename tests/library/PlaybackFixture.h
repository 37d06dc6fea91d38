#pragma once

// A view model on the fake engine with a folder of stand-in audio files: the
// view model checks that a file is there before it hands it to the engine,
// and the fake engine plays whatever it is given.

#include "ViewModelFixture.h"
#include "ViewModelRecords.h"

#include <QDir>
#include <QFile>

namespace quillmere::test {

class PlaybackFixture : public ViewModelFixture {
protected:
    // The path of a file in the folder, made (empty) unless it should be missing.
    QString file(const QString& name, bool exists = true)
    {
        const QString path = m_files.filePath(name);
        if (exists) {
            QFile made(path);
            EXPECT_TRUE(made.open(QIODevice::WriteOnly));
        }
        return path;
    }
    QUrl url(const QString& name) { return QUrl::fromLocalFile(m_files.filePath(name)); }

    // A queue of entries titled by their names, each with its file (missing
    // when the name starts with "missing").
    QList<QueueItem> queueOf(const QStringList& names)
    {
        QList<QueueItem> entries;
        for (const QString& name : names)
            entries << queueEntry(file(name, !name.startsWith(QLatin1String("missing"))), name);
        return entries;
    }

    // The title of the entry flagged playing; empty without one.
    QString currentTitle()
    {
        const std::optional<qsizetype> index = currentIndex();
        return index ? viewModel().playlist()[*index].title : QString();
    }
    std::optional<qsizetype> currentIndex()
    {
        const QList<QueueItem>& queue = viewModel().playlist();
        for (qsizetype i = 0; i < queue.size(); ++i) {
            if (queue[i].isPlaying)
                return i;
        }
        return std::nullopt;
    }
    // What the engine was asked, without the pre-schedules of the next file that follow each start and resume.
    QStringList transportCalls()
    {
        QStringList calls = engine().calls;
        calls.removeIf([](const QString& call) { return call.startsWith(QLatin1String("preschedule ")); });
        return calls;
    }
    qint64 plays(const QString& name) { return viewModel().playCounts().value(m_files.filePath(name), 0); }

    // Launches with the queue and plays its entry at the index as a click would.
    LibraryViewModel& launchPlaying(const QStringList& names, qsizetype index = 0)
    {
        LibraryViewModel& vm = launch();
        vm.setPlaylist(queueOf(names));
        vm.playItem(vm.playlist()[index].id(), true);
        return vm;
    }

    QTemporaryDir m_files;
};

} // namespace quillmere::test
