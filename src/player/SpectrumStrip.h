#pragma once

// The thin live spectrum of the player surfaces and the settings preview: a
// filled, softly rounded curve across the view's width whose height at each
// point follows one band of the published spectrum, in a tint colour; tall
// and bright while music plays, flattened to 30 % and dimmed while it does not.
//
// It takes no clicks (they reach what lies beneath) and keeps no state of its
// own besides its inputs. It repaints when the spectrum model publishes, at
// most 30 times a second (a burst of publications is drawn once, at the end of
// the interval), and not at all while the model publishes nothing.
//
// The drawing itself is a pair of static functions, so that other surfaces
// draw the same curve into their own painters.
//
// Thread: main thread.

#include "audio/SpectrumModel.h"
#include "theme/ThemeColor.h"

#include <QElapsedTimer>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <chrono>
#include <span>
#include <vector>

class QTimer;

namespace quillmere {

class SpectrumStrip : public QWidget {
    Q_OBJECT

public:
    // `height` is the strip's fixed height in logical pixels; its width is what the parent gives.
    SpectrumStrip(SpectrumModel* spectrum, bool isPlaying, ThemeColor tint, int height, QWidget* parent = nullptr);

    SpectrumModel* spectrum() const { return m_spectrum; }
    void setSpectrum(SpectrumModel* spectrum);
    bool isPlaying() const { return m_isPlaying; }
    void setPlaying(bool playing);
    ThemeColor tint() const { return m_tint; }
    void setTint(ThemeColor tint);

    // The least time between two repaints caused by publications.
    static constexpr std::chrono::milliseconds kMinimumFrameInterval { 33 };

    // One point per band: smoothed with its neighbours (0.25 / 0.5 / 0.25),
    // clamped to 0...1, scaled by the height (times 0.3 while not playing) and
    // never lower than 1.5 above the bottom edge. Empty for fewer than two bands
    // or an empty size. y grows downwards.
    static std::vector<QPointF> points(std::span<const float> bands, const QSizeF& size, bool isPlaying);
    // The open curve through the midpoints between neighbouring points, bent towards the points.
    static QPainterPath curve(const std::vector<QPointF>& points);
    // Fill and both strokes of the strip in `rect`.
    static void paint(
        QPainter& painter, const QRectF& rect, std::span<const float> bands, bool isPlaying, const QColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void spectrumPublished();

    QPointer<SpectrumModel> m_spectrum;
    QMetaObject::Connection m_connection;
    bool m_isPlaying;
    ThemeColor m_tint;
    QElapsedTimer m_sinceFrame; // since the last repaint requested by a publication
    QTimer* m_deferred; // the repaint held back by the frame interval
};

} // namespace quillmere
