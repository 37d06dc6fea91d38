#pragma once

// The invitation shown over the whole main window while a drag that carries
// files hovers over it: the window dimmed, and a card asking to drop the files.
// The texts follow the language setting at each paint.
//
// Thread: main thread.

#include <QWidget>

class QPainter;

namespace quillmere {

class LibraryViewModel;

class DropOverlay : public QWidget {
    Q_OBJECT

public:
    explicit DropOverlay(LibraryViewModel& library, QWidget* parent = nullptr);

    // Where the card lies in a view of `size`.
    QRectF cardRect(const QSizeF& size) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Texts;
    Texts texts() const;

    LibraryViewModel& m_library;
};

} // namespace quillmere
