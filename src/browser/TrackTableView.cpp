/*
 * Lays out a header row over a panel holding the column headings, a no-results placeholder and the
 * track list, all fed by one TrackTableModel held by value. updateHeader recomputes the header
 * texts and button visibility on a set of view model signals. updateRows follows the model's
 * resets for the placeholder and the count. titleForm chooses between a focused album, a focused
 * artist and the plain track list, and play and showAll act on the same choice when clicked. The
 * constructor runs both updates once, so the widget is correct before any signal arrives.
 */
#include "browser/TrackTableView.h"

#include "browser/BrowserText.h"
#include "browser/TrackHeaderRow.h"
#include "browser/TrackListView.h"
#include "theme/BorderedButton.h"
#include "theme/FittedLabel.h"
#include "theme/SubtlePanel.h"
#include "theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillmere {
namespace {

constexpr int kPartSpacing = 10;
constexpr int kNoResultsPadding = 22;

} // namespace

TrackTableView::TrackTableView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_model(library)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kPartSpacing);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    m_heading = new FittedLabel({}, ThemeFonts::font(17, FontWeight::bold), AppTheme::primaryText());
    m_heading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_play
        = new BorderedButton({}, QStringLiteral("play.fill"), ThemeColor::accent(), BorderedButton::Style::prominent);
    m_showAll = new BorderedButton({}, {}, AppTheme::primaryText(), BorderedButton::Style::bordered);
    m_maintenance = new BorderedButton(
        {}, QStringLiteral("wand.and.sparkles"), AppTheme::warmAccent(), BorderedButton::Style::bordered);
    m_count = new FittedLabel({}, ThemeFonts::font(12, FontWeight::semibold), AppTheme::secondaryText());
    header->addWidget(m_heading, 0);
    header->addWidget(m_play);
    header->addWidget(m_showAll);
    header->addStretch(1);
    header->addWidget(m_maintenance);
    header->addWidget(m_count);
    column->addLayout(header);

    auto* panelContent = new QWidget;
    auto* panelColumn = new QVBoxLayout(panelContent);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(0);
    panelColumn->addWidget(new TrackHeaderRow(library));
    m_noResults = new QWidget;
    auto* noResultsLayout = new QVBoxLayout(m_noResults);
    noResultsLayout->setContentsMargins(0, kNoResultsPadding, 0, kNoResultsPadding);
    m_noResultsText = new FittedLabel({}, ThemeFonts::font(12, FontWeight::medium), AppTheme::tertiaryText());
    m_noResultsText->setAlignment(Qt::AlignCenter);
    noResultsLayout->addWidget(m_noResultsText);
    panelColumn->addWidget(m_noResults);
    // The list view shares this widget's model, so its resets also drive updateRows here.
    m_list = new TrackListView(library, m_model);
    panelColumn->addWidget(m_list);
    column->addWidget(subtlePanel(panelContent, CornerRadius::medium()));
    column->addStretch(1); // given more height than it needs, the table keeps its rows together at the top

    connect(m_play, &QAbstractButton::clicked, this, &TrackTableView::play);
    connect(m_showAll, &QAbstractButton::clicked, this, &TrackTableView::showAll);
    connect(m_maintenance, &QAbstractButton::clicked, this, [this] { m_library.setShowMaintenance(true); });

    using VM = LibraryViewModel;
    // Only signals that affect the header are listed; changes in the number of rows arrive through
    // the model's reset instead.
    for (auto signal : { &VM::albumsChanged, &VM::modeChanged, &VM::selectedAlbumIDChanged, &VM::focusedArtistChanged,
             &VM::languageSettingChanged, &VM::unavailablePathsChanged, &VM::cloudPendingPathsChanged,
             &VM::duplicateGroupCountChanged })
        connect(&library, signal, this, &TrackTableView::updateHeader);
    // The model resets once per merged refresh, so the count and the placeholder update once
    // rather than once per view model signal.
    connect(&m_model, &QAbstractItemModel::modelReset, this, &TrackTableView::updateRows);
    updateHeader();
    updateRows();
}

TrackTableView::TitleForm TrackTableView::titleForm() const
{
    // A focused album wins over a focused artist. The artist form also needs artists mode, so a
    // focused artist left over in another mode shows the plain tracks heading.
    if (m_library.focusedAlbum())
        return TitleForm::focusedAlbum;
    if (m_library.mode() == LibraryMode::artists && m_library.focusedArtist())
        return TitleForm::focusedArtist;
    return TitleForm::tracks;
}

QString TrackTableView::heading() const
{
    return m_heading->text();
}

QString TrackTableView::countText() const
{
    return m_count->text();
}

bool TrackTableView::isShowingNoResults() const
{
    return !m_noResults->isHidden();
}

void TrackTableView::updateHeader()
{
    const TitleForm form = titleForm();
    switch (form) {
    case TitleForm::focusedAlbum:
        m_heading->setText(m_library.focusedAlbum()->title());
        break;
    case TitleForm::focusedArtist:
        m_heading->setText(*m_library.focusedArtist());
        break;
    case TitleForm::tracks:
        m_heading->setText(uiText(m_library, L10nKey::tracks));
        break;
    }
    // A name stays on one line, losing its middle; "Tracks" may wrap.
    if (form == TitleForm::tracks)
        m_heading->setRules({ .maxLines = 0 });
    else
        m_heading->setRules({ .truncation = Qt::ElideMiddle });

    // Play and show-all appear only when something is focused, which is also the only case in
    // which play() and showAll() act.
    const bool focused = form != TitleForm::tracks;
    m_play->setText(uiText(m_library, form == TitleForm::focusedAlbum ? L10nKey::playAlbum : L10nKey::playAll));
    m_play->setVisible(focused);
    m_showAll->setText(uiText(m_library, L10nKey::showAllTracks));
    m_showAll->setVisible(focused);

    // The tidy-up button is hidden at zero, and its badge text is set only while the button is
    // shown.
    const int attention = m_library.maintenanceActionCount();
    m_maintenance->setVisible(attention >= 1);
    if (attention >= 1)
        m_maintenance->setText(L10n::maintenanceBadge(attention, m_library.resolvedLanguage()));

    // updateHeader and updateRows both write the count, so it shows whichever ran last: a header
    // signal or a model reset.
    m_count->setText(L10n::visibleCount(m_model.rowCount(), m_library.resolvedLanguage()));
    m_noResultsText->setText(uiText(m_library, L10nKey::noResults));
}

void TrackTableView::updateRows()
{
    // Shown only for an empty list; the list view stays in the layout either way.
    m_noResults->setVisible(m_model.rowCount() == 0);
    m_count->setText(L10n::visibleCount(m_model.rowCount(), m_library.resolvedLanguage()));
}

void TrackTableView::play()
{
    switch (titleForm()) {
    case TitleForm::focusedAlbum:
        // titleForm returned focusedAlbum only because focusedAlbum() held a value, which makes
        // this dereference sound; the artist case relies on the same check.
        m_library.playAlbum(m_library.focusedAlbum()->id());
        break;
    case TitleForm::focusedArtist:
        m_library.playArtist(*m_library.focusedArtist());
        break;
    case TitleForm::tracks:
        break;
    }
}

void TrackTableView::showAll()
{
    // Each focused form clears its own focus, the album selection or the focused artist; the plain
    // tracks form has nothing to clear.
    switch (titleForm()) {
    case TitleForm::focusedAlbum:
        m_library.setSelectedAlbumID(std::nullopt);
        break;
    case TitleForm::focusedArtist:
        m_library.setFocusedArtist(std::nullopt);
        break;
    case TitleForm::tracks:
        break;
    }
}

} // namespace quillmere
