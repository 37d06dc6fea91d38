#pragma once

// The card the browser shows while the library has no tracks: a large
// symbol, a title and a line on how to add music, and the button that opens
// the file chooser for files and folders together.
//
// Thread: main thread.

#include "theme/SubtlePanel.h"

namespace quillmere {

class BorderedButton;
class FittedLabel;
class LibraryViewModel;

class EmptyLibraryView : public SubtlePanel {
    Q_OBJECT

public:
    explicit EmptyLibraryView(LibraryViewModel& library, QWidget* parent = nullptr);

    QString titleText() const;
    QString messageText() const;
    BorderedButton* importButton() const { return m_import; }

private:
    void retranslate();

    LibraryViewModel& m_library;
    FittedLabel* m_title = nullptr;
    FittedLabel* m_message = nullptr;
    BorderedButton* m_import = nullptr;
};

} // namespace quillmere
