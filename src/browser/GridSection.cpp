/*
 * Lays out the column shared by the sections: the header label, a hidden no-results panel and,
 * once the subclass calls setGrid, the grid with a stretch below it. retranslate reaches the grid
 * through m_grid, so setGrid has to run before the first language change. Reload requests made
 * through scheduleReload within one turn merge into a single queued call.
 */
#include "browser/GridSection.h"

#include "browser/BrowserText.h"
#include "browser/TileGridView.h"
#include "theme/FittedLabel.h"
#include "theme/SubtlePanel.h"
#include "theme/ThemeFonts.h"

#include <QVBoxLayout>

namespace quillmere {
namespace {

constexpr int kNoResultsPadding = 24;

} // namespace

GridSection::GridSection(LibraryViewModel& library, L10nKey header, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_headerKey(header)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    m_header = new FittedLabel({}, ThemeFonts::font(17, FontWeight::bold), AppTheme::primaryText());
    column->addWidget(m_header);

    m_noResults = new SubtlePanel(CornerRadius::medium());
    auto* panelColumn = new QVBoxLayout(m_noResults);
    panelColumn->setContentsMargins(0, kNoResultsPadding, 0, kNoResultsPadding);
    m_noResultsText = new FittedLabel({}, ThemeFonts::font(12, FontWeight::medium), AppTheme::tertiaryText());
    m_noResultsText->setAlignment(Qt::AlignCenter);
    panelColumn->addWidget(m_noResultsText);
    m_noResults->hide();
    column->addWidget(m_noResults);

    connect(&library, &LibraryViewModel::languageSettingChanged, this, &GridSection::retranslate);
}

void GridSection::setGrid(TileGridView* grid)
{
    m_grid = grid;
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addWidget(grid);
    // The stretch takes up any extra height, so the header, the panel and the grid stay packed at
    // the top.
    column->addStretch(1);
    retranslate();
    // retranslate sets the first texts, and reload reads the first list, both only once the grid
    // exists.
    reload();
}

QString GridSection::headerText() const
{
    return m_header->text();
}

bool GridSection::isShowingNoResults() const
{
    return !m_noResults->isHidden();
}

QString GridSection::noResultsText() const
{
    return m_noResultsText->text();
}

void GridSection::scheduleReload()
{
    // std::exchange sets the flag and returns its old value, so three change signals in one turn
    // queue a single reload.
    if (std::exchange(m_reloadPending, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared before reload runs, so a change raised during the reload
            // schedules another one.
            m_reloadPending = false;
            reload();
        },
        Qt::QueuedConnection);
}

void GridSection::retranslate()
{
    m_header->setText(uiText(m_library, m_headerKey));
    m_noResultsText->setText(uiText(m_library, L10nKey::noResults));
    // Only a repaint is requested for the grid, which picks up any language-dependent text its
    // tiles draw.
    m_grid->update();
}

void GridSection::setEmpty(bool empty)
{
    m_noResults->setVisible(empty);
}

} // namespace quillmere
