#include "browser/LibraryMaintenanceView.h"

#include "browser/BrowserText.h"
#include "browser/MaintenanceSection.h"
#include "theme/FittedLabel.h"
#include "theme/Glyphs.h"
#include "theme/SubtlePanel.h"
#include "theme/SymbolButton.h"
#include "theme/SymbolView.h"
#include "theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quillmere {
namespace {

constexpr int kSpacing = 16;
constexpr int kSectionSpacing = 14;
constexpr int kCleanPadding = 36;
constexpr int kRowSpacing = 5;
constexpr int kListPadding = 4;
constexpr int kRowItemSpacing = 8;
constexpr int kOverflowIndent = 18;

FittedLabel* rowText(const QString& text)
{
    auto* label = new FittedLabel(text, ThemeFonts::font(11, FontWeight::medium), AppTheme::secondaryText());
    label->setRules({ .truncation = Qt::ElideMiddle });
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QWidget* listRow(const QString& symbol, FittedLabel* text, QWidget* trailing)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowItemSpacing);
    layout->addWidget(new SymbolView(symbol, 10, AppTheme::tertiaryText()));
    layout->addWidget(text, 1);
    if (trailing)
        layout->addWidget(trailing);
    return row;
}

// "… +3": the rows the list leaves out.
FittedLabel* overflowLine(qsizetype hidden)
{
    auto* label = new FittedLabel(QStringLiteral("… +") + QString::number(hidden),
        ThemeFonts::font(11, FontWeight::semibold), AppTheme::tertiaryText());
    return label;
}

void addOverflow(QVBoxLayout* list, FittedLabel* overflow)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(kOverflowIndent, 0, 0, 0);
    row->addWidget(overflow);
    list->addLayout(row);
}

QVBoxLayout* listLayout(QVBoxLayout* column)
{
    auto* list = new QVBoxLayout;
    list->setContentsMargins(kListPadding, 0, kListPadding, 0);
    list->setSpacing(kRowSpacing);
    column->addLayout(list);
    return list;
}

} // namespace

LibraryMaintenanceView::LibraryMaintenanceView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_groupsSource([&library] { return library.duplicateTrackGroups(); })
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::windowBackground());
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    auto* header = new QHBoxLayout;
    m_title = new FittedLabel({}, ThemeFonts::font(18, FontWeight::bold), AppTheme::primaryText());
    header->addWidget(m_title, 1);
    m_done = new QPushButton;
    m_done->setAutoDefault(false);
    header->addWidget(m_done);
    column->addLayout(header);
    connect(m_done, &QPushButton::clicked, this, [this] { m_library.setShowMaintenance(false); });

    m_clean = new SubtlePanel(CornerRadius::medium());
    auto* clean = new QHBoxLayout(m_clean);
    clean->setContentsMargins(0, kCleanPadding, 0, kCleanPadding);
    clean->setSpacing(10);
    clean->addStretch(1);
    clean->addWidget(new SymbolView(QStringLiteral("checkmark.seal.fill"), 22, ThemeColor::accent()));
    m_cleanText = new FittedLabel({}, ThemeFonts::font(13, FontWeight::semibold), AppTheme::secondaryText());
    clean->addWidget(m_cleanText);
    clean->addStretch(1);
    column->addWidget(m_clean);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll);
    column->addStretch(1);

    using VM = LibraryViewModel;
    connect(&library, &VM::tracksChanged, this, [this] {
        if (isVisible())
            readGroups();
        scheduleRefresh();
    });
    for (auto signal : { &VM::cloudPendingPathsChanged, &VM::unavailablePathsChanged, &VM::cloudDownloadInFlightChanged,
             &VM::languageSettingChanged })
        connect(&library, signal, this, &LibraryMaintenanceView::scheduleRefresh);
    refresh();
}

void LibraryMaintenanceView::setDuplicateGroupsSource(std::function<QList<QList<Track>>()> source)
{
    m_groupsSource = std::move(source);
    readGroups();
    refresh();
}

void LibraryMaintenanceView::readGroups()
{
    m_groups = m_groupsSource();
}

QSize LibraryMaintenanceView::sizeHint() const
{
    return { kWidth, QWidget::sizeHint().height() };
}

// Each opening starts without a confirmation and with the groups as they are now.
void LibraryMaintenanceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    readGroups();
    refresh();
}

// Escape is "Done" (a confirmation open takes its own Escape).
void LibraryMaintenanceView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_done->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LibraryMaintenanceView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_confirmation)
        m_confirmation->reject();
    m_confirmingRemoveMissing = false;
    m_confirmingRemoveDuplicates = false;
}

QList<Track> LibraryMaintenanceView::missingTracks() const
{
    const QSet<QString>& cloud = m_library.cloudPendingPaths();
    const QSet<QString>& unavailable = m_library.unavailablePaths();
    QList<Track> missing;
    for (const Track& track : m_library.tracks()) {
        if (!track.sourceURL()) {
            missing.append(track);
            continue;
        }
        const QString path = trackPath(*track.sourceURL());
        if (!cloud.contains(path) && unavailable.contains(path))
            missing.append(track);
    }
    return missing;
}

QString LibraryMaintenanceView::groupText(const QList<Track>& group, ResolvedLanguage language)
{
    const Track& first = group.first();
    const QString count = QString::number(group.size());
    const QString name = first.title + QStringLiteral(" - ") + first.artist;
    if (language == ResolvedLanguage::simplifiedChinese)
        return name + QStringLiteral("（×") + count + QStringLiteral("）");
    return name + QStringLiteral(" (x") + count + QStringLiteral(")");
}

void LibraryMaintenanceView::scheduleRefresh()
{
    if (std::exchange(m_refreshPending, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshPending = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void LibraryMaintenanceView::refresh()
{
    m_title->setText(uiText(m_library, L10nKey::libraryMaintenance));
    m_done->setText(uiText(m_library, L10nKey::done));
    m_cleanText->setText(uiText(m_library, L10nKey::libraryClean));

    QWidget* content = buildSections();
    const bool clean = m_sections.isEmpty();
    m_clean->setVisible(clean);
    m_scroll->setVisible(!clean);
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false);
    placeContent();
    updateGeometry();
}

// The list's content is as tall as its wrapped texts need at the width the
// scroll bar leaves; the area shows at most kMaximumListHeight of it.
void LibraryMaintenanceView::placeContent()
{
    QWidget* content = m_scroll->widget();
    if (!content)
        return;
    const int width = kWidth - 2 * kPadding;
    int height = content->layout()->totalHeightForWidth(width);
    int contentWidth = width;
    if (height > kMaximumListHeight) {
        contentWidth = width - m_scroll->verticalScrollBar()->sizeHint().width();
        height = content->layout()->totalHeightForWidth(contentWidth);
    }
    m_scroll->setVerticalScrollBarPolicy(height > kMaximumListHeight ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedHeight(std::min(height, kMaximumListHeight));
    content->resize(contentWidth, height);
}

QWidget* LibraryMaintenanceView::buildSections()
{
    m_sections.clear();
    m_missingRows.clear();
    m_duplicateRows.clear();
    m_removeButtons.clear();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSectionSpacing);
    const ResolvedLanguage language = m_library.resolvedLanguage();

    auto addSection = [&](const MaintenanceSection::Content& section, std::function<void()> action) {
        auto* card = new MaintenanceSection(section, std::move(action));
        column->addWidget(card);
        m_sections.append(card);
    };

    if (const qsizetype cloud = m_library.cloudPendingPaths().size(); cloud > 0)
        addSection({ .icon = QStringLiteral("icloud.and.arrow.down"),
                       .tint = ThemeColor::accent(),
                       .title = uiText(m_library, L10nKey::cloudPendingSection),
                       .count = cloud,
                       .hint = uiText(m_library, L10nKey::cloudPendingHint),
                       .actionTitle = uiText(m_library, L10nKey::downloadAll),
                       .isBusy = m_library.cloudDownloadInFlight() },
            [this] { m_library.downloadAllCloudTracks(); });

    if (const QList<Track> missing = missingTracks(); !missing.isEmpty()) {
        addSection({ .icon = QStringLiteral("exclamationmark.triangle.fill"),
                       .tint = AppTheme::warmAccent(),
                       .title = uiText(m_library, L10nKey::missingSection),
                       .count = missing.size(),
                       .hint = uiText(m_library, L10nKey::missingHint),
                       .actionTitle = uiText(m_library, L10nKey::removeAllMissing) },
            [this] { confirm(true); });
        QVBoxLayout* list = listLayout(column);
        for (const Track& track : missing.first(std::min<qsizetype>(missing.size(), kMissingRowLimit))) {
            auto* remove = new SymbolButton(QStringLiteral("xmark.circle.fill"), 11, AppTheme::tertiaryText());
            remove->setToolTip(uiText(m_library, L10nKey::removeFromLibrary));
            // A track without a file has no path: nothing to remove it by.
            if (const std::optional<QUrl> url = track.sourceURL())
                connect(remove, &QAbstractButton::clicked, this,
                    [this, path = trackPath(*url)] { m_library.removeTracks({ path }); });
            FittedLabel* text = rowText(track.title + QStringLiteral(" - ") + track.artist);
            list->addWidget(listRow(QStringLiteral("music.note"), text, remove));
            m_missingRows.append(text);
            m_removeButtons.append(remove);
        }
        if (missing.size() > kMissingRowLimit) {
            FittedLabel* overflow = overflowLine(missing.size() - kMissingRowLimit);
            addOverflow(list, overflow);
            m_missingRows.append(overflow);
        }
    }

    if (!m_groups.isEmpty()) {
        addSection({ .icon = QStringLiteral("doc.on.doc.fill"),
                       .tint = AppTheme::gold(),
                       .title = uiText(m_library, L10nKey::duplicatesSection),
                       .count = m_groups.size(),
                       .hint = uiText(m_library, L10nKey::duplicatesHint),
                       .actionTitle = uiText(m_library, L10nKey::removeDuplicates) },
            [this] { confirm(false); });
        QVBoxLayout* list = listLayout(column);
        for (const QList<Track>& group : m_groups.first(std::min<qsizetype>(m_groups.size(), kDuplicateRowLimit))) {
            FittedLabel* text = rowText(groupText(group, language));
            list->addWidget(listRow(QStringLiteral("doc.on.doc"), text, nullptr));
            m_duplicateRows.append(text);
        }
        if (m_groups.size() > kDuplicateRowLimit) {
            FittedLabel* overflow = overflowLine(m_groups.size() - kDuplicateRowLimit);
            addOverflow(list, overflow);
            m_duplicateRows.append(overflow);
        }
    }
    return content;
}

// The confirmed action uses the state of the moment its button is pressed.
void LibraryMaintenanceView::confirm(bool missing)
{
    if (m_confirmation)
        return;
    const ResolvedLanguage language = m_library.resolvedLanguage();
    (missing ? m_confirmingRemoveMissing : m_confirmingRemoveDuplicates) = true;
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(missing ? L10n::confirmRemoveMissing(missingTracks().size(), language)
                         : L10n::confirmRemoveDuplicates(m_groups.size(), language));
    QPushButton* remove
        = box->addButton(uiText(m_library, missing ? L10nKey::removeAllMissing : L10nKey::removeDuplicates),
            QMessageBox::DestructiveRole);
    box->addButton(uiText(m_library, L10nKey::cancel), QMessageBox::RejectRole);
    box->setDefaultButton(qobject_cast<QPushButton*>(box->buttons().last()));
    box->setWindowModality(Qt::WindowModal);
    connect(remove, &QPushButton::clicked, this, [this, missing] {
        if (missing)
            m_library.removeTracks(m_library.unavailablePaths());
        else
            m_library.removeDuplicateTracks();
    });
    connect(box, &QDialog::finished, this, [this] {
        m_confirmingRemoveMissing = false;
        m_confirmingRemoveDuplicates = false;
        m_confirmation = nullptr;
    });
    m_confirmation = box;
    box->open();
}

bool LibraryMaintenanceView::isShowingClean() const
{
    return !m_clean->isHidden();
}

QList<MaintenanceSection*> LibraryMaintenanceView::sections() const
{
    return m_sections;
}

QStringList LibraryMaintenanceView::missingRowTexts() const
{
    QStringList texts;
    for (const FittedLabel* row : m_missingRows)
        texts.append(row->text());
    return texts;
}

QStringList LibraryMaintenanceView::duplicateRowTexts() const
{
    QStringList texts;
    for (const FittedLabel* row : m_duplicateRows)
        texts.append(row->text());
    return texts;
}

QList<QWidget*> LibraryMaintenanceView::missingRemoveButtons() const
{
    return m_removeButtons;
}

} // namespace quillmere
