#pragma once

// The now-playing card at the top of the library browser: what plays, or
// what would play. The artwork of the current (else the selected) album, a
// capsule saying whether it plays, the current entry's title with links to
// its artist and album (sharing their row fairly where both do not fit; a
// name the row cuts is read whole in the link's tool tip), up to three
// figures of the album (year, tracks, total time) and one play/pause button.
//
// The card and the entry are independent: the album is the view model's
// current artwork album, the entry its current track; with no entry the
// album's title and artist stand in, with neither "Not Playing".
//
// It keeps no state: it reads the view model on the turn after a change of
// the queue, the albums, the selection, the playing flag or the language,
// and never on the position tick. The artwork is decoded once (CoverCache).
//
// Thread: main thread.

#include "model/Models.h"
#include "theme/SubtlePanel.h"

#include <optional>

namespace quillmere {

class AlbumArtwork;
class ArtworkPlaceholder;
class BorderedButton;
class CapsuleLabel;
class FittedLabel;
class LibraryViewModel;
class LinkText;
class MetricPill;

class HeroPlaybackView : public SubtlePanel {
    Q_OBJECT

public:
    static constexpr int kArtworkSide = 156;
    static constexpr int kPadding = 18;

    explicit HeroPlaybackView(LibraryViewModel& library, QWidget* parent = nullptr);

    // The widths the artist's and the album's names get of `room` (logical
    // px) between them, given the widths they need whole: what they need where
    // both fit; else each at least half the room, or what it needs where that
    // is less, and the other name the rest.
    struct NameWidths {
        int artist = 0;
        int album = 0;
    };
    static NameWidths shareNames(int room, int artistNeeds, int albumNeeds);

    const std::optional<Album>& album() const { return m_album; }
    const std::optional<QueueItem>& track() const { return m_track; }

    CapsuleLabel* capsule() const { return m_capsule; }
    QString titleText() const;
    // The links as shown: the artist link alone without an entry, none with neither.
    LinkText* artistLink() const { return m_artistLink; }
    LinkText* albumLink() const { return m_albumLink; }
    bool isShowingArtwork() const;
    // The figures shown, in order.
    QList<MetricPill*> visiblePills() const;
    BorderedButton* playButton() const { return m_button; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void updateLinkTips();
    void shareNameRow();

    LibraryViewModel& m_library;
    std::optional<Album> m_album;
    std::optional<QueueItem> m_track;
    bool m_refreshPending = false;

    AlbumArtwork* m_artwork = nullptr;
    ArtworkPlaceholder* m_placeholder = nullptr;
    CapsuleLabel* m_capsule = nullptr;
    FittedLabel* m_title = nullptr;
    QWidget* m_links = nullptr;
    LinkText* m_artistLink = nullptr;
    FittedLabel* m_dash = nullptr;
    LinkText* m_albumLink = nullptr;
    MetricPill* m_year = nullptr;
    MetricPill* m_tracks = nullptr;
    MetricPill* m_totalTime = nullptr;
    QWidget* m_figures = nullptr;
    BorderedButton* m_button = nullptr;
};

} // namespace quillmere
