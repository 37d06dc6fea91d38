/*
 * Builds the browser's centre column: a toolbar above a ScrollColumn whose content stacks the
 * parts in a fixed order, with a stretch below them. Three slots re-read the view model.
 * updateTitle runs on playlist, sidebar or language changes. updateParts runs on changes to the
 * tracks, the mode or the restore state. updateStatus runs on changes to the import message or its
 * error flag. Each runs once at the end of construction so the first frame already matches the
 * model.
 */
#include "browser/LibraryContentView.h"

#include "browser/AlbumGridView.h"
#include "browser/ArtistGridView.h"
#include "browser/BrowserText.h"
#include "browser/EmptyLibraryView.h"
#include "browser/HeroPlaybackView.h"
#include "browser/ImportStatusView.h"
#include "browser/LibraryToolbar.h"
#include "browser/TrackTableView.h"
#include "theme/ScrollColumn.h"

#include <QVBoxLayout>

namespace quillmere {

LibraryContentView::LibraryContentView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_toolbar = new LibraryToolbar(library);
    outer->addWidget(m_toolbar);

    m_scroll = new ScrollColumn;
    outer->addWidget(m_scroll, 1);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kColumnPadding, kColumnPadding, kColumnPadding, kColumnPadding);
    column->setSpacing(kColumnSpacing);
    m_empty = new EmptyLibraryView(library);
    m_hero = new HeroPlaybackView(library);
    // The banner starts empty and not an error; updateStatus gives it the model's status right
    // after.
    m_status = new ImportStatusView({}, false);
    m_albumGrid = new AlbumGridView(library);
    m_artistGrid = new ArtistGridView(library);
    m_table = new TrackTableView(library);
    for (QWidget* part :
        std::initializer_list<QWidget*> { m_empty, m_hero, m_status, m_albumGrid, m_artistGrid, m_table })
        column->addWidget(part);
    // The stretch takes the spare height, so short content stays packed at the top of the
    // viewport.
    column->addStretch(1);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget() turned it on: the window's background shows through

    using VM = LibraryViewModel;
    for (auto signal : { &VM::selectedPlaylistIDChanged, &VM::playlistsChanged, &VM::selectedSidebarChanged,
             &VM::languageSettingChanged })
        connect(&library, signal, this, &LibraryContentView::updateTitle);
    for (auto signal : { &VM::tracksChanged, &VM::modeChanged, &VM::isRestoringLibraryChanged })
        connect(&library, signal, this, &LibraryContentView::updateParts);
    for (auto signal : { &VM::lastImportMessageChanged, &VM::statusIsErrorChanged })
        connect(&library, signal, this, &LibraryContentView::updateStatus);
    updateTitle();
    updateParts();
    updateStatus();
}

QString LibraryContentView::title() const
{
    // A selected playlist takes priority and shows its own name as stored; otherwise the sidebar
    // item's label is looked up in the current language.
    if (const std::optional<Playlist> playlist = m_library.selectedPlaylist())
        return playlist->name;
    return uiText(m_library, labelKey(m_library.selectedSidebar()));
}

void LibraryContentView::updateTitle()
{
    m_toolbar->setTitle(title());
}

// The emptiness test is on the library, never on the play queue. While the
// stored library is being restored the column stays blank: the library is not
// empty, only not there yet.
void LibraryContentView::updateParts()
{
    const bool restoring = m_library.isRestoringLibrary();
    const bool empty = m_library.tracks().isEmpty();
    const bool shown = !restoring && !empty;
    const LibraryMode mode = m_library.mode();
    // Three cases. While restoring, every part here hides, the empty card included. With no
    // tracks, only the empty card shows. Otherwise the hero card and the table show, plus the grid
    // that matches the mode.
    m_empty->setVisible(!restoring && empty);
    m_hero->setVisible(shown);
    m_albumGrid->setVisible(shown && mode == LibraryMode::albums);
    m_artistGrid->setVisible(shown && mode == LibraryMode::artists);
    m_table->setVisible(shown);
}

void LibraryContentView::updateStatus()
{
    const QString& message = m_library.lastImportMessage();
    m_status->setStatus(message, m_library.statusIsError());
    // The banner's text and flag are updated even when the message is empty; it only shows while
    // the message is non-empty.
    m_status->setVisible(!message.isEmpty());
}

} // namespace quillmere
