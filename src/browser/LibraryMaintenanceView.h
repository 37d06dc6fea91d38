#pragma once

// The content of the tidy-up sheet over the main window: a header with
// "Done", then either the clean-state panel or, in a scrolling area of at
// most 380, a card for each source of work with its short list:
//   - cloud files not downloaded yet: download them all;
//   - missing files (no file, or unavailable and not in the cloud): remove
//     one entry, or all unavailable entries after a confirmation;
//   - duplicate groups: keep one copy of each, after a confirmation.
// Removing takes entries out of the library only; no file is deleted.
//
// It keeps only its two confirmation flags and routes every action to the
// view model. The duplicate groups are read once each time the sheet opens,
// and again when the library changes while it is open; the rest follows the
// view model's signals on the next turn. A change updates the cards and rows
// in place, so the list keeps its scroll position; the scrolling area lays
// its content out at the width it shows it at.
//
// Thread: main thread.

#include "model/Models.h"

#include <QWidget>

#include <functional>
#include <optional>

class QMessageBox;
class QScrollArea;
class QVBoxLayout;

namespace quillmere {

class BorderedButton;
class FittedLabel;
class LibraryViewModel;
class MaintenanceSection;
class SubtlePanel;

class LibraryMaintenanceView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 470;
    static constexpr int kPadding = 20;
    static constexpr int kMaximumListHeight = 380;
    static constexpr int kMissingRowLimit = 6;
    static constexpr int kDuplicateRowLimit = 5;
    // The sheet's card is a rounded rectangle of the theme's large radius
    // with a hairline of this width; the view lies inside the hairline and
    // paints only the card's rounded inside.
    static constexpr int kCardHairline = 1;

    explicit LibraryMaintenanceView(LibraryViewModel& library, QWidget* parent = nullptr);

    // "Song - Artist (x2)", or "Song - Artist（×2）" in Chinese.
    static QString groupText(const QList<Track>& group, ResolvedLanguage language);

    // Where the duplicate groups come from: the view model's unless set.
    void setDuplicateGroupsSource(std::function<QList<QList<Track>>()> source);

    BorderedButton* doneButton() const { return m_done; }
    bool isShowingClean() const;
    // The cards shown, in order.
    QList<MaintenanceSection*> sections() const;
    // The list rows' texts shown, in order, overflow lines included.
    QStringList missingRowTexts() const;
    QStringList duplicateRowTexts() const;
    // The remove buttons of the missing rows, in order.
    QList<QWidget*> missingRemoveButtons() const;
    QScrollArea* scrollArea() const { return m_scroll; }

    bool isConfirmingRemoveMissing() const { return m_confirmingRemoveMissing; }
    bool isConfirmingRemoveDuplicates() const { return m_confirmingRemoveDuplicates; }
    // The confirmation showing now; none without one.
    QMessageBox* confirmation() const { return m_confirmation; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One row of a list: its text and, in the missing list, its remove button.
    struct ListRow {
        QWidget* row = nullptr;
        FittedLabel* text = nullptr;
        QWidget* remove = nullptr;
    };
    // A list under a card: a few rows, then the line that counts the rest.
    struct RowList {
        QWidget* list = nullptr;
        QList<ListRow> rows;
        QWidget* overflowRow = nullptr;
        FittedLabel* overflow = nullptr;
    };

    void readGroups();
    void scheduleRefresh();
    void refresh();
    void confirm(bool missing);
    void buildSections();
    RowList buildList(const QString& symbol, int rowCount, bool removable);
    static void showRows(RowList& list, const QStringList& texts, qsizetype total);
    static QStringList shownTexts(const RowList& list);
    void placeContent();

    LibraryViewModel& m_library;
    std::function<QList<QList<Track>>()> m_groupsSource;
    QList<QList<Track>> m_groups;
    bool m_confirmingRemoveMissing = false;
    bool m_confirmingRemoveDuplicates = false;
    bool m_refreshPending = false;
    QMessageBox* m_confirmation = nullptr;

    FittedLabel* m_title = nullptr;
    BorderedButton* m_done = nullptr;
    SubtlePanel* m_clean = nullptr;
    FittedLabel* m_cleanText = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    MaintenanceSection* m_cloudCard = nullptr;
    MaintenanceSection* m_missingCard = nullptr;
    MaintenanceSection* m_duplicatesCard = nullptr;
    RowList m_missingList;
    RowList m_duplicateList;
    // The path each missing row's remove button takes out; none for a track without a file.
    QList<std::optional<QString>> m_missingPaths;
};

} // namespace quillmere
