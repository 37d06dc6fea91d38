#pragma once

// The rows of the track table: the tracks the view model makes visible
// (LibraryViewModel::visibleTracks), in that order, and what each row shows
// of the view model's per-track state. The rows are read through the
// library's own list: reading the list copies row numbers, not tracks, and
// only the rows painted are looked at.
//
// The list is read again when something that narrows it changes (library,
// search text, browse mode, selected album or artist, playlist selection,
// loved filter); several such changes in one turn of the event loop are read
// once, on the next turn. Changes of what a row shows (loved marks, ratings,
// availability, the playing entry) keep the rows and only announce new data.
// Whether a row plays is asked of the view model, which keeps its current
// entry: no row scans the queue.
// The progress tick touches nothing here.
//
// Thread: main thread.

#include "library/LibraryViewModel.h"
#include "library/TrackRows.h"

#include <QAbstractListModel>

#include <functional>
#include <optional>

namespace quillmere {

class TrackTableModel : public QAbstractListModel {
    Q_OBJECT

public:
    using Availability = LibraryViewModel::TrackAvailabilityState;
    // Where the rows come from; by default the view model's visible tracks.
    using Source = std::function<TrackRows()>;

    enum Role {
        TrackIDRole = Qt::UserRole + 1, // QUuid
    };

    // What one row shows of the view model's state.
    struct RowState {
        std::optional<QString> path; // the track path; none without a file
        bool loved = false;
        qint64 rating = 0;
        Availability availability = Availability::available;
        bool playing = false;
    };

    explicit TrackTableModel(LibraryViewModel& library, QObject* parent = nullptr);

    // Replaces the list's source and reads it at once.
    void setSource(Source source);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const TrackRows& tracks() const { return m_tracks; }
    const Track& track(int row) const { return m_tracks.at(row); }
    RowState rowState(int row) const;

    // Reads the list now (a pending read is dropped).
    void refresh();
    bool isRefreshPending() const { return m_refreshPending; }

private:
    void scheduleRefresh();
    void rowsLookChanged();

    LibraryViewModel& m_library;
    Source m_source;
    TrackRows m_tracks;
    bool m_refreshPending = false;
};

} // namespace quillmere
