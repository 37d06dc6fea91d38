#pragma once

// The pieces the mini player and the tray player both show, made to each
// one's sizes and kept current from the view model's signals: the artwork (or
// the placeholder where there is no album), the title ("Not Playing" with an
// empty queue) and the artist, the previous, play/pause and next buttons, and
// the thin live spectrum. The owner lays them out; the buttons already route
// their clicks to the view model (next always as a user's request).
//
// Texts are looked up in the language in force at each change of the language
// setting; the progress tick reaches none of these pieces.
//
// Thread: main thread.

#include "theme/CornerRadius.h"
#include "theme/ThemeColor.h"

#include <QObject>

class QWidget;

namespace quillmere {

class AlbumArtwork;
class ArtworkPlaceholder;
class FittedLabel;
class LibraryViewModel;
class SpectrumStrip;
class SymbolButton;

class PlayerSurfaceParts : public QObject {
    Q_OBJECT

public:
    struct Sizes {
        int artworkSide;
        CornerRadius artworkRadius;
        int titleSize;
        int skipSymbolSize; // previous and next
        ThemeColor skipColor;
        int playSymbolSize;
        int playSide;
        int stripHeight;
    };

    // The pieces are made as children of `owner`, which must outlive nothing of them.
    PlayerSurfaceParts(LibraryViewModel& library, const Sizes& sizes, QWidget* owner);

    // The artwork's square: the album's artwork and the placeholder stacked in it.
    QWidget* artworkBox() const { return m_artworkBox; }
    AlbumArtwork* artwork() const { return m_artwork; }
    ArtworkPlaceholder* placeholder() const { return m_placeholder; }
    FittedLabel* title() const { return m_title; }
    FittedLabel* artist() const { return m_artist; }
    SymbolButton* previousButton() const { return m_previous; }
    SymbolButton* playButton() const { return m_play; }
    SymbolButton* nextButton() const { return m_next; }
    SpectrumStrip* strip() const { return m_strip; }

private:
    void updateTrack();
    void updatePlayState();
    void updateTexts();

    LibraryViewModel& m_library;
    QWidget* m_artworkBox;
    AlbumArtwork* m_artwork;
    ArtworkPlaceholder* m_placeholder;
    FittedLabel* m_title;
    FittedLabel* m_artist;
    SymbolButton* m_previous;
    SymbolButton* m_play;
    SymbolButton* m_next;
    SpectrumStrip* m_strip;
};

} // namespace quillmere
