/*
 * Builds the help page once, in the constructor: the title, one HelpSection per entry of
 * sectionEntries, the shortcut panel and the version label, stacked in a vertical layout inside a
 * scroll area. followLanguage fills every translated text; it runs at the end of construction and
 * again on each language change. Sections are matched to their entries by index, so m_sections and
 * sectionEntries must stay in the same order. Each shortcut row's keys come from the bound actions
 * of its commands, through keysOf and keyText, or else from its written-out keys.
 */
#include "app/HelpView.h"

#include "app/HelpSection.h"
#include "app/ThemeFollow.h"
#include "browser/BrowserText.h"
#include "library/LibraryViewModel.h"
#include "theme/AppTheme.h"
#include "theme/SubtlePanel.h"
#include "theme/ThemeFonts.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillmere {
namespace {

constexpr int kPadding = 22;
constexpr int kSpacing = 16;
constexpr int kShortcutsSpacing = 8;

struct SectionEntry {
    const char16_t* icon;
    ThemeColor tint;
    L10nKey title;
    L10nKey text;
};

// The sections' icons, tints and text keys, in page order. This is a function-local static, built
// on first use.
const std::vector<SectionEntry>& sectionEntries()
{
    static const std::vector<SectionEntry> entries = {
        { u"folder.badge.plus", ThemeColor::accent(), L10nKey::helpImportTitle, L10nKey::helpImportBody },
        { u"play.circle.fill", ThemeColor::accent(), L10nKey::helpPlaybackTitle, L10nKey::helpPlaybackBody },
        { u"macwindow.on.rectangle", AppTheme::gold(), L10nKey::helpModesTitle, L10nKey::helpModesBody },
        { u"icloud.and.arrow.down", ThemeColor::accent(), L10nKey::helpCloudTitle, L10nKey::helpCloudBody },
        { u"wand.and.sparkles", AppTheme::warmAccent(), L10nKey::helpMaintenanceTitle, L10nKey::helpMaintenanceBody },
    };
    return entries;
}

QLabel* makeLabel(const QFont& font, const QColor& color)
{
    auto* label = new QLabel;
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// Rows appear in this order. A row with commands shows the keys bound to them; a row with no
// commands shows its written keys instead, as for Esc.
const std::vector<HelpView::Shortcut>& HelpView::shortcuts()
{
    using C = AppCommands::Command;
    static const std::vector<Shortcut> table = {
        { { C::playPause }, {}, L10nKey::playPause },
        { { C::previousTrack, C::nextTrack }, {}, L10nKey::previousNextTrack },
        { { C::increaseVolume, C::decreaseVolume }, {}, L10nKey::volumeLabel },
        { { C::shuffle }, {}, L10nKey::shuffleLabel },
        { { C::repeat }, {}, L10nKey::repeatLabel },
        { { C::addToLibrary }, {}, L10nKey::addToLibraryCommand },
        { { C::importMusicFolder }, {}, L10nKey::importMusicFolder },
        { { C::find }, {}, L10nKey::findCommand },
        { { C::toggleNowPlayingPanel }, {}, L10nKey::toggleNowPlayingPanel },
        { { C::miniPlayer }, {}, L10nKey::miniPlayer },
        { { C::fullScreenPlayer }, {}, L10nKey::fullScreenPlayer },
        { {}, QStringLiteral("Esc"), L10nKey::backToMainWindow },
        { { C::settings }, {}, L10nKey::settingsLabel },
    };
    return table;
}

QString HelpView::keyText(const QKeySequence& keys)
{
    QString text = keys.toString(QKeySequence::NativeText);
    static const std::pair<QString, QString> arrows[] = {
        { QStringLiteral("Left"), QStringLiteral("←") },
        { QStringLiteral("Right"), QStringLiteral("→") },
        { QStringLiteral("Up"), QStringLiteral("↑") },
        { QStringLiteral("Down"), QStringLiteral("↓") },
    };
    for (const auto& [name, arrow] : arrows) {
        // Only a whole name, or a name right after a '+', is replaced, so "Ctrl+Left" becomes
        // "Ctrl+←"; the first match ends the search.
        if (text == name || text.endsWith(QLatin1Char('+') + name)) {
            text.chop(name.size());
            text.append(arrow);
            break;
        }
    }
    return text;
}

HelpView::HelpView(LibraryViewModel& library, const AppCommands* commands, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_commands(commands)
    , m_scroll(new QScrollArea)
    , m_title(makeLabel(ThemeFonts::font(20, FontWeight::bold), AppTheme::primaryText()))
    , m_shortcutsTitle(makeLabel(ThemeFonts::font(14, FontWeight::bold), AppTheme::primaryText()))
    , m_shortcutList(new HelpShortcutList)
    , m_version(makeLabel(ThemeFonts::font(10, FontWeight::semibold), AppTheme::tertiaryText()))
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);
    layout->addWidget(m_title);
    for (const SectionEntry& entry : sectionEntries()) {
        auto* section = new HelpSection(QString::fromUtf16(entry.icon), entry.tint);
        layout->addWidget(section);
        m_sections.append(section);
    }
    auto* shortcuts = new QVBoxLayout;
    shortcuts->setSpacing(kShortcutsSpacing);
    shortcuts->addWidget(m_shortcutsTitle);
    // The list sits in a panel with medium corners, with its title outside and above it, 8 px
    // apart.
    shortcuts->addWidget(subtlePanel(m_shortcutList, CornerRadius::medium()));
    layout->addLayout(shortcuts);
    // The version is set only here; followLanguage leaves it untouched.
    m_version->setText(versionText());
    layout->addWidget(m_version);

    m_scroll->setWidget(page);
    // Being resizable, the page takes the viewport's width, so the sections wrap to it.
    m_scroll->setWidgetResizable(true);
    page->setAutoFillBackground(false); // the window background shows through

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page is always taller than the window; a bar that is always there
    // keeps the page's width, and so the wrapped sections' heights, fixed.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    connect(&library, &LibraryViewModel::languageSettingChanged, this, &HelpView::followLanguage);
    repaintOnThemeChange(library, this);
    repaintOnThemeChange(library, page);
    // Runs once now so that every text is filled before the view is first shown.
    followLanguage();
}

QString HelpView::title() const
{
    return m_title->text();
}

QString HelpView::shortcutsTitle() const
{
    return m_shortcutsTitle->text();
}

QString HelpView::versionText() const
{
    return QStringLiteral("v1.0.0 (22)");
}

QString HelpView::keysOf(const Shortcut& shortcut) const
{
    if (shortcut.commands.empty())
        return shortcut.writtenKeys;
    QStringList keys;
    for (AppCommands::Command command : shortcut.commands) {
        // With no commands object, every command row gets empty keys. A command with no bound
        // shortcut is skipped, and only its first binding is shown.
        const QList<QKeySequence> bound = m_commands ? m_commands->action(command)->shortcuts() : QList<QKeySequence>();
        if (!bound.isEmpty())
            keys.append(keyText(bound.first()));
    }
    // The keys of two commands are joined as "first  /  second"; a single command's keys stand
    // alone.
    return keys.join(QStringLiteral("  /  "));
}

void HelpView::followLanguage()
{
    m_title->setText(uiText(m_library, L10nKey::helpTitle));
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        // The index lines up because the constructor made one section per entry, in the same
        // order.
        const SectionEntry& entry = sectionEntries()[size_t(i)];
        m_sections[i]->setTexts(uiText(m_library, entry.title), uiText(m_library, entry.text));
    }
    m_shortcutsTitle->setText(uiText(m_library, L10nKey::helpShortcutsTitle));
    QList<HelpShortcutList::Row> rows;
    for (const Shortcut& shortcut : shortcuts())
        rows.append({ keysOf(shortcut), uiText(m_library, shortcut.label) });
    m_shortcutList->setRows(rows);
}

void HelpView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The window background is painted here, beneath the scroll area, whose page and viewport
    // leave their backgrounds unfilled.
    painter.fillRect(rect(), AppTheme::windowBackground());
}

} // namespace quillmere
