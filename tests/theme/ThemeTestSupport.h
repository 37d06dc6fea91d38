#pragma once

// Rendering views into images and reading their pixels, for the theme tests;
// where a label or a slider's parts show, and the room on either side of a label.

#include "support/TestSupport.h"
#include "theme/FittedLabel.h"

#include <QAbstractSlider>
#include <QColor>
#include <QImage>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace quillmere::test {

// The widget (and its children and effects) painted over `background`.
inline QImage renderWidget(QWidget& widget, const QColor& background = Qt::transparent)
{
    widget.ensurePolished();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// What repainting only `region` of the widget (and its children) at the pixel
// ratio leaves over `background`; the region stays in its place in the image.
inline QImage renderRegion(QWidget& widget, const QRegion& region, const QColor& background, qreal ratio = 1)
{
    QImage image((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    widget.render(&image, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
    return image;
}

// Saves the image under the build tree's test artifacts for a person to look at.
inline void keepImage(const QImage& image, const QString& name)
{
    image.save(artifactPath(QStringLiteral("theme/") + name + QStringLiteral(".png")));
}

// Largest difference of the red, green, blue and alpha channels.
inline int colorDistance(const QColor& a, const QColor& b)
{
    return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
        std::abs(a.alpha() - b.alpha()) });
}

// `top` at `opacity` composited over the opaque `bottom`.
inline QColor over(const QColor& bottom, const QColor& top, qreal opacity)
{
    auto mix = [opacity](int b, int t) { return int(std::lround(b + (t - b) * opacity)); };
    return QColor(mix(bottom.red(), top.red()), mix(bottom.green(), top.green()), mix(bottom.blue(), top.blue()));
}

inline QColor pixelAt(const QImage& image, int x, int y)
{
    return QColor::fromRgba(image.pixel(x, y));
}

inline int luminance(const QColor& color)
{
    return (color.red() * 299 + color.green() * 587 + color.blue() * 114) / 1000;
}

// The contrast of two opaque colours as the accessibility guidelines measure
// it: 1 for the same colour up to 21 for black against white; 3 is the least
// they ask of a control's parts against what lies beside them.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const auto relative = [&](const QColor& color) {
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const double first = relative(a);
    const double second = relative(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// A pixel of a grab at a point in logical pixels.
inline QColor logicalPixel(const QImage& image, const QPoint& point)
{
    const qreal ratio = image.devicePixelRatio();
    return QColor(image.pixel(int(point.x() * ratio), int(point.y() * ratio)));
}

// The strongest contrast against `reference` among the pixels of a grab's
// `area` (logical pixels): how clearly the strongest stroke drawn there stands
// out from it.
inline double strongestContrast(const QImage& image, const QRect& area, const QColor& reference)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect pixels(area.topLeft() * ratio, area.size() * ratio);
    double contrast = 1;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            contrast = std::max(contrast, contrastRatio(QColor(image.pixel(x, y)), reference));
    }
    return contrast;
}

// The strongest contrast against `fill` among the pixels of `band` that the
// keyboard focus changed (`focused` against `unfocused`, two pictures of one
// control): how clearly its focus ring stands apart from its fill there.
inline double focusRingContrast(const QImage& unfocused, const QImage& focused, const QRect& band, const QColor& fill)
{
    double strongest = 1;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            const QColor now = pixelAt(focused, x, y);
            if (colorDistance(now, pixelAt(unfocused, x, y)) > 8)
                strongest = std::max(strongest, contrastRatio(now, fill));
        }
    }
    return strongest;
}

// The style option a scroll bar or a horizontal slider paints with now: its
// range, position and steps, for asking the style where its parts lie.
inline QStyleOptionSlider sliderOption(const QAbstractSlider& slider)
{
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.subControls = QStyle::SC_All;
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.singleStep = slider.singleStep();
    option.pageStep = slider.pageStep();
    option.upsideDown = slider.invertedAppearance();
    return option;
}

// Whether the label reading `text` among the children of `parent` shows and
// has its whole width, its text not cut.
inline testing::AssertionResult labelShowsWhole(const QWidget& parent, const QString& text)
{
    for (const FittedLabel* label : parent.findChildren<FittedLabel*>()) {
        if (label->text() != text)
            continue;
        if (!label->isVisible())
            return testing::AssertionFailure() << "the label is hidden";
        if (label->width() < label->sizeHint().width() || label->isTruncated())
            return testing::AssertionFailure()
                << "the label is " << label->width() << " px wide of " << label->sizeHint().width();
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "no label reads it";
}

// The empty columns on either side of the label reading `text` among the
// children of `row`, as the row draws its texts: from the last ink before the
// label to its first, and from its last ink to the next ink after it, in
// logical pixels; -1 for both when no label reads it.
inline std::pair<int, int> gapsAroundLabel(QWidget& row, const QString& text)
{
    const FittedLabel* label = nullptr;
    for (const FittedLabel* child : row.findChildren<FittedLabel*>()) {
        if (child->text() == text)
            label = child;
    }
    if (!label)
        return { -1, -1 };
    // The row's texts alone, on nothing.
    QImage image(row.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const auto inked = [&image](int x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) > 60)
                return true;
        }
        return false;
    };
    const QRect place(label->mapTo(&row, QPoint(0, 0)), label->size());
    int first = place.left();
    while (first < image.width() && !inked(first))
        ++first;
    int last = place.right();
    while (last > first && !inked(last))
        --last;
    int before = place.left() - 1;
    while (before >= 0 && !inked(before))
        --before;
    int after = place.right() + 1;
    while (after < image.width() && !inked(after))
        ++after;
    return { first - 1 - before, after - last - 1 };
}

} // namespace quillmere::test
