/*
 * Builds the context menu for one track; its items call LibraryViewModel with the track's path.
 * The path and the loved state are read once, when the menu is built. Each action captures that
 * path and a QPointer to the view model and checks the pointer before acting. A menu triggered
 * after the model is gone therefore does nothing. Item texts follow the model's language at build
 * time.
 */
#include "browser/TrackRowMenu.h"

#include "browser/BrowserText.h"
#include "theme/AppTheme.h"
#include "theme/Glyphs.h"

#include <QMenu>
#include <QPointer>

namespace quillmere {
namespace {

constexpr int kIconSize = 13;

QIcon menuIcon(QStringView symbol)
{
    return Glyphs::icon(symbol, kIconSize, AppTheme::secondaryText());
}

// The item itself is the connection's context object, so the handler is dropped when the menu
// deletes its actions.
template <typename Action> QAction* addItem(QMenu* menu, const QIcon& icon, const QString& text, Action action)
{
    QAction* item = menu->addAction(icon, text);
    QObject::connect(item, &QAction::triggered, item, action);
    return item;
}

} // namespace

QMenu* makeTrackRowMenu(LibraryViewModel& library, const Track& track, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const std::optional<QString> path = track.sourceURL() ? std::optional(trackPath(*track.sourceURL())) : std::nullopt;
    const bool loved = path && library.lovedPaths().contains(*path);
    // The menu may outlive a view model that goes away first (at quit).
    QPointer<LibraryViewModel> model(&library);
    // Wraps an action so that it runs only while the model still exists and the track has a path;
    // for a track without a file these items do nothing.
    auto withPath = [model, path](auto action) {
        return [model, path, action] {
            if (model && path)
                action(*model, *path);
        };
    };

    // The optional path goes straight to toggleLoved, so what happens for a track without a file
    // is left to the model.
    addItem(menu, menuIcon(loved ? u"heart.slash" : u"heart"), uiText(library, L10nKey::loved), [model, path] {
        if (model)
            model->toggleLoved(path);
    });

    QMenu* rating = menu->addMenu(menuIcon(u"star"), uiText(library, L10nKey::rating));
    // Clearing a rating removes the path from a copy of the ratings table and hands the whole
    // table back.
    addItem(rating, QIcon(), uiText(library, L10nKey::ratingNone), withPath([](LibraryViewModel& vm, const QString& p) {
        PathTable<qint64> ratings = vm.trackRatings();
        ratings.remove(p);
        vm.setTrackRatings(std::move(ratings));
    }));
    for (int stars = 1; stars <= 5; ++stars) {
        addItem(rating, QIcon(), QString(stars, QChar(0x2605)), [model, path, stars] {
            if (model)
                model->setRating(stars, path);
        });
    }

    QMenu* playlists = menu->addMenu(menuIcon(u"text.badge.plus"), uiText(library, L10nKey::addToPlaylist));
    // The submenu is disabled rather than hidden when there are no playlists.
    playlists->setEnabled(!library.playlists().isEmpty());
    for (const Playlist& playlist : library.playlists()) {
        const QUuid id = playlist.id;
        addItem(playlists, QIcon(), menuItemText(playlist.name),
            withPath([id](LibraryViewModel& vm, const QString& p) { vm.addTrackPaths({ p }, id); }));
    }

    // Appears only while a playlist is selected. Its id is captured now, so the click removes the
    // track from that playlist even if the selection has changed since.
    if (const std::optional<Playlist> selected = library.selectedPlaylist()) {
        const QUuid id = selected->id;
        addItem(menu, menuIcon(u"text.badge.minus"), uiText(library, L10nKey::removeFromPlaylist),
            withPath([id](LibraryViewModel& vm, const QString& p) { vm.removeTrackPath(p, id); }));
    }

    menu->addSeparator();
    // The destructive item: its symbol in the warning colour.
    addItem(menu, Glyphs::icon(u"trash", kIconSize, AppTheme::warmAccent()),
        uiText(library, L10nKey::removeFromLibrary),
        withPath([](LibraryViewModel& vm, const QString& p) { vm.removeTracks({ p }); }));
    return menu;
}

} // namespace quillmere
