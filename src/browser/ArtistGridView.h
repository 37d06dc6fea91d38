#pragma once

// The artist section of the library browser in the artists browse mode: the
// header, a no-results panel while no artist passes the search, and the
// artists as wide tiles (an initial badge, the name, and how many albums and
// tracks the library holds by them) in an adaptive grid of columns at least
// 230 wide, 12 apart, painted only where they show.
//
// A click focuses the artist, or releases the focus when it is theirs; a
// double click, or the tile's menu, plays everything by the artist.
//
// The counts are worked out in one pass over the library the first time they
// are needed after the library changed, never per tile or per paint.
//
// Thread: main thread.

#include "browser/GridSection.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace quillmere {

class ArtistGridView : public GridSection {
    Q_OBJECT

public:
    static constexpr int kMinimumColumnWidth = 230;
    static constexpr int kSpacing = 12;
    static constexpr int kBadgeSide = 50;

    explicit ArtistGridView(LibraryViewModel& library, QWidget* parent = nullptr);

    // The names the grid shows, as last read.
    const QStringList& artists() const { return m_artists; }
    // Where the names come from: the view model's visible artists unless set.
    void setSource(std::function<QStringList()> source);

    // "2 albums - 14 tracks" of the whole library (the search hides nothing here), case-sensitive.
    QString summary(const QString& artist) const;
    // The badge's character: the name's first, as written.
    static QString initial(const QString& artist);

protected:
    void reload() override;

private:
    struct Counts {
        qint64 albums = 0;
        qint64 tracks = 0;
    };
    const QHash<QString, Counts>& counts() const;

    std::function<QStringList()> m_source;
    QStringList m_artists;
    mutable QHash<QString, Counts> m_counts;
    mutable bool m_countsStale = true;
};

} // namespace quillmere
