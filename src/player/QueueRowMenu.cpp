/*
 * Builds a queue row's context menu from the view model's state at the moment it opens: the love
 * symbol comes from lovedPaths, and the submenu gets one item per playlist. Each action captures
 * the entry's path and a guarded pointer to the view model. The handlers run only while the model
 * still exists, and those other than love run only when the entry has a path. Every connection
 * uses the menu as its context, so they go away with the menu.
 */
#include "player/QueueRowMenu.h"

#include "player/PlayerText.h"
#include "theme/AppTheme.h"
#include "theme/Glyphs.h"

#include <QMenu>
#include <QPointer>

namespace quillmere {
namespace {

constexpr int kIconSize = 13;

QIcon menuIcon(QStringView symbol, const QColor& color = AppTheme::secondaryText())
{
    return Glyphs::icon(symbol, kIconSize, color);
}

} // namespace

QMenu* makeQueueRowMenu(LibraryViewModel& library, const QueueItem& item, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // No source URL means no path, and then the path-needing actions do nothing.
    const std::optional<QString> path = item.sourceURL() ? std::optional(trackPath(*item.sourceURL())) : std::nullopt;
    const bool loved = path && library.lovedPaths().contains(*path);
    // The menu may outlive a view model that goes away first (at quit).
    QPointer<LibraryViewModel> model(&library);

    // The title stays "Loved" either way; the symbol tells the state.
    QAction* love = menu->addAction(menuIcon(loved ? u"heart.slash" : u"heart"), playerText(library, L10nKey::loved));
    // Love passes the optional path on as it is, even when the entry has none.
    QObject::connect(love, &QAction::triggered, menu, [model, path] {
        if (model)
            model->toggleLoved(path);
    });

    QMenu* playlists = menu->addMenu(menuIcon(u"text.badge.plus"), playerText(library, L10nKey::addToPlaylist));
    // Without playlists the submenu is shown disabled, not left out.
    playlists->setEnabled(!library.playlists().isEmpty());
    for (const Playlist& playlist : library.playlists()) {
        // Names are escaped so that an "&" in a playlist name shows as written.
        QAction* add = playlists->addAction(plainMenuText(playlist.name));
        // The playlist is captured by id, so the add goes to that playlist even if names change
        // while the menu is open.
        QObject::connect(add, &QAction::triggered, menu, [model, path, id = playlist.id] {
            if (model && path)
                model->addTrackPaths({ *path }, id);
        });
    }

    menu->addSeparator();
    QAction* remove
        = menu->addAction(menuIcon(u"trash", AppTheme::warmAccent()), playerText(library, L10nKey::removeFromLibrary));
    QObject::connect(remove, &QAction::triggered, menu, [model, path] {
        if (model && path)
            model->removeTracks({ *path });
    });
    return menu;
}

} // namespace quillmere
