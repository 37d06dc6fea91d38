#pragma once

// What the player surfaces' tests share with the browser's (a launched view
// model on the silent engine, fixture records, settling, pictures), and a
// place for their pictures and a paint counter.

#include "browser/BrowserTestSupport.h"
#include "theme/DarkStyle.h"

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cmath>

namespace quillmere::test {

// Keeps a picture under the build tree for a person to look at.
inline void keepPlayerImage(const QImage& image, const QString& name)
{
    image.save(artifactPath(QStringLiteral("player/") + name + QStringLiteral(".png")));
}

// Counts the paint events a widget receives and gathers the area they paint.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QObject* watched) { watched->installEventFilter(this); }
    int count = 0;
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            region += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// The point at `fraction` of a horizontal slider's groove, half way down: where a user would press or drag.
inline QPoint pointOnGroove(const QSlider& slider, double fraction)
{
    QStyleOptionSlider option;
    option.initFrom(&slider);
    const QRect groove = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, &slider);
    return QPoint(groove.left() + int(std::lround(groove.width() * fraction)), slider.height() / 2);
}

// A queue of `count` entries with files, none playing.
inline QList<QueueItem> fixtureQueue(int count)
{
    QList<QueueItem> queue;
    for (int i = 0; i < count; ++i)
        queue.append(queueEntry(QStringLiteral("/music/q/%1.flac").arg(i), QStringLiteral("Song %1").arg(i),
            QStringLiteral("Album"), QStringLiteral("Artist %1").arg(i % 3)));
    return queue;
}

} // namespace quillmere::test
