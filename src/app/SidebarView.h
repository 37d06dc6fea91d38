#pragma once

// The leading column of the main window, over a dark sidebar backdrop: the
// application's identity, the Browse block with the five library sections
// and their counts, and the user's playlists, stacked from the top (14 px at
// the sides and the bottom, 46 px at the top, which holds the window's own
// chrome strip). The main shell gives it its width; it fills the height. A
// click anywhere in it takes the keyboard focus, as a click in the library's
// column does.
//
// Thread: main thread.

#include <QWidget>

namespace quillmere {

class AppIdentityView;
class LibraryViewModel;
class PlaylistsSection;
class SidebarSection;

class SidebarView : public QWidget {
    Q_OBJECT

public:
    explicit SidebarView(LibraryViewModel& library, QWidget* parent = nullptr);

    AppIdentityView* identity() const { return m_identity; }
    SidebarSection* browseSection() const { return m_browse; }
    PlaylistsSection* playlistsSection() const { return m_playlists; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LibraryViewModel& m_library;
    AppIdentityView* m_identity;
    SidebarSection* m_browse;
    PlaylistsSection* m_playlists;
};

} // namespace quillmere
