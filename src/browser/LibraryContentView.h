#pragma once

// The library browser: the centre column of the main window. The toolbar on
// top; under it a scrolling column (its scroll bar and keys as a list's) with, from top to
// bottom, the empty-library card or the now-playing card, the status banner
// while there is a status, the album or artist grid by browse mode, and the
// track table. With no tracks in the library only the card and the banner
// show.
//
// It keeps no state: which parts show, and the heading (the selected
// playlist's name, else the sidebar item's text), follow the view model's
// signals.
//
// Thread: main thread.

#include <QWidget>

class QScrollArea;

namespace quillmere {

class AlbumGridView;
class ArtistGridView;
class EmptyLibraryView;
class HeroPlaybackView;
class ImportStatusView;
class LibraryToolbar;
class LibraryViewModel;
class TrackTableView;

class LibraryContentView : public QWidget {
    Q_OBJECT

public:
    // Space around and between the parts of the scrolling column.
    static constexpr int kColumnPadding = 22;
    static constexpr int kColumnSpacing = 18;

    explicit LibraryContentView(LibraryViewModel& library, QWidget* parent = nullptr);

    // The heading the toolbar shows, worked out now.
    QString title() const;

    LibraryToolbar* toolbar() const { return m_toolbar; }
    QScrollArea* scrollArea() const { return m_scroll; }
    EmptyLibraryView* emptyLibraryView() const { return m_empty; }
    HeroPlaybackView* heroView() const { return m_hero; }
    ImportStatusView* statusView() const { return m_status; }
    AlbumGridView* albumGrid() const { return m_albumGrid; }
    ArtistGridView* artistGrid() const { return m_artistGrid; }
    TrackTableView* trackTable() const { return m_table; }

private:
    void updateTitle();
    void updateParts();
    void updateStatus();

    LibraryViewModel& m_library;
    LibraryToolbar* m_toolbar = nullptr;
    QScrollArea* m_scroll = nullptr;
    EmptyLibraryView* m_empty = nullptr;
    HeroPlaybackView* m_hero = nullptr;
    ImportStatusView* m_status = nullptr;
    AlbumGridView* m_albumGrid = nullptr;
    ArtistGridView* m_artistGrid = nullptr;
    TrackTableView* m_table = nullptr;
};

} // namespace quillmere
