#pragma once

// The tray player: the content of the popup that the tray icon opens, 280 px
// wide and as tall as its content. The current entry's artwork, title and
// artist with a button that brings up the main window, the compact transport
// row (previous, play/pause, next) and a thin live spectrum. It draws no
// backdrop of its own.
//
// It reads the shared view model and routes every action to it; bringing up
// the main window is the owner's business (mainWindowRequested), and it
// dismisses nothing, so an open mini window stays open.
//
// Thread: main thread.

#include <QWidget>

namespace quillmere {

class LibraryViewModel;
class PlayerSurfaceParts;
class SymbolButton;

class MenuBarPlayerView : public QWidget {
    Q_OBJECT

public:
    explicit MenuBarPlayerView(LibraryViewModel& library, QWidget* parent = nullptr);

    static constexpr int kWidth = 280;

    const PlayerSurfaceParts& parts() const { return *m_parts; }
    SymbolButton* mainWindowButton() const { return m_mainWindow; }
    // The compact transport row: previous, play/pause and next.
    QWidget* transportRow() const { return m_transport; }

Q_SIGNALS:
    void mainWindowRequested();

private:
    void updateTexts();

    LibraryViewModel& m_library;
    PlayerSurfaceParts* m_parts = nullptr;
    SymbolButton* m_mainWindow = nullptr;
    QWidget* m_transport = nullptr;
};

} // namespace quillmere
