#pragma once

// The full-screen player's disc stage: the spectrum ring with the vinyl disc
// in its middle (330 of 470 across), scaled as a whole to the side it is
// given. A disc belongs to a track: a new identity (the track's title) fades
// the old disc out and the new one in over 0.5 s, both at the same angle;
// the same identity keeps its disc and only swaps the label.
//
// Repaints are kept cheap: a new angle repaints only the label's square, new
// bands the stage's square as one rectangle (the disc and the label are
// sprites, the ring a kept image), painted in short bands so that Qt draws
// it on this thread (see PaintBands.h). The stage itself starts no timer: its
// owner hands in the angle.
//
// Thread: main thread.

#include "player/SpectrumRing.h"
#include "player/VinylArtwork.h"

#include <QWidget>

#include <memory>

class QVariantAnimation;

namespace quillmere {

class DiscStage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRingSide = 470;
    static constexpr int kDiscSide = 330;

    explicit DiscStage(QWidget* parent = nullptr);
    ~DiscStage() override;

    // The stage's side (the ring's frame); the disc keeps its share of it.
    void setSide(int side);
    int side() const { return width(); }
    QRectF discRect() const;

    void setBands(std::span<const float> bands);
    void setPlaying(bool isPlaying);
    // The disc of the track called `identity`, showing `album`'s label.
    void setDisc(const QString& identity, const std::optional<Album>& album);
    QString discIdentity() const { return m_identity; }
    bool isFading() const;
    void finishFade();
    void setAngle(double degrees);
    double angle() const { return m_current.angle(); }

    const SpectrumRing& ring() const { return m_ring; }
    const VinylArtwork& vinyl() const { return m_current; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SpectrumRing m_ring;
    VinylArtwork m_current;
    std::unique_ptr<VinylArtwork> m_previous; // fading out
    QString m_identity;
    QVariantAnimation* m_fade;
    qreal m_fadeProgress = 1;
};

} // namespace quillmere
