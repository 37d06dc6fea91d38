#pragma once

// An album's artwork: its cover (from the album's bytes, else its image
// file), or a generated cover of the album's colours with the artist's
// initials and the title. Drawn as the largest square that fits the widget,
// centred, clipped to a rounded square of the corner radius, with a light
// border and a soft drop shadow that reaches beyond the widget onto its
// parent, like a card lying on the window: the shadow is a sibling widget
// kept just beneath the artwork, so it covers siblings stacked below the
// artwork and lies under those stacked above it.
//
// The widget has no size of its own: its owner gives it one. Covers are
// decoded once and kept (CoverCache); the finished tile is kept too, so a
// repaint costs two image blits.
//
// Thread: main thread.

#include "model/Models.h"
#include "theme/CornerRadius.h"

#include <QPointer>
#include <QWidget>

namespace quillmere {

class ArtworkShadow;

class AlbumArtwork : public QWidget {
    Q_OBJECT

public:
    explicit AlbumArtwork(QWidget* parent = nullptr);
    AlbumArtwork(const Album& album, CornerRadius cornerRadius, QWidget* parent = nullptr);
    ~AlbumArtwork() override;

    const Album& album() const { return m_album; }
    void setAlbum(const Album& album);

    CornerRadius cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(CornerRadius cornerRadius);

    // On by default; a view that lays tiles over a busy background may turn it off.
    bool isShadowVisible() const { return m_shadowVisible; }
    void setShadowVisible(bool visible);

    // The square the artwork occupies, in widget coordinates.
    QRectF artworkRect() const;

    void setVisible(bool visible) override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void followParent();

    Album m_album;
    CornerRadius m_cornerRadius;
    bool m_shadowVisible = true;
    QPointer<ArtworkShadow> m_shadow;
};

} // namespace quillmere
