#pragma once

// The artist section of the library browser in the artists browse mode: the
// artists that pass the search as wide tiles with their album and track counts.
// Its place in the browser's column is fixed; its content is its own.
//
// Thread: main thread.

#include <QWidget>

namespace quillmere {

class LibraryViewModel;

class ArtistGridView : public QWidget {
    Q_OBJECT

public:
    explicit ArtistGridView(LibraryViewModel& library, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_library(library)
    {
    }

private:
    [[maybe_unused]] LibraryViewModel& m_library;
};

} // namespace quillmere
