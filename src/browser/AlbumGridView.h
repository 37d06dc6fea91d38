#pragma once

// The album section of the library browser in the albums browse mode: the
// albums that pass the search as artwork tiles in an adaptive grid.
// Its place in the browser's column is fixed; its content is its own.
//
// Thread: main thread.

#include <QWidget>

namespace quillmere {

class LibraryViewModel;

class AlbumGridView : public QWidget {
    Q_OBJECT

public:
    // Column widths of the grid: as many columns as fit, each 158 to 190 wide, 16 apart.
    static constexpr int kMinimumColumnWidth = 158;
    static constexpr int kMaximumColumnWidth = 190;
    static constexpr int kColumnSpacing = 16;

    explicit AlbumGridView(LibraryViewModel& library, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_library(library)
    {
    }

private:
    [[maybe_unused]] LibraryViewModel& m_library;
};

} // namespace quillmere
