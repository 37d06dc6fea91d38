#include "browser/LibraryToolbar.h"

#include "browser/BrowseModeTabs.h"
#include "browser/BrowserText.h"
#include "theme/AppTheme.h"
#include "theme/CapsuleLabel.h"
#include "theme/FittedLabel.h"
#include "theme/PaintBands.h"
#include "theme/Shapes.h"
#include "theme/SymbolButton.h"
#include "theme/SymbolView.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"
#include "theme/VisualEffectView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillmere {
namespace {

constexpr int kRowSpacing = 12;
constexpr int kTrailingMargin = 18;
constexpr int kItemSpacing = 12;
constexpr int kTitleSpacing = 4;
constexpr int kButtonSymbolSize = 17;
constexpr qreal kBackgroundOpacity = 0.82;
constexpr qreal kTitleMinimumScale = 0.86;
constexpr qreal kSummaryMinimumScale = 0.88;
// The search box's least width, where the row has no room for more.
constexpr int kSearchBoxLeastWidth = 180;
constexpr int kSearchBoxMaximumWidth = 420;
constexpr int kSearchSymbolSize = 13;
// The badge overhangs the tidy-up symbol's top-trailing corner by this much.
constexpr int kBadgeOffsetX = 9;
constexpr int kBadgeOffsetY = 7;

// The red-orange count over the tidy-up button.
class MaintenanceBadge : public QWidget {
public:
    explicit MaintenanceBadge(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QString text() const { return m_text; }
    void setText(const QString& text)
    {
        m_text = text;
        const QFont font = badgeFont();
        resize(int(std::ceil(TextFit::naturalWidth(text, font) + 2 * kPaddingX)),
            int(std::ceil(TextFit::linesHeight(font, 1) + 2 * kPaddingY)));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        fillInBands(painter, Shapes::capsule(QRectF(rect())), AppTheme::warmAccent());
        const QFont font = badgeFont();
        painter.setPen(QColor::fromRgbF(0, 0, 0, 0.8f));
        TextFit::draw(painter, QRectF(rect()), TextFit::fit(m_text, font, width()), font, Qt::AlignCenter);
    }

private:
    static constexpr qreal kPaddingX = 3.5;
    static constexpr qreal kPaddingY = 1.5;
    static QFont badgeFont() { return ThemeFonts::font(8, FontWeight::bold); }

    QString m_text;
};

// The search box's rounded field background and outline; the radius follows the theme.
class SearchBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        const qreal radius = AppTheme::radiusSmall();
        fillInBands(painter, Shapes::continuousRoundedRect(bounds, radius), AppTheme::controlBackground());
        strokeInBands(
            painter, Shapes::continuousRoundedRect(Shapes::strokeInset(bounds, 1), radius), QPen(AppTheme::line(), 1));
    }
};

// The drop hint's place at the end of the second row: the whole hint where
// the row has room for it, nothing where it has not (it is a hint only: a
// drop anywhere on the window imports, and the empty library says so too).
// The hint stands at its right end.
class HintSlot : public QWidget {
public:
    explicit HintSlot(QWidget* hint)
        : m_hint(hint)
    {
        hint->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return m_hint->sizeHint(); }
    QSize minimumSizeHint() const override { return { 0, m_hint->sizeHint().height() }; }

    // Called when the hint's text changes.
    void place()
    {
        const QSize hint = m_hint->sizeHint();
        m_hint->setVisible(width() >= hint.width());
        m_hint->setGeometry(width() - hint.width(), (height() - hint.height()) / 2, hint.width(), hint.height());
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    QWidget* m_hint;
};

QSpacerItem* flexibleSpace(int minimumWidth)
{
    return new QSpacerItem(minimumWidth, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

} // namespace

LibraryToolbar::LibraryToolbar(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 18, kTrailingMargin, 14);
    column->setSpacing(kRowSpacing);

    // First row: heading and summary, then the three buttons at the trailing edge.
    auto* first = new QHBoxLayout;
    first->setSpacing(kItemSpacing);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(kTitleSpacing);
    m_title = new FittedLabel({}, ThemeFonts::font(26, FontWeight::bold), AppTheme::primaryText());
    m_title->setRules({ .minimumScale = kTitleMinimumScale });
    m_summary = new FittedLabel({}, ThemeFonts::font(12, FontWeight::medium), AppTheme::secondaryText());
    m_summary->setRules({ .minimumScale = kSummaryMinimumScale });
    titles->addWidget(m_title);
    titles->addWidget(m_summary);
    first->addLayout(titles, 1);
    first->addSpacerItem(flexibleSpace(kItemSpacing));
    m_import = new SymbolButton(QStringLiteral("folder.badge.plus"), kButtonSymbolSize, AppTheme::secondaryText());
    m_tidyUp = new SymbolButton(QStringLiteral("wand.and.sparkles"), kButtonSymbolSize, AppTheme::secondaryText());
    m_panel = new SymbolButton(QStringLiteral("sidebar.right"), kButtonSymbolSize, AppTheme::secondaryText());
    for (SymbolButton* button : { m_import, m_tidyUp, m_panel })
        first->addWidget(button, 0, Qt::AlignTop);
    m_reserve = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    first->addSpacerItem(m_reserve);
    column->addLayout(first);

    // Second row: tabs, search box, drop hint.
    auto* second = new QHBoxLayout;
    second->setSpacing(kItemSpacing);
    m_tabs = new BrowseModeTabs(library);
    second->addWidget(m_tabs, 0, Qt::AlignVCenter);
    m_searchBox = new SearchBox;
    m_searchBox->setMinimumWidth(kSearchBoxLeastWidth);
    m_searchBox->setMaximumWidth(kSearchBoxMaximumWidth);
    m_searchBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* box = new QHBoxLayout(m_searchBox);
    box->setContentsMargins(11, 8, 11, 8);
    box->setSpacing(8);
    box->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), kSearchSymbolSize, AppTheme::secondaryText()));
    m_field = new QLineEdit;
    // Focus comes from a click or a search-focus request, never from the window's first activation.
    m_field->setFocusPolicy(Qt::ClickFocus);
    // A drag over the field belongs to the window beneath: a file manager's drag carries the
    // file's URI as plain text too, which must import the file, not become the search; a
    // queue row's plain-text id pastes nothing either.
    m_field->setAcceptDrops(false);
    m_field->setFrame(false);
    m_field->setFont(ThemeFonts::font(13));
    m_field->setTextMargins(0, 0, 0, 0);
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, AppTheme::primaryText());
    palette.setColor(QPalette::PlaceholderText, AppTheme::tertiaryText());
    m_field->setPalette(palette);
    m_field->installEventFilter(this);
    box->addWidget(m_field, 1);
    m_clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), kSearchSymbolSize, AppTheme::secondaryText());
    box->addWidget(m_clear);
    // The box takes what the row offers up to its maximum; the space after it takes the rest.
    second->addWidget(m_searchBox, 1);
    second->addSpacerItem(flexibleSpace(0));
    m_dropHint = new CapsuleLabel({}, QStringLiteral("arrow.down.doc"), ThemeColor::accent());
    // Never cut: shown whole, or not at all where the row has no room for it.
    m_dropHint->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_hintSlot = new HintSlot(m_dropHint);
    second->addWidget(m_hintSlot, 0, Qt::AlignVCenter);
    column->addLayout(second);

    m_badge = new MaintenanceBadge(this);
    m_badge->hide();
    m_tidyUp->installEventFilter(this);

    connect(m_import, &QAbstractButton::clicked, this, [this] { m_library.chooseAndImportMusic(true, true); });
    connect(m_tidyUp, &QAbstractButton::clicked, this, [this] { m_library.setShowMaintenance(true); });
    connect(m_panel, &QAbstractButton::clicked, this,
        [this] { m_library.setShowNowPlayingPanel(!m_library.showNowPlayingPanel()); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_library.setSearchText(QString()); });
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_library.setSearchText(text); });

    using VM = LibraryViewModel;
    connect(&library, &VM::searchTextChanged, this, &LibraryToolbar::searchTextChanged);
    connect(&library, &VM::searchFocusRequestChanged, this, [this] { m_field->setFocus(Qt::ShortcutFocusReason); });
    connect(&library, &VM::languageSettingChanged, this, &LibraryToolbar::retranslate);
    for (auto signal :
        { &VM::tracksChanged, &VM::albumsChanged, &VM::totalLibrarySizeChanged, &VM::isRestoringLibraryChanged })
        connect(&library, signal, this, &LibraryToolbar::updateSummary);
    for (auto signal : { &VM::unavailablePathsChanged, &VM::cloudPendingPathsChanged, &VM::duplicateGroupCountChanged })
        connect(&library, signal, this, &LibraryToolbar::updateBadge);

    retranslate();
    searchTextChanged();
}

void LibraryToolbar::setTopTrailingReserve(int width)
{
    width = std::max(0, width);
    if (width == m_topTrailingReserve)
        return;
    m_topTrailingReserve = width;
    // The row's own margin already keeps part of it clear.
    m_reserve->changeSize(std::max(0, width - kTrailingMargin), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout()->invalidate();
}

void LibraryToolbar::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString LibraryToolbar::title() const
{
    return m_title->text();
}

QString LibraryToolbar::summary() const
{
    return m_summary->text();
}

std::optional<QString> LibraryToolbar::badgeText() const
{
    if (m_badge->isHidden())
        return std::nullopt;
    return static_cast<MaintenanceBadge*>(m_badge)->text();
}

void LibraryToolbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    VisualEffectView::paint(painter, QRectF(rect()), VisualEffectView::Material::headerView);
    painter.fillRect(rect(), ThemeColor::windowBackground(kBackgroundOpacity).value());
}

bool LibraryToolbar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        // The field's focus, mirrored; a field that goes away with its window gives the focus up.
        switch (event->type()) {
        case QEvent::FocusIn:
            m_library.setSearchFieldFocused(true);
            break;
        case QEvent::FocusOut:
            m_library.setSearchFieldFocused(false);
            break;
        case QEvent::Hide:
            if (m_library.isSearchFieldFocused())
                m_library.setSearchFieldFocused(false);
            break;
        default:
            break;
        }
    } else if (watched == m_tidyUp && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        placeBadge();
    }
    return QWidget::eventFilter(watched, event);
}

void LibraryToolbar::retranslate()
{
    const auto text = [this](L10nKey key) { return uiText(m_library, key); };
    for (auto [button, key] :
        { std::pair { m_import, L10nKey::importMusicFolder }, std::pair { m_panel, L10nKey::toggleNowPlayingPanel } }) {
        button->setAccessibleName(text(key));
        button->setToolTip(text(key));
    }
    m_tidyUp->setAccessibleName(text(L10nKey::libraryMaintenance));
    m_field->setPlaceholderText(text(L10nKey::searchPlaceholder));
    m_clear->setToolTip(text(L10nKey::clearSearch));
    m_clear->setAccessibleName(text(L10nKey::clearSearch));
    m_dropHint->setText(text(L10nKey::dragAudio));
    m_dropHint->setToolTip(text(L10nKey::dragAudioSubtitle));
    m_hintSlot->updateGeometry();
    static_cast<HintSlot*>(m_hintSlot)->place();
    m_tabs->update();
    updateSummary();
    updateBadge();
}

void LibraryToolbar::updateSummary()
{
    // No counts while the stored library is still being restored: they would read zero.
    m_summary->setText(m_library.isRestoringLibrary() ? QString() : m_library.librarySummary());
}

void LibraryToolbar::updateBadge()
{
    const int count = m_library.maintenanceActionCount();
    const ResolvedLanguage language = m_library.resolvedLanguage();
    m_tidyUp->setToolTip(
        count >= 1 ? L10n::maintenanceBadge(count, language) : L10n::text(L10nKey::libraryMaintenance, language));
    auto* badge = static_cast<MaintenanceBadge*>(m_badge);
    badge->setText(QString::number(std::min(count, kBadgeCap)));
    badge->setVisible(count > 0);
    placeBadge();
}

void LibraryToolbar::placeBadge()
{
    const QRect button = m_tidyUp->geometry();
    m_badge->move(button.right() + 1 + kBadgeOffsetX - m_badge->width(), button.top() - kBadgeOffsetY);
    m_badge->raise();
}

void LibraryToolbar::searchTextChanged()
{
    const QString& text = m_library.searchText();
    if (m_field->text() != text)
        m_field->setText(text);
    // An empty text hides it; a text of spaces does not.
    m_clear->setVisible(!text.isEmpty());
}

} // namespace quillmere
