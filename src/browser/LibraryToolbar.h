#pragma once

// The header band of the library browser. First row: the heading and a
// one-line summary of the library, then the import, tidy-up (with a badge
// counting what needs attention) and now-playing-panel buttons. Second row:
// the browse-mode tabs, the search box and the drop hint. Where the row is
// narrow, the search box narrows from 260 to 180 and the drop hint leaves.
//
// The search field is the only editor of the view model's search text (every
// keystroke writes it). Its keyboard focus is mirrored into the view model,
// so the playback keys stand down while the user types, and a search-focus
// request from the view model (the Find command) moves the focus into it.
//
// Thread: main thread.

#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;
class QSpacerItem;

namespace quillmere {

class BrowseModeTabs;
class CapsuleLabel;
class FittedLabel;
class LibraryViewModel;
class SymbolButton;

class LibraryToolbar : public QWidget {
    Q_OBJECT

public:
    // The badge never shows more than this; the help text gives the full count.
    static constexpr int kBadgeCap = 99;

    explicit LibraryToolbar(LibraryViewModel& library, QWidget* parent = nullptr);

    // The heading, shown as written.
    void setTitle(const QString& title);
    QString title() const;
    QString summary() const;

    SymbolButton* importButton() const { return m_import; }
    SymbolButton* tidyUpButton() const { return m_tidyUp; }
    SymbolButton* panelButton() const { return m_panel; }
    // The badge's text; none while it is hidden.
    std::optional<QString> badgeText() const;
    QLineEdit* searchField() const { return m_field; }
    SymbolButton* clearButton() const { return m_clear; }
    BrowseModeTabs* tabs() const { return m_tabs; }
    CapsuleLabel* dropHint() const { return m_dropHint; }

    // Keeps the first row's buttons clear of this many pixels at the
    // toolbar's top right, where the window draws its own buttons.
    void setTopTrailingReserve(int width);
    int topTrailingReserve() const { return m_topTrailingReserve; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate();
    void updateSummary();
    void updateBadge();
    void placeBadge();
    void searchTextChanged();

    LibraryViewModel& m_library;
    FittedLabel* m_title = nullptr;
    FittedLabel* m_summary = nullptr;
    SymbolButton* m_import = nullptr;
    SymbolButton* m_tidyUp = nullptr;
    SymbolButton* m_panel = nullptr;
    QWidget* m_badge = nullptr;
    BrowseModeTabs* m_tabs = nullptr;
    QWidget* m_searchBox = nullptr;
    QLineEdit* m_field = nullptr;
    SymbolButton* m_clear = nullptr;
    CapsuleLabel* m_dropHint = nullptr;
    QWidget* m_hintSlot = nullptr;
    QSpacerItem* m_reserve = nullptr;
    int m_topTrailingReserve = 0;
};

} // namespace quillmere
