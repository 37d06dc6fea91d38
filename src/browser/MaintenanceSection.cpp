/*
 * Builds one card of the tidy-up sheet: a tinted icon tile, a title with a count capsule, a hint,
 * a busy indicator and a prominent button that runs the action given at construction. setContent
 * replaces everything shown at once and keeps a copy of it. While the content is busy, the
 * indicator shows and the button is disabled. The constructor ends by applying a default Content,
 * so the card starts in that state.
 */
#include "browser/MaintenanceSection.h"

#include "theme/BorderedButton.h"
#include "theme/FittedLabel.h"
#include "theme/Glyphs.h"
#include "theme/Shapes.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace quillmere {
namespace {

constexpr int kPadding = 12;
constexpr int kIconTileSide = 34;
constexpr int kIconSize = 18;
constexpr qreal kIconFillOpacity = 0.12;
constexpr qreal kBadgeFillOpacity = 0.13;
constexpr int kMinimumGap = 10;

// A fixed square of kIconTileSide. It is filled with the tint at low opacity, and the symbol is
// drawn over it in the full tint.
class IconTile : public QWidget {
public:
    IconTile(QString symbol, ThemeColor tint)
        : m_symbol(std::move(symbol))
        , m_tint(tint)
    {
        setFixedSize(kIconTileSide, kIconTileSide);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Shapes::continuousRoundedRect(QRectF(rect()), AppTheme::radiusMedium()),
            withOpacity(m_tint.value(), kIconFillOpacity));
        Glyphs::draw(painter, QRectF(rect()), m_symbol, kIconSize, m_tint.value());
    }

private:
    QString m_symbol;
    ThemeColor m_tint;
};

// The count on a capsule of the tint.
class CountBadge : public QWidget {
public:
    explicit CountBadge(ThemeColor tint)
        : m_tint(tint)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // An unchanged text returns early, so there is no relayout or repaint. A new text calls
    // updateGeometry, because the width follows the digits: going from 9 to 10 widens the capsule.
    void setCount(qint64 count)
    {
        const QString text = QString::number(count);
        if (text == m_text)
            return;
        m_text = text;
        updateGeometry();
        update();
    }

    // The text's width plus 12 (6 on each side) by one line's height plus 4. An empty text still
    // gives a 12-wide capsule.
    QSize sizeHint() const override
    {
        return { int(std::ceil(TextFit::naturalWidth(m_text, font()))) + 12,
            int(std::ceil(TextFit::linesHeight(font(), 1))) + 4 };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Shapes::capsule(QRectF(rect())), withOpacity(m_tint.value(), kBadgeFillOpacity));
        painter.setPen(m_tint.value());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    // The same font is used to measure in sizeHint and to draw in paintEvent, so the drawn text
    // fits the size that was asked for.
    static QFont font() { return ThemeFonts::font(11, FontWeight::bold); }

    QString m_text;
    ThemeColor m_tint;
};

} // namespace

MaintenanceSection::MaintenanceSection(
    const QString& icon, ThemeColor tint, std::function<void()> action, QWidget* parent)
    : SubtlePanel(CornerRadius::medium(), parent)
    , m_icon(icon)
    , m_tint(tint)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kPadding);
    row->addWidget(new IconTile(icon, tint), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_title = new FittedLabel({}, ThemeFonts::font(13, FontWeight::bold), AppTheme::primaryText());
    titleRow->addWidget(m_title);
    m_badge = new CountBadge(tint);
    titleRow->addWidget(m_badge);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    m_hint = new FittedLabel({}, ThemeFonts::font(11, FontWeight::medium), AppTheme::secondaryText());
    m_hint->setRules({ .maxLines = 0 });
    texts->addWidget(m_hint);
    row->addLayout(texts, 1);
    // Keeps the texts at least this far from the busy indicator and the button when the card is
    // narrow.
    row->addSpacing(kMinimumGap);

    m_busy = new QProgressBar;
    m_busy->setRange(0, 0); // indeterminate
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(16, 16);
    row->addWidget(m_busy, 0, Qt::AlignVCenter);

    m_button = new BorderedButton({}, {}, tint, BorderedButton::Style::prominent);
    // The action is moved into the lambda, and each click calls that copy.
    connect(m_button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    setContent({});
}

void MaintenanceSection::setContent(const Content& content)
{
    m_content = content;
    m_title->setText(content.title);
    static_cast<CountBadge*>(m_badge)->setCount(content.count);
    m_hint->setText(content.hint);
    m_busy->setVisible(content.isBusy);
    m_button->setText(content.actionTitle);
    // Disabled while busy, so a second click cannot start the same work again.
    m_button->setEnabled(!content.isBusy);
}

bool MaintenanceSection::isShowingBusy() const
{
    // Reads the flag that setContent set, so it holds even while the card itself is not on screen.
    return !m_busy->isHidden();
}

} // namespace quillmere
