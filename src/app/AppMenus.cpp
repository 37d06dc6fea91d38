/*
 * Builds the five top-level menus once from the commands' actions and also adds them as submenus
 * of one combined menu, so the same QMenu objects serve both the menu bar (through fill) and the
 * menu button. They are owned through unique_ptr because each QMenu is constructed without a Qt
 * parent.
 */
#include "app/AppMenus.h"

#include "app/AppCommands.h"
#include "model/Localization.h"

#include <QMenu>
#include <QMenuBar>

namespace quillmere {

AppMenus::AppMenus(AppCommands& commands, QObject* parent)
    : QObject(parent)
    , m_file(std::make_unique<QMenu>(QStringLiteral("File")))
    , m_edit(std::make_unique<QMenu>(QStringLiteral("Edit")))
    , m_view(std::make_unique<QMenu>(QStringLiteral("View")))
    , m_playback(std::make_unique<QMenu>(L10n::text(L10nKey::playbackMenu, ResolvedLanguage::english)))
    , m_help(std::make_unique<QMenu>(QStringLiteral("Help")))
    , m_combined(std::make_unique<QMenu>())
{
    using C = AppCommands::Command;
    // The items appear in the order of each list, and the separators added between calls divide
    // them into groups.
    const auto add = [&commands](QMenu& menu, std::initializer_list<C> items) {
        for (const C item : items)
            menu.addAction(commands.action(item));
    };

    add(*m_file, { C::addToLibrary, C::importMusicFolder });
    m_file->addSeparator();
    add(*m_file, { C::settings });
    m_file->addSeparator();
    add(*m_file, { C::closeWindow, C::quit });

    add(*m_edit, { C::find });
    add(*m_view, { C::toggleNowPlayingPanel });

    add(*m_playback, { C::playPause, C::nextTrack, C::previousTrack });
    m_playback->addSeparator();
    add(*m_playback, { C::shuffle, C::repeat });
    m_playback->addSeparator();
    add(*m_playback, { C::increaseVolume, C::decreaseVolume });
    m_playback->addSeparator();
    add(*m_playback, { C::miniPlayer, C::fullScreenPlayer });

    add(*m_help, { C::help });

    // The order returned by menus() (File, Edit, View, Playback, Help) sets the order of the
    // entries both here and in fill.
    for (QMenu* menu : menus())
        m_combined->addMenu(menu);
}

AppMenus::~AppMenus() = default;

QList<QMenu*> AppMenus::menus() const
{
    return { m_file.get(), m_edit.get(), m_view.get(), m_playback.get(), m_help.get() };
}

void AppMenus::fill(QMenuBar* bar) const
{
    for (QMenu* menu : menus())
        bar->addMenu(menu);
}

} // namespace quillmere
