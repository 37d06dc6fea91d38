#pragma once

// What the sidebar's tests share: the main window of a test application, its
// sidebar and sections, a small library, and pictures kept for a person.

#include "AppFixture.h"

#include "app/AppIdentityView.h"
#include "app/MainShellView.h"
#include "app/PlaylistNameAlert.h"
#include "app/PlaylistsSection.h"
#include "app/SidebarRow.h"
#include "app/SidebarSection.h"
#include "app/SidebarView.h"
#include "library/ViewModelRecords.h"
#include "theme/AppTheme.h"
#include "theme/ThemeTestSupport.h"

#include <QTest>

namespace quillmere::test {

class SidebarFixture : public AppFixture {
protected:
    void SetUp() override { showMain(); }

    SidebarView& sidebar() { return *app().mainShell()->sidebar(); }
    SidebarSection& browse() { return *sidebar().browseSection(); }
    PlaylistsSection& playlists() { return *sidebar().playlistsSection(); }
    SidebarRow& browseRow(SidebarItem item) { return *browse().row(item); }

    // The sidebar as it is drawn in the window.
    QImage render()
    {
        QApplication::processEvents();
        return sidebar().grab().toImage();
    }
    void keep(const QString& name)
    {
        render().save(artifactPath(QStringLiteral("app/") + name + QStringLiteral(".png")));
    }

    // Three tracks by two artists on two albums, one of them loved.
    void fillLibrary()
    {
        QList<Track> tracks = { libraryTrack(QStringLiteral("/music/a/1.flac"), QStringLiteral("One")),
            libraryTrack(QStringLiteral("/music/a/2.flac"), QStringLiteral("Two")),
            libraryTrack(QStringLiteral("/music/b/1.flac"), QStringLiteral("Three")) };
        tracks[0].artist = tracks[1].artist = QStringLiteral("Miles Davis");
        tracks[2].artist = QStringLiteral("John Coltrane");
        viewModel().setTracks(tracks);
        viewModel().setAlbums({ albumTile(QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis")),
            albumTile(QStringLiteral("Blue Train"), QStringLiteral("John Coltrane")) });
        PathSet loved;
        loved.insert(QStringLiteral("/music/b/1.flac"));
        viewModel().setLovedPaths(std::move(loved));
    }

    // The rows' titles, top to bottom.
    QStringList browseTitles()
    {
        QStringList titles;
        for (SidebarItem item : browse().items())
            titles.append(browseRow(item).title());
        return titles;
    }
};

} // namespace quillmere::test
