#pragma once

// A vertically scrolling column of content, as the library browser and the
// now-playing panel hold theirs: the platform style's vertical scroll bar
// shows while the content is taller than the column, the content takes the
// column's width, and the keys a list answers to move through it once the
// column has the keyboard focus (a click in it gives it; Tab passes it by, as
// it shows no focus): Page Up and Page Down by a screenful, Home and End to
// the top and the bottom, the arrow keys by a step. The window's background
// shows through.
//
//   auto* column = new ScrollColumn;
//   column->setWidget(content);
//
// Thread: main thread.

#include <QScrollArea>

namespace quillmere {

class ScrollColumn : public QScrollArea {
    Q_OBJECT

public:
    explicit ScrollColumn(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace quillmere
