#pragma once

// The content of the help window (480 x 560): a page that scrolls vertically
// with the title, five illustrated sections on the main features, the
// keyboard shortcuts in a panel, and the fixed version label. Every text but
// the keys and the version follows the language in force, at once when it
// changes. The keys are the ones the application's commands are bound to
// here (their first shortcut each), so the table never disagrees with the
// menus; Esc, which leaves the full-screen player, is written out.
//
// It changes nothing in the view model. Esc closes the window (the window
// does that).
//
// Thread: main thread.

#include "app/AppCommands.h"
#include "app/HelpShortcutList.h"
#include "model/Localization.h"

#include <QList>
#include <QWidget>

#include <vector>

class QKeySequence;
class QLabel;
class QScrollArea;

namespace quillmere {

class HelpSection;
class LibraryViewModel;

class HelpView : public QWidget {
    Q_OBJECT

public:
    // `commands` gives the keys; without it the key column stays empty.
    HelpView(LibraryViewModel& library, const AppCommands* commands, QWidget* parent = nullptr);

    static constexpr QSize kSize { 480, 560 };

    // One row of the shortcut table: the commands whose keys it shows (joined
    // by a slash), or a key written out, and what it does.
    struct Shortcut {
        std::vector<AppCommands::Command> commands;
        QString writtenKeys;
        L10nKey label;
    };
    static const std::vector<Shortcut>& shortcuts();
    // How a key is written in the table: the desktop's names, arrows as arrows ("Ctrl+←").
    static QString keyText(const QKeySequence& keys);

    QString title() const;
    QString shortcutsTitle() const;
    QString versionText() const;
    const QList<HelpSection*>& sections() const { return m_sections; }
    HelpShortcutList* shortcutList() const { return m_shortcutList; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followLanguage();
    QString keysOf(const Shortcut& shortcut) const;

    LibraryViewModel& m_library;
    const AppCommands* m_commands;
    QScrollArea* m_scroll;
    QLabel* m_title;
    QList<HelpSection*> m_sections;
    QLabel* m_shortcutsTitle;
    HelpShortcutList* m_shortcutList;
    QLabel* m_version;
};

} // namespace quillmere
