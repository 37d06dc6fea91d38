#pragma once

// What the album and the artist sections share: a header over a no-results
// panel (shown while nothing passes the search) and the grid of tiles, the
// grid's list read from the view model on the next turn after a change, so
// that a burst of changes reads it once.
//
// Thread: main thread.

#include "model/Localization.h"

#include <QWidget>

namespace quillmere {

class FittedLabel;
class LibraryViewModel;
class SubtlePanel;
class TileGridView;

class GridSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSpacing = 12;

    QString headerText() const;
    bool isShowingNoResults() const;
    QString noResultsText() const;
    TileGridView* grid() const { return m_grid; }

protected:
    GridSection(LibraryViewModel& library, L10nKey header, QWidget* parent);
    // Places the grid under the header and the panel; called once by the subclass's constructor.
    void setGrid(TileGridView* grid);
    // Asks for a reload on the next turn (several asks, one reload).
    void scheduleReload();
    virtual void reload() = 0;
    virtual void retranslate();
    // The list is read; shows or hides the no-results panel.
    void setEmpty(bool empty);

    LibraryViewModel& m_library;

private:
    L10nKey m_headerKey;
    FittedLabel* m_header = nullptr;
    SubtlePanel* m_noResults = nullptr;
    FittedLabel* m_noResultsText = nullptr;
    TileGridView* m_grid = nullptr;
    bool m_reloadPending = false;
};

} // namespace quillmere
