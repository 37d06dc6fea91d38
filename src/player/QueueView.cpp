/*
 * Stacks the queue's header (title, position or count, source) over the painted rows in a rounded
 * panel. updateHeader rebuilds all three header texts from the view model. It runs once at
 * construction and again whenever the queue, its source label or the language changes, so the
 * header keeps no copy of the queue's state.
 */
#include "player/QueueView.h"

#include "library/LibraryViewModel.h"
#include "player/PlayerText.h"
#include "player/QueueListView.h"
#include "theme/FittedLabel.h"
#include "theme/SubtlePanel.h"
#include "theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillmere {

namespace {

constexpr int kSpacing = 10;
constexpr int kHeaderSpacing = 3;
constexpr int kTitleSpacing = 6;

} // namespace

QueueView::QueueView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);

    auto* header = new QVBoxLayout;
    header->setSpacing(kHeaderSpacing);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(kTitleSpacing);
    // The labels start empty; updateHeader fills them at the end of the constructor.
    m_title = new FittedLabel({}, ThemeFonts::font(14, FontWeight::bold), AppTheme::primaryText());
    m_position = new FittedLabel({}, ThemeFonts::font(11, FontWeight::bold), AppTheme::tertiaryText());
    // Tabular digits keep "3 / 12" the same width as the digits change.
    m_position->setRules({ .tabularDigits = true });
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_position);
    titleRow->addStretch(1);
    header->addLayout(titleRow);
    m_source = new FittedLabel({}, ThemeFonts::font(11, FontWeight::medium), AppTheme::tertiaryText());
    m_source->setRules({ .truncation = Qt::ElideMiddle });
    // An ignored horizontal size means a long source name never widens the column; it is elided in
    // the middle instead.
    m_source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    header->addWidget(m_source);
    column->addLayout(header);

    m_list = new QueueListView(library);
    column->addWidget(subtlePanel(m_list, CornerRadius::medium()));
    column->addStretch(1); // given more height, the panel keeps to its rows

    using VM = LibraryViewModel;
    for (auto signal : { &VM::playlistChanged, &VM::queueSourceLabelChanged, &VM::languageSettingChanged })
        connect(&library, signal, this, &QueueView::updateHeader);
    updateHeader();
}

void QueueView::updateHeader()
{
    m_title->setText(playerText(m_library, L10nKey::playlist));
    const std::optional<QString> position = m_library.queuePositionText();
    // The position ("3 / 12") while an entry is current, otherwise the entry count. The colour
    // follows the same choice.
    m_position->setText(position.value_or(m_library.playlistCount()));
    m_position->setColor(position ? ThemeColor::accent() : ThemeColor(AppTheme::tertiaryText()));
    const std::optional<QString> source = m_library.queueSourceText();
    // Hidden when there is no source, so the header takes up only the title row.
    m_source->setVisible(source.has_value());
    m_source->setText(source.value_or(QString()));
}

} // namespace quillmere
