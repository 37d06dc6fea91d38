/*
 * A sheet of library upkeep. It has a cloud-download card, a missing-files card with capped
 * removable rows, and a duplicates card with capped group rows, or a single "clean" panel when no
 * card has work. buildSections makes every widget once; refresh fills them from the view model and
 * toggles their visibility, and placeContent then sizes the scroll area. Signal-driven refreshes
 * are merged into one on the next event-loop turn and are skipped while the sheet is hidden. The
 * two removals go through a window-modal confirmation.
 */
#include "browser/LibraryMaintenanceView.h"

#include "browser/BrowserText.h"
#include "browser/MaintenanceSection.h"
#include "theme/BorderedButton.h"
#include "theme/FittedLabel.h"
#include "theme/Glyphs.h"
#include "theme/PaintBands.h"
#include "theme/Shapes.h"
#include "theme/SubtlePanel.h"
#include "theme/SymbolButton.h"
#include "theme/SymbolView.h"
#include "theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmere {
namespace {

constexpr int kSpacing = 16;
constexpr int kSectionSpacing = 14;
constexpr int kCleanPadding = 36;
constexpr int kRowSpacing = 5;
constexpr int kListPadding = 4;
constexpr int kRowItemSpacing = 8;
constexpr int kOverflowIndent = 18;

// Middle elision keeps both the start of the title and the end of the artist; the Ignored
// horizontal policy means a long name never widens the sheet.
FittedLabel* rowText(const QString& text)
{
    auto* label = new FittedLabel(text, ThemeFonts::font(11, FontWeight::medium), AppTheme::secondaryText());
    label->setRules({ .truncation = Qt::ElideMiddle });
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// The text takes all the spare width (stretch 1); a null trailing widget adds nothing to the row.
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

// The height `content` needs at `width`; never negative, whatever it holds.
int contentHeight(QWidget* content, int width)
{
    // content must have a layout. A height-for-width layout (wrapping text) is asked at the given
    // width; any other layout gives its size hint's height.
    QLayout* layout = content->layout();
    const int height
        = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    return std::max(0, height);
}

} // namespace

// Duplicate groups come from the view model unless setDuplicateGroupsSource replaces the source.
// m_groups stays empty until the first readGroups, so the duplicates card stays hidden until the
// sheet shows or a source is set.
LibraryMaintenanceView::LibraryMaintenanceView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_groupsSource([&library] { return library.duplicateTrackGroups(); })
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    auto* header = new QHBoxLayout;
    m_title = new FittedLabel({}, ThemeFonts::font(18, FontWeight::bold), AppTheme::primaryText());
    header->addWidget(m_title, 1);
    // In the bezel of the program's other buttons, not the platform style's.
    m_done = new BorderedButton({}, {}, AppTheme::primaryText(), BorderedButton::Style::bordered);
    header->addWidget(m_done, 0, Qt::AlignVCenter);
    column->addLayout(header);
    // Done only clears the view model's show-maintenance flag; this view does not hide itself.
    connect(m_done, &QAbstractButton::clicked, this, [this] { m_library.setShowMaintenance(false); });

    m_clean = new SubtlePanel(CornerRadius::medium());
    auto* clean = new QHBoxLayout(m_clean);
    // The padding is vertical only; the two stretches centre the seal and its text horizontally.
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
    m_scroll->setWidgetResizable(true); // the content takes the viewport's width, whatever it is
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll);
    // The area's height is fixed by placeContent, so this stretch keeps the column packed at the
    // top.
    column->addStretch(1);
    // buildSections calls setWidget on m_scroll, so the scroll area must exist first.
    buildSections();

    using VM = LibraryViewModel;
    // A hidden sheet reads nothing: it reads the library as it is when it shows.
    connect(&library, &VM::tracksChanged, this, [this] {
        // readGroups runs only while the sheet is visible; while it is hidden, scheduleRefresh
        // does nothing too, and showEvent does both when the sheet opens.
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
    // A new source is read and shown at once, whether or not the sheet is visible.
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
    // The width is fixed at kWidth; only the height follows the layout.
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
        // click() runs the same handler as a mouse press on Done.
        m_done->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The window background of the moment, so the sheet follows the background setting.
void LibraryMaintenanceView::paintEvent(QPaintEvent* event)
{
    // The sheet sets the view inside its card's hairline: only the card's
    // rounded inside is filled, so the hairline and the backdrop show whole
    // at the corners.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath inside
        = Shapes::continuousRoundedRect(QRectF(rect()), std::max(0.0, AppTheme::radiusLarge() - kCardHairline));
    // Only the region being repainted is filled.
    paintInBands(painter, event->region(), [&] { painter.fillPath(inside, AppTheme::windowBackground()); });
}

void LibraryMaintenanceView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width changes how the texts wrap, so the scroll area's height is worked out again.
    placeContent();
}

// A text that changes its wrapping asks for a new layout: the area's height follows.
bool LibraryMaintenanceView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        placeContent();
    return QWidget::eventFilter(watched, event);
}

void LibraryMaintenanceView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // reject() emits finished, whose handler clears the pointer and the flags; the box then
    // deletes itself on close.
    if (m_confirmation)
        m_confirmation->reject();
    // The flags are also cleared when no confirmation was open.
    m_confirmingRemoveMissing = false;
    m_confirmingRemoveDuplicates = false;
}

QString LibraryMaintenanceView::groupText(const QList<Track>& group, ResolvedLanguage language)
{
    // group must not be empty. A group of 3 copies of "Song" by "Band" reads "Song - Band (x3)";
    // in Simplified Chinese it uses full-width brackets and ×.
    const Track& first = group.first();
    const QString count = QString::number(group.size());
    const QString name = first.title + QStringLiteral(" - ") + first.artist;
    if (language == ResolvedLanguage::simplifiedChinese)
        return name + QStringLiteral("（×") + count + QStringLiteral("）");
    return name + QStringLiteral(" (x") + count + QStringLiteral(")");
}

void LibraryMaintenanceView::scheduleRefresh()
{
    // Several signals in one turn give a single refresh. While hidden nothing is queued, because
    // showEvent refreshes on opening.
    if (!isVisible() || std::exchange(m_refreshPending, true))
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
    const ResolvedLanguage language = m_library.resolvedLanguage();

    const qsizetype cloud = m_library.cloudPendingPaths().size();
    m_cloudCard->setContent({ .title = uiText(m_library, L10nKey::cloudPendingSection),
        .count = cloud,
        .hint = uiText(m_library, L10nKey::cloudPendingHint),
        .actionTitle = uiText(m_library, L10nKey::downloadAll),
        .isBusy = m_library.cloudDownloadInFlight() });
    // The cloud card hides with no pending paths, and it shows busy while a download is in flight.
    m_cloudCard->setVisible(cloud > 0);

    const QList<Track> missing = m_library.missingTracks();
    m_missingCard->setContent({ .title = uiText(m_library, L10nKey::missingSection),
        .count = missing.size(),
        .hint = uiText(m_library, L10nKey::missingHint),
        .actionTitle = uiText(m_library, L10nKey::removeAllMissing),
        .isBusy = false });
    m_missingCard->setVisible(!missing.isEmpty());
    QStringList missingTexts;
    m_missingPaths.clear();
    // Only the first kMissingRowLimit tracks get rows. m_missingPaths is rebuilt in step with
    // them, so row i's remove button finds its path at index i.
    for (const Track& track : missing.first(std::min<qsizetype>(missing.size(), kMissingRowLimit))) {
        missingTexts.append(track.title + QStringLiteral(" - ") + track.artist);
        // A track without a file has no path: nothing to remove it by.
        const std::optional<QUrl> url = track.sourceURL();
        m_missingPaths.append(url ? std::optional(trackPath(*url)) : std::nullopt);
    }
    // The full count is passed, so the overflow line counts the tracks that have no row.
    showRows(m_missingList, missingTexts, missing.size());
    // Every row's remove button gets the tip, hidden rows included, so a row shown later already
    // has it.
    for (const ListRow& row : std::as_const(m_missingList.rows))
        row.remove->setToolTip(uiText(m_library, L10nKey::removeFromLibrary));

    m_duplicatesCard->setContent({ .title = uiText(m_library, L10nKey::duplicatesSection),
        .count = m_groups.size(),
        .hint = uiText(m_library, L10nKey::duplicatesHint),
        .actionTitle = uiText(m_library, L10nKey::removeDuplicates),
        .isBusy = false });
    m_duplicatesCard->setVisible(!m_groups.isEmpty());
    QStringList groupTexts;
    for (const QList<Track>& group : m_groups.first(std::min<qsizetype>(m_groups.size(), kDuplicateRowLimit)))
        groupTexts.append(groupText(group, language));
    showRows(m_duplicateList, groupTexts, m_groups.size());

    // The clean panel and the scroll area swap. A list shows only when its card does, since both
    // depend on the same non-empty count.
    const bool clean = sections().isEmpty();
    m_clean->setVisible(clean);
    m_scroll->setVisible(!clean);
    // placeContent runs after the visibility change; it returns early while the area is hidden.
    placeContent();
    updateGeometry();
}

// The first rows take the texts, the rest hide; the overflow line counts what is left out.
void LibraryMaintenanceView::showRows(RowList& list, const QStringList& texts, qsizetype total)
{
    // With 5 texts and a total of 8: rows 0–4 show the texts, any further rows hide with empty
    // text, and the overflow line reads "… +3". Texts beyond the number of rows are dropped.
    list.list->setVisible(!texts.isEmpty());
    for (qsizetype i = 0; i < list.rows.size(); ++i) {
        const bool shown = i < texts.size();
        list.rows[i].text->setText(shown ? texts[i] : QString());
        list.rows[i].row->setVisible(shown);
    }
    const qsizetype hidden = total - texts.size();
    list.overflow->setText(hidden > 0 ? QStringLiteral("… +") + QString::number(hidden) : QString());
    list.overflowRow->setVisible(hidden > 0);
}

QStringList LibraryMaintenanceView::shownTexts(const RowList& list)
{
    // A hidden list gives an empty list; otherwise the texts of the visible rows come first, then
    // the overflow line if it shows.
    QStringList texts;
    if (list.list->isHidden())
        return texts;
    for (const ListRow& row : list.rows) {
        if (!row.row->isHidden())
            texts.append(row.text->text());
    }
    if (!list.overflowRow->isHidden())
        texts.append(list.overflow->text());
    return texts;
}

// The area is as tall as its content at the width it shows it at (less the
// scroll bar's when it needs one), and at most kMaximumListHeight.
void LibraryMaintenanceView::placeContent()
{
    if (m_scroll->isHidden())
        return;
    m_content->ensurePolished();
    // Until the widget has first been resized its width is not settled, so kWidth stands in.
    const int viewWidth = testAttribute(Qt::WA_Resized) ? width() : kWidth;
    const int available = std::max(0, viewWidth - 2 * kPadding);
    int height = contentHeight(m_content, available);
    // If the content needs 500 px and the cap is 300, the area is 300 px tall with the scroll bar
    // always on; at 200 px it is 200 px tall with no bar.
    const bool scrolls = height > kMaximumListHeight;
    if (scrolls)
        height = kMaximumListHeight;
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedHeight(height);
}

LibraryMaintenanceView::RowList LibraryMaintenanceView::buildList(const QString& symbol, int rowCount, bool removable)
{
    RowList list;
    list.list = new QWidget;
    auto* rows = new QVBoxLayout(list.list);
    rows->setContentsMargins(kListPadding, 0, kListPadding, 0);
    rows->setSpacing(kRowSpacing);
    for (int i = 0; i < rowCount; ++i) {
        ListRow row;
        row.text = rowText({});
        if (removable) {
            auto* remove = new SymbolButton(QStringLiteral("xmark.circle.fill"), 11, AppTheme::tertiaryText());
            // The button looks up m_missingPaths when clicked, so it removes whichever track row i
            // shows at that moment. An index out of range, or a track with no path, does nothing.
            connect(remove, &QAbstractButton::clicked, this, [this, i] {
                if (const std::optional<QString> path = m_missingPaths.value(i))
                    m_library.removeTracks({ *path });
            });
            row.remove = remove;
        }
        row.row = listRow(symbol, row.text, row.remove);
        rows->addWidget(row.row);
        list.rows.append(row);
    }
    list.overflowRow = new QWidget;
    auto* overflow = new QHBoxLayout(list.overflowRow);
    // The overflow line is indented past the rows' symbol.
    overflow->setContentsMargins(kOverflowIndent, 0, 0, 0);
    list.overflow = new FittedLabel({}, ThemeFonts::font(11, FontWeight::semibold), AppTheme::tertiaryText());
    overflow->addWidget(list.overflow);
    rows->addWidget(list.overflowRow);
    return list;
}

// The cards and lists, made once; refresh() fills them and shows the ones with work.
void LibraryMaintenanceView::buildSections()
{
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSectionSpacing);

    // The cloud download runs straight away; the missing and duplicate removals go through
    // confirm.
    m_cloudCard = new MaintenanceSection(
        QStringLiteral("icloud.and.arrow.down"), ThemeColor::accent(), [this] { m_library.downloadAllCloudTracks(); });
    m_missingCard = new MaintenanceSection(
        QStringLiteral("exclamationmark.triangle.fill"), AppTheme::warmAccent(), [this] { confirm(true); });
    m_missingList = buildList(QStringLiteral("music.note"), kMissingRowLimit, true);
    m_duplicatesCard
        = new MaintenanceSection(QStringLiteral("doc.on.doc.fill"), AppTheme::gold(), [this] { confirm(false); });
    m_duplicateList = buildList(QStringLiteral("doc.on.doc"), kDuplicateRowLimit, false);
    for (QWidget* part : { static_cast<QWidget*>(m_cloudCard), static_cast<QWidget*>(m_missingCard), m_missingList.list,
             static_cast<QWidget*>(m_duplicatesCard), m_duplicateList.list })
        column->addWidget(part);

    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false); // setWidget() turned it on: the sheet's background shows through
    // The filter lets a LayoutRequest from the content resize the scroll area.
    m_content->installEventFilter(this);
}

// The confirmed action uses the state of the moment its button is pressed.
void LibraryMaintenanceView::confirm(bool missing)
{
    // Only one confirmation is open at a time; a second press while one is open is ignored.
    if (m_confirmation)
        return;
    const ResolvedLanguage language = m_library.resolvedLanguage();
    (missing ? m_confirmingRemoveMissing : m_confirmingRemoveDuplicates) = true;
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    // The count in the question is the count when the box opens.
    box->setText(missing ? L10n::confirmRemoveMissing(m_library.missingTracks().size(), language)
                         : L10n::confirmRemoveDuplicates(m_groups.size(), language));
    QPushButton* remove
        = box->addButton(uiText(m_library, missing ? L10nKey::removeAllMissing : L10nKey::removeDuplicates),
            QMessageBox::DestructiveRole);
    // Return must never remove: Cancel has the focus and is the default, so
    // only a click on the removal, or Tab to it, carries it out.
    QPushButton* cancel = box->addButton(uiText(m_library, L10nKey::cancel), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // open() returns at once; the result comes back only through the signals connected below.
    box->setWindowModality(Qt::WindowModal);
    connect(remove, &QPushButton::clicked, this, [this, missing] {
        if (missing)
            m_library.removeTracks(m_library.unavailablePaths());
        else
            m_library.removeDuplicateTracks();
    });
    // This runs however the box closes: a button, Escape, or the reject from hideEvent.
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
    // The visible cards, in order: cloud, missing, duplicates. refresh shows the clean panel when
    // this is empty.
    QList<MaintenanceSection*> shown;
    for (MaintenanceSection* card : { m_cloudCard, m_missingCard, m_duplicatesCard }) {
        if (!card->isHidden())
            shown.append(card);
    }
    return shown;
}

QStringList LibraryMaintenanceView::missingRowTexts() const
{
    return shownTexts(m_missingList);
}

QStringList LibraryMaintenanceView::duplicateRowTexts() const
{
    return shownTexts(m_duplicateList);
}

QList<QWidget*> LibraryMaintenanceView::missingRemoveButtons() const
{
    QList<QWidget*> buttons;
    // The remove buttons of the visible missing rows, in row order.
    if (m_missingList.list->isHidden())
        return buttons;
    for (const ListRow& row : m_missingList.rows) {
        if (!row.row->isHidden())
            buttons.append(row.remove);
    }
    return buttons;
}

} // namespace quillmere
