#pragma once

// The now-playing card at the top of the library browser: what plays, or
// what would play, with its artwork, links and the play/pause button.
// Its place in the browser's column is fixed; its content is its own.
//
// Thread: main thread.

#include <QWidget>

namespace quillmere {

class LibraryViewModel;

class HeroPlaybackView : public QWidget {
    Q_OBJECT

public:
    explicit HeroPlaybackView(LibraryViewModel& library, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_library(library)
    {
    }

private:
    [[maybe_unused]] LibraryViewModel& m_library;
};

} // namespace quillmere
