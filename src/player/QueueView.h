#pragma once

// The play queue ("Up Next") in the now-playing panel: a header with the
// playing position ("3 / 12", in the accent) or the number of entries (in
// the tertiary colour) and, while the queue has entries, where it was played
// from; under it a panel with the rows (QueueListView), or the drop hint
// while the queue is empty.
//
// It keeps no state of its own besides the list's drag record; what it shows
// follows the view model's signals, never the position tick.
//
// Thread: main thread.

#include <QWidget>

namespace quillmere {

class FittedLabel;
class LibraryViewModel;
class QueueListView;

class QueueView : public QWidget {
    Q_OBJECT

public:
    explicit QueueView(LibraryViewModel& library, QWidget* parent = nullptr);

    FittedLabel* titleLabel() const { return m_title; }
    FittedLabel* positionLabel() const { return m_position; }
    FittedLabel* sourceLabel() const { return m_source; }
    QueueListView* listView() const { return m_list; }

private:
    void updateHeader();

    LibraryViewModel& m_library;
    FittedLabel* m_title = nullptr;
    FittedLabel* m_position = nullptr;
    FittedLabel* m_source = nullptr;
    QueueListView* m_list = nullptr;
};

} // namespace quillmere
