#pragma once

// Some rows of a track list, in a chosen order, read through the list itself:
// the tracks the browser shows under the selection and the search. The list
// is held by implicit sharing with the library's own, so a TrackRows over
// 50,000 tracks costs its row numbers, never a copy of a track; a track is
// read only when a row is asked for. Later changes of the library do not
// reach it (the shared list detaches), so it stays as it was made.
//
// Thread: any; a value.

#include "model/Models.h"

#include <QList>

#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>

namespace quillmere {

class TrackRows {
public:
    TrackRows() = default;
    // Every track of the list, in its order.
    explicit TrackRows(QList<Track> tracks)
        : m_tracks(std::move(tracks))
    {
    }
    // The tracks at these rows of the list, in this order; every row lies in the list.
    TrackRows(QList<Track> tracks, QList<qsizetype> rows)
        : m_tracks(std::move(tracks))
        , m_rows(std::move(rows))
    {
    }

    qsizetype size() const { return m_rows ? m_rows->size() : m_tracks.size(); }
    bool isEmpty() const { return size() == 0; }
    const Track& at(qsizetype index) const { return m_tracks.at(m_rows ? m_rows->at(index) : index); }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Track;
        using difference_type = std::ptrdiff_t;
        using pointer = const Track*;
        using reference = const Track&;

        const_iterator() = default;
        const_iterator(const TrackRows* rows, qsizetype index)
            : m_rows(rows)
            , m_index(index)
        {
        }
        reference operator*() const { return m_rows->at(m_index); }
        pointer operator->() const { return &m_rows->at(m_index); }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        const TrackRows* m_rows = nullptr;
        qsizetype m_index = 0;
    };

    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size() }; }

private:
    QList<Track> m_tracks;
    std::optional<QList<qsizetype>> m_rows; // none: every row of m_tracks
};

} // namespace quillmere
