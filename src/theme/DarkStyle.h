#pragma once

// The look of the few standard controls (menus, sliders, text fields, file
// dialogs, scroll bars): Qt's Fusion style under a dark palette taken from the
// theme. Call once at start and again whenever the accent or the window
// background changes, so the selection colour follows the accent.
//
// Fusion's scroll bar draws its handle in the palette's button colour, a
// shade away from its groove on a dark palette: the style draws the handle
// itself, light on a faint groove, brighter under the pointer and brighter
// still while dragged, over every background the theme offers (dark, black,
// ambient).
//
// Thread: main thread (needs the application object).

#include <QColor>
#include <QPalette>
#include <QProxyStyle>

namespace quillmere {

class DarkStyle : public QProxyStyle {
    Q_OBJECT

public:
    DarkStyle();

    // The scroll bar's colours: the groove opaque, the handle white at an
    // opacity over it.
    enum class HandleState { idle, hovered, dragged };
    static QColor grooveColor();
    static QColor handleColor(HandleState state);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
};

// The palette built from the theme's current colours.
QPalette darkPalette();

// Sets the style (once) and the dark palette on the application.
void applyDarkStyle();

} // namespace quillmere
