#pragma once

// The now-playing panel's card: the current entry's artwork (76 px), its
// title on up to two lines, and links to its artist and its album; "Not
// Playing" without links while the queue is empty. On the shared panel look.
//
// Thread: main thread.

#include "model/Models.h"

#include <QWidget>

#include <optional>

namespace quillmere {

class AlbumArtwork;
class ArtworkPlaceholder;
class FittedLabel;
class LibraryViewModel;
class LinkText;

class NowPlayingCard : public QWidget {
    Q_OBJECT

public:
    explicit NowPlayingCard(LibraryViewModel& library, QWidget* parent = nullptr);

    static constexpr int kArtworkSide = 76;

    AlbumArtwork* artwork() const { return m_artwork; }
    ArtworkPlaceholder* placeholder() const { return m_placeholder; }
    FittedLabel* titleLabel() const { return m_title; }
    LinkText* artistLink() const { return m_artist; }
    LinkText* albumLink() const { return m_album; }

private:
    void updateContent();

    LibraryViewModel& m_library;
    AlbumArtwork* m_artwork = nullptr;
    ArtworkPlaceholder* m_placeholder = nullptr;
    FittedLabel* m_title = nullptr;
    LinkText* m_artist = nullptr;
    LinkText* m_album = nullptr;
    std::optional<QueueItem> m_shown; // the entry as last drawn; the links act on it
};

} // namespace quillmere
