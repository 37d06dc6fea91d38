/*
 * Builds a heading and one browse-style row per item, in the order given. m_items and m_rows stay
 * index-aligned: row i belongs to item i. Three follow methods keep the rows in step with the view
 * model: the highlight, the count badges and the titles. Each is connected to the view model's
 * signals and also run once at the end of the constructor, so the rows start out current. A click
 * only informs the view model; the highlight moves when the view model signals back.
 */
#include "app/SidebarSection.h"

#include "app/SidebarRow.h"
#include "app/ThemeFollow.h"
#include "browser/BrowserText.h"
#include "library/LibraryViewModel.h"
#include "theme/FittedLabel.h"
#include "theme/ThemeFonts.h"

#include <QVBoxLayout>

namespace quillmere {
namespace {

constexpr int kSpacing = 7;
constexpr int kRowSpacing = 2;
constexpr int kHeadingPaddingX = 8;

} // namespace

SidebarSection::SidebarSection(
    LibraryViewModel& library, const QString& title, const QList<SidebarItem>& items, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_heading(new FittedLabel(title, ThemeFonts::font(10, FontWeight::bold), AppTheme::tertiaryText()))
    , m_items(items)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(kHeadingPaddingX, 0, kHeadingPaddingX, 0);
    heading->addWidget(m_heading);
    layout->addLayout(heading);

    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kRowSpacing);
    for (SidebarItem item : items) {
        auto* row = new SidebarRow(symbol(item), SidebarRow::browseStyle());
        // The object name is the item's raw value, so a row can be looked up by its item.
        row->setObjectName(rawValue(item));
        // The item is captured by value, so each row reports its own item. The click is forwarded
        // even when that row is already selected.
        connect(row, &SidebarRow::clicked, this, [this, item] { m_library.selectSidebarItem(item); });
        rows->addWidget(row);
        m_rows.append(row);
    }
    layout->addLayout(rows);

    connect(&library, &LibraryViewModel::selectedSidebarChanged, this, &SidebarSection::followSelection);
    connect(&library, &LibraryViewModel::selectedPlaylistIDChanged, this, &SidebarSection::followSelection);
    // Any of these can change a badge or whether badges are shown, so all of them rerun the count
    // pass.
    for (auto signal : { &LibraryViewModel::tracksChanged, &LibraryViewModel::albumsChanged,
             &LibraryViewModel::lovedPathsChanged, &LibraryViewModel::isRestoringLibraryChanged })
        connect(&library, signal, this, &SidebarSection::followCounts);
    connect(&library, &LibraryViewModel::languageSettingChanged, this, &SidebarSection::followLanguage);
    for (SidebarRow* row : m_rows)
        repaintOnThemeChange(library, row);
    // These must run after every row exists, since they index m_rows through m_items.
    followSelection();
    followCounts();
    followLanguage();
}

QString SidebarSection::symbol(SidebarItem item)
{
    switch (item) {
    case SidebarItem::library:
        return QStringLiteral("music.note.house");
    case SidebarItem::albums:
        return QStringLiteral("square.grid.2x2");
    case SidebarItem::artists:
        return QStringLiteral("person.2");
    case SidebarItem::tracks:
        return QStringLiteral("music.note.list");
    case SidebarItem::loved:
        return QStringLiteral("heart");
    }
    // Reached only for a value that the switch does not list; the row then gets an empty symbol.
    return {};
}

QString SidebarSection::title() const
{
    return m_heading->text();
}

void SidebarSection::setTitle(const QString& title)
{
    m_heading->setText(title);
}

SidebarRow* SidebarSection::row(SidebarItem item) const
{
    const qsizetype index = m_items.indexOf(item);
    // Returns null for an item this section was not built with; otherwise the row at the same
    // index.
    return index < 0 ? nullptr : m_rows[index];
}

void SidebarSection::followSelection()
{
    // A selected playlist takes the highlight; the sidebar item keeps its value for when it is cleared.
    const bool playlistSelected = m_library.selectedPlaylistID().has_value();
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_rows[i]->setSelected(!playlistSelected && m_library.selectedSidebar() == m_items[i]);
}

void SidebarSection::followCounts()
{
    // No counts while the stored library is still being restored: they would read zero.
    const bool restoring = m_library.isRestoringLibrary();
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_rows[i]->setCount(restoring ? std::nullopt : m_library.sidebarBadge(m_items[i]));
}

void SidebarSection::followLanguage()
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_rows[i]->setTitle(uiText(m_library, labelKey(m_items[i])));
}

} // namespace quillmere
