/*
 * Holds a snapshot of the rows, taken from a custom source or from the view model's visible
 * tracks, and turns view model signals into either a model reset or a dataChanged over every row.
 * Signals that can change which tracks are listed go through scheduleRefresh, which merges them
 * into one queued refresh. Signals that only change how rows look emit dataChanged at once.
 * Per-row state is not stored; rowState asks the view model each time a row is painted.
 */
#include "browser/TrackTableModel.h"

namespace quillmere {

TrackTableModel::TrackTableModel(LibraryViewModel& library, QObject* parent)
    : QAbstractListModel(parent)
    , m_library(library)
{
    using VM = LibraryViewModel;
    for (auto narrowing : { &VM::tracksChanged, &VM::searchTextChanged, &VM::modeChanged, &VM::selectedAlbumIDChanged,
             &VM::focusedArtistChanged, &VM::selectedPlaylistIDChanged, &VM::showLovedOnlyChanged,
             &VM::playlistsChanged, &VM::albumsChanged, &VM::languageSettingChanged })
        connect(&library, narrowing, this, &TrackTableModel::scheduleRefresh);
    // Loving a track changes the list itself only while the loved tracks are listed.
    connect(&library, &VM::lovedPathsChanged, this, [this] {
        // Loving also changes the marks, so rowsLookChanged fires even when a refresh has just
        // been scheduled.
        if (m_library.showLovedOnly())
            scheduleRefresh();
        rowsLookChanged();
    });
    for (auto look : { &VM::trackRatingsChanged, &VM::unavailablePathsChanged, &VM::cloudPendingPathsChanged })
        connect(&library, look, this, &TrackTableModel::rowsLookChanged);
    connect(&library, &VM::playlistChanged, this, &TrackTableModel::rowsLookChanged);
    // Reads the list at construction, so the model is filled before any view attaches.
    refresh();
}

void TrackTableModel::setSource(Source source)
{
    m_source = std::move(source);
    refresh();
}

int TrackTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_tracks.size());
}

QVariant TrackTableModel::data(const QModelIndex& index, int role) const
{
    // Indexes past the end give an empty variant instead of reaching at().
    if (!index.isValid() || index.row() >= m_tracks.size())
        return {};
    const Track& row = m_tracks.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    case TrackIDRole:
        return row.id();
    default:
        return {};
    }
}

TrackTableModel::RowState TrackTableModel::rowState(int row) const
{
    const Track& shown = m_tracks.at(row);
    RowState state;
    state.availability = m_library.availabilityState(shown);
    // A track without a file keeps only its availability: path stays empty, loved and playing
    // false, rating zero.
    if (!shown.sourceURL())
        return state;
    const QString path = trackPath(*shown.sourceURL());
    state.path = path;
    state.loved = m_library.lovedPaths().contains(path);
    state.rating = m_library.trackRatings().value(path, 0);
    state.playing = m_library.isTrackPlaying(path);
    return state;
}

void TrackTableModel::refresh()
{
    // Clearing the flag first means a queued refresh arriving after this call finds nothing
    // pending and does nothing.
    m_refreshPending = false;
    beginResetModel();
    m_tracks = m_source ? m_source() : m_library.visibleTracks();
    endResetModel();
}

void TrackTableModel::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // The lambda runs on a later turn of the event loop; its flag check drops it when refresh()
    // has already run in between.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_refreshPending)
                refresh();
        },
        Qt::QueuedConnection);
}

void TrackTableModel::rowsLookChanged()
{
    // Skipped when empty, because index(-1) would be invalid; otherwise one range spans all rows
    // and the view repaints whichever are visible.
    if (!m_tracks.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_tracks.size()) - 1));
}

} // namespace quillmere
