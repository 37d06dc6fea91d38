#pragma once

// The track table of the library browser: a header that says what is listed
// (the focused album or artist with their play and show-all buttons, else
// "Tracks"), points to the tidy-up sheet while anything needs attention and
// counts the visible tracks; under it a panel with the column headings and
// the rows (TrackListView), or a no-results line when nothing is visible.
//
// It keeps no state: what it shows follows the view model's signals.
//
// Thread: main thread.

#include "browser/TrackTableModel.h"

#include <QWidget>

namespace quillmere {

class BorderedButton;
class FittedLabel;
class TrackListView;

class TrackTableView : public QWidget {
    Q_OBJECT

public:
    enum class TitleForm { focusedAlbum, focusedArtist, tracks };

    explicit TrackTableView(LibraryViewModel& library, QWidget* parent = nullptr);

    TrackTableModel& model() { return m_model; }
    TrackListView* listView() const { return m_list; }

    TitleForm titleForm() const;
    QString heading() const;
    BorderedButton* playButton() const { return m_play; }
    BorderedButton* showAllButton() const { return m_showAll; }
    BorderedButton* maintenanceButton() const { return m_maintenance; }
    QString countText() const;
    bool isShowingNoResults() const;

private:
    void updateHeader();
    void updateRows();
    void play();
    void showAll();

    LibraryViewModel& m_library;
    TrackTableModel m_model;
    FittedLabel* m_heading = nullptr;
    BorderedButton* m_play = nullptr;
    BorderedButton* m_showAll = nullptr;
    BorderedButton* m_maintenance = nullptr;
    FittedLabel* m_count = nullptr;
    QWidget* m_noResults = nullptr;
    FittedLabel* m_noResultsText = nullptr;
    TrackListView* m_list = nullptr;
};

} // namespace quillmere
