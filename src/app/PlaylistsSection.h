#pragma once

// The user's playlists in the sidebar, below the Browse block: an upper-case
// heading with a plus button, then one row per playlist in stored order
// (name truncated in the middle, the number of its track paths always shown).
//
//   plus button        the new-playlist alert, its field empty; Done creates
//                      the playlist and shows it (selected, song list)
//   click on a row     shows the playlist: selected, loved filter off, song list
//   row menu           Play All; Rename... (the rename alert, its field holding
//                      the name); Delete, without confirmation
//
// A blank name creates or renames nothing, without a message. The field's
// text is this view's own (shared by both alerts, kept after they close);
// everything else goes to the view model. A row is highlighted while its
// playlist is the selected one.
//
// Thread: main thread.

#include "model/Models.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QMenu;
class QVBoxLayout;

namespace quillmere {

class FittedLabel;
class LibraryViewModel;
class PlaylistNameAlert;
class SidebarRow;
class SymbolButton;

class PlaylistsSection : public QWidget {
    Q_OBJECT

public:
    explicit PlaylistsSection(LibraryViewModel& library, QWidget* parent = nullptr);

    QString title() const;
    SymbolButton* plusButton() const { return m_plus; }
    // The rows, in the order of the view model's playlists.
    const QList<SidebarRow*>& rows() const { return m_rows; }
    SidebarRow* row(const QUuid& playlistID) const;

    // A new context menu for a row's playlist (what a right click opens).
    QMenu* makeRowMenu(const Playlist& playlist, QWidget* parent);

    // The alert that is open, if any.
    PlaylistNameAlert* alert() const;
    bool isShowingCreatePrompt() const { return m_showingCreatePrompt; }
    const std::optional<Playlist>& renamingPlaylist() const { return m_renamingPlaylist; }
    const QString& nameField() const { return m_nameField; }

    void showCreatePrompt();
    void showRenamePrompt(const Playlist& playlist);

private:
    void rebuildRows();
    void followSelection();
    void followLanguage();
    void selectPlaylist(const QUuid& id);
    void closeAlert();
    PlaylistNameAlert* presentAlert(L10nKey title);
    void createDone();
    void renameDone();

    LibraryViewModel& m_library;
    FittedLabel* m_heading;
    SymbolButton* m_plus;
    QVBoxLayout* m_rowsLayout;
    QList<SidebarRow*> m_rows;
    QList<QUuid> m_rowIDs;

    bool m_showingCreatePrompt = false;
    std::optional<Playlist> m_renamingPlaylist;
    QString m_nameField;
    QPointer<PlaylistNameAlert> m_alert;
};

} // namespace quillmere
