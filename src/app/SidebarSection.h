#pragma once

// The Browse block of the sidebar: an upper-case heading over one row per
// library section (symbol, title in the language in force, count badge from
// the view model). A click on a row hands its item to the view model's
// selectSidebarItem(), also when the row is highlighted already. A row is
// highlighted while it is the selected sidebar item and no playlist is
// selected.
//
// Thread: main thread.

#include "model/SettingEnums.h"

#include <QList>
#include <QWidget>

namespace quillmere {

class FittedLabel;
class LibraryViewModel;
class SidebarRow;

class SidebarSection : public QWidget {
    Q_OBJECT

public:
    SidebarSection(
        LibraryViewModel& library, const QString& title, const QList<SidebarItem>& items, QWidget* parent = nullptr);

    // The symbol of an item's row.
    static QString symbol(SidebarItem item);

    QString title() const;
    void setTitle(const QString& title);
    const QList<SidebarItem>& items() const { return m_items; }
    SidebarRow* row(SidebarItem item) const;

private:
    void followSelection();
    void followCounts();
    void followLanguage();

    LibraryViewModel& m_library;
    FittedLabel* m_heading;
    QList<SidebarItem> m_items;
    QList<SidebarRow*> m_rows;
};

} // namespace quillmere
