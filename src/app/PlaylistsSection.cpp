/*
 * Keeps the sidebar's playlist rows in step with the view model and runs the create and rename
 * alerts. Each playlistsChanged rebuilds every row from scratch. m_rows and m_rowIDs are filled
 * together, so they match index for index, and the highlight follows the selected playlist ID.
 * Only one alert is open at a time: opening one rejects the one before it. Both alerts write into
 * m_nameField through nameEdited. Accepting hands that text to createPlaylist or renamePlaylist,
 * and finished clears the prompt's state however the alert closes.
 */
#include "app/PlaylistsSection.h"

#include "app/PlaylistNameAlert.h"
#include "app/SidebarRow.h"
#include "app/ThemeFollow.h"
#include "browser/BrowserText.h"
#include "library/LibraryViewModel.h"
#include "theme/FittedLabel.h"
#include "theme/Glyphs.h"
#include "theme/SymbolButton.h"
#include "theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

namespace quillmere {
namespace {

constexpr int kSpacing = 7;
constexpr int kRowSpacing = 2;
constexpr int kHeaderPaddingX = 8;
constexpr int kMenuIconSize = 13;

} // namespace

PlaylistsSection::PlaylistsSection(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_heading(new FittedLabel(QString(), ThemeFonts::font(10, FontWeight::bold), AppTheme::tertiaryText()))
    , m_plus(new SymbolButton(QStringLiteral("plus"), 10, AppTheme::secondaryText()))
    , m_rowsLayout(new QVBoxLayout)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kHeaderPaddingX, 0, kHeaderPaddingX, 0);
    header->addWidget(m_heading, 1);
    m_plus->setFocusPolicy(Qt::NoFocus);
    header->addWidget(m_plus, 0, Qt::AlignVCenter);
    layout->addLayout(header);
    connect(m_plus, &SymbolButton::clicked, this, &PlaylistsSection::showCreatePrompt);

    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(kRowSpacing);
    layout->addLayout(m_rowsLayout);

    connect(&library, &LibraryViewModel::playlistsChanged, this, &PlaylistsSection::rebuildRows);
    connect(&library, &LibraryViewModel::selectedPlaylistIDChanged, this, &PlaylistsSection::followSelection);
    connect(&library, &LibraryViewModel::languageSettingChanged, this, &PlaylistsSection::followLanguage);
    rebuildRows();
    followLanguage();
}

QString PlaylistsSection::title() const
{
    return m_heading->text();
}

SidebarRow* PlaylistsSection::row(const QUuid& playlistID) const
{
    const qsizetype index = m_rowIDs.indexOf(playlistID);
    // The two lists share their indices, so an ID's index also finds its row; an ID with no row
    // gives null.
    return index < 0 ? nullptr : m_rows[index];
}

void PlaylistsSection::rebuildRows()
{
    // A row may be the one whose menu is acting now: it goes once that is done.
    for (SidebarRow* row : std::as_const(m_rows)) {
        // The old rows leave the layout and the screen right away, so the new rows alone are seen
        // even before deletion.
        m_rowsLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    m_rowIDs.clear();
    for (const Playlist& playlist : m_library.playlists()) {
        auto* row = new SidebarRow(QStringLiteral("music.note.list"), SidebarRow::playlistStyle());
        row->setTitle(playlist.name);
        row->setCount(QString::number(playlist.trackPaths.size()));
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        const QUuid id = playlist.id;
        // The handler holds the playlist's ID, not a row index, so a click selects by ID.
        connect(row, &SidebarRow::clicked, this, [this, id] { selectPlaylist(id); });
        // The menu is built from the copy of the playlist taken at this rebuild.
        connect(row, &SidebarRow::customContextMenuRequested, this, [this, row, playlist](const QPoint& at) {
            QMenu* menu = makeRowMenu(playlist, this);
            // Each right click makes a fresh menu, which is deleted once it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(row->mapToGlobal(at));
        });
        repaintOnThemeChange(m_library, row);
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
        m_rowIDs.append(id);
    }
    // Fresh rows start unselected, so the highlight has to be applied again after every rebuild.
    followSelection();
}

void PlaylistsSection::followSelection()
{
    // With no selected playlist, the empty optional equals no ID, so no row is highlighted.
    const std::optional<QUuid>& selected = m_library.selectedPlaylistID();
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setSelected(selected == m_rowIDs[i]);
}

void PlaylistsSection::followLanguage()
{
    // The text is upper-cased after it is looked up, so the heading shows capitals in every
    // language.
    m_heading->setText(uiText(m_library, L10nKey::playlistsSection).toUpper());
    m_plus->setToolTip(uiText(m_library, L10nKey::newPlaylist));
}

void PlaylistsSection::selectPlaylist(const QUuid& id)
{
    // The sidebar item keeps its value: it is highlighted again once the playlist selection goes.
    m_library.setSelectedPlaylistID(id);
    // The loved filter is switched off, so it does not narrow the playlist's tracks.
    m_library.setShowLovedOnly(false);
    m_library.setMode(LibraryMode::songs);
}

QMenu* PlaylistsSection::makeRowMenu(const Playlist& playlist, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const auto icon = [](QStringView symbol) { return Glyphs::icon(symbol, kMenuIconSize, AppTheme::secondaryText()); };
    const QUuid id = playlist.id;
    // Play All and Delete need only the ID. Rename captures the whole playlist, since its alert
    // needs the name as well.
    connect(menu->addAction(icon(u"play.fill"), menuItemText(uiText(m_library, L10nKey::playAll))), &QAction::triggered,
        this, [this, id] { m_library.playPlaylist(id); });
    connect(menu->addAction(icon(u"pencil"), menuItemText(uiText(m_library, L10nKey::renameCommand))),
        &QAction::triggered, this, [this, playlist] { showRenamePrompt(playlist); });
    menu->addSeparator();
    connect(menu->addAction(icon(u"trash"), menuItemText(uiText(m_library, L10nKey::deleteCommand))),
        &QAction::triggered, this, [this, id] { m_library.deletePlaylist(id); });
    return menu;
}

PlaylistNameAlert* PlaylistsSection::alert() const
{
    return m_alert;
}

// Rejecting emits finished, which clears that alert's prompt state; with WA_DeleteOnClose set, the
// dialog is then deleted and m_alert becomes null.
void PlaylistsSection::closeAlert()
{
    if (m_alert)
        m_alert->reject();
}

PlaylistNameAlert* PlaylistsSection::presentAlert(L10nKey title)
{
    // The alert opens with m_nameField, so callers must set the field first. It hangs on the
    // top-level window, so it centres over and blocks the whole window.
    auto* alert = new PlaylistNameAlert(uiText(m_library, title), uiText(m_library, L10nKey::playlistNamePlaceholder),
        m_nameField, uiText(m_library, L10nKey::done), uiText(m_library, L10nKey::cancel), window());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Each edit is copied at once, so m_nameField already holds the final text when Done is
    // pressed.
    connect(alert, &PlaylistNameAlert::nameEdited, this, [this](const QString& name) { m_nameField = name; });
    m_alert = alert;
    return alert;
}

void PlaylistsSection::showCreatePrompt()
{
    // The old alert is closed before the new state is set. Otherwise its finished handler would
    // run later and clear the flag or the rename target just set for this alert.
    closeAlert();
    m_nameField.clear();
    m_showingCreatePrompt = true;
    PlaylistNameAlert* alert = presentAlert(L10nKey::newPlaylist);
    connect(alert, &QDialog::accepted, this, &PlaylistsSection::createDone);
    connect(alert, &QDialog::finished, this, [this] { m_showingCreatePrompt = false; });
    alert->present();
}

void PlaylistsSection::showRenamePrompt(const Playlist& playlist)
{
    closeAlert();
    // The playlist is copied when the alert opens, so renameDone() renames that ID whatever the
    // rows do meanwhile.
    m_nameField = playlist.name;
    m_renamingPlaylist = playlist;
    PlaylistNameAlert* alert = presentAlert(L10nKey::renameCommand);
    connect(alert, &QDialog::accepted, this, &PlaylistsSection::renameDone);
    // Closed any way at all, the alert renames nothing more.
    connect(alert, &QDialog::finished, this, [this] { m_renamingPlaylist.reset(); });
    alert->present();
}

void PlaylistsSection::createDone()
{
    const std::optional<QUuid> id = m_library.createPlaylist(m_nameField);
    // Without an ID nothing was created, and the selection and mode stay as they are.
    if (!id)
        return;
    // Only the playlist and the song list: the loved filter and the sidebar item stay as they are.
    m_library.setSelectedPlaylistID(*id);
    m_library.setMode(LibraryMode::songs);
}

void PlaylistsSection::renameDone()
{
    // This rename applies to the playlist whose menu opened the alert, and only while its alert is
    // the one being accepted.
    if (m_renamingPlaylist)
        m_library.renamePlaylist(m_renamingPlaylist->id, m_nameField);
}

} // namespace quillmere
