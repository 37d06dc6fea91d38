#pragma once

// A view model (ViewModelFixture) beside a folder tree of audio files that a
// test makes at test time from the audio fixtures.

#include "ViewModelFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace quillmere::test {

class MusicTreeFixture : public ViewModelFixture {
public:
    // The tree's root; every file of a test lives below it.
    QString music(const QString& relative = {}) const
    {
        return relative.isEmpty() ? m_music.path() : m_music.filePath(relative);
    }

    // Copies a fixture into the tree.
    QString put(const QString& fixture, const QString& relative)
    {
        const QString path = music(relative);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(QFile::copy(fixturePath(fixture), path)) << relative.toStdString();
        return path;
    }
    // An untagged file: names come from the folders.
    QString putUntagged(const QString& relative) { return put(QStringLiteral("engine/tone440_48k.wav"), relative); }

protected:
    QTemporaryDir m_music;
};

} // namespace quillmere::test
