#pragma once

// The column headings of the track table (Title, Album, Quality, Time) on a
// raised band. The headings are not clickable: the table has no sorting.
//
// Thread: main thread.

#include <QWidget>

namespace quillmere {

class LibraryViewModel;

class TrackHeaderRow : public QWidget {
    Q_OBJECT

public:
    explicit TrackHeaderRow(LibraryViewModel& library, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LibraryViewModel& m_library;
};

} // namespace quillmere
