/*
 * Builds the empty-library card as a centred column: an accent icon tile, a title, a wrapping
 * message and a prominent import button. The widgets are created with empty text, and retranslate
 * fills in all three texts, once at construction and again on every language change. Clicking the
 * button asks the view model to choose and import music, passing true for both of its flags.
 */
#include "browser/EmptyLibraryView.h"

#include "browser/BrowserText.h"
#include "theme/BorderedButton.h"
#include "theme/FittedLabel.h"
#include "theme/Glyphs.h"
#include "theme/Shapes.h"
#include "theme/ThemeFonts.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillmere {
namespace {

constexpr int kVerticalPadding = 56;
constexpr int kSpacing = 16;
constexpr int kTextSpacing = 6;
constexpr int kIconTileSide = 84;
constexpr int kIconSize = 44;
constexpr qreal kIconFillOpacity = 0.12;

// The accent square with the music-list symbol; its radius follows the theme.
class EmptyLibraryIcon : public QWidget {
public:
    // The tile is fixed at 84 by 84, and the 44-point symbol is centred in it.
    EmptyLibraryIcon() { setFixedSize(kIconTileSide, kIconTileSide); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = AppTheme::shownAccent();
        // The fill is the accent with 12% of its own alpha, so the symbol drawn over it in the
        // full accent stands out.
        fill.setAlphaF(float(fill.alphaF() * kIconFillOpacity));
        painter.fillPath(Shapes::continuousRoundedRect(QRectF(rect()), AppTheme::radiusLarge()), fill);
        Glyphs::draw(painter, QRectF(rect()), u"music.note.list", kIconSize, AppTheme::shownAccent());
    }
};

} // namespace

EmptyLibraryView::EmptyLibraryView(LibraryViewModel& library, QWidget* parent)
    : SubtlePanel(CornerRadius::large(), parent)
    , m_library(library)
{
    auto* column = new QVBoxLayout(this);
    // Only the top and the bottom get 56 of padding; the sides have no margin, and the items are
    // centred instead.
    column->setContentsMargins(0, kVerticalPadding, 0, kVerticalPadding);
    column->setSpacing(kSpacing);
    column->addWidget(new EmptyLibraryIcon, 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(kTextSpacing);
    m_title = new FittedLabel({}, ThemeFonts::font(22, FontWeight::bold), AppTheme::primaryText());
    m_title->setAlignment(Qt::AlignCenter);
    m_message = new FittedLabel({}, ThemeFonts::font(13, FontWeight::medium), AppTheme::secondaryText());
    m_message->setRules({ .maxLines = 0 });
    m_message->setAlignment(Qt::AlignCenter);
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    column->addLayout(texts);

    m_import = new BorderedButton(
        {}, QStringLiteral("folder.badge.plus"), ThemeColor::accent(), BorderedButton::Style::prominent);
    m_import->setLabelFont(ThemeFonts::font(13, FontWeight::semibold));
    m_import->setLarge(true);
    column->addWidget(m_import, 0, Qt::AlignHCenter);

    connect(m_import, &QAbstractButton::clicked, this, [this] { m_library.chooseAndImportMusic(true, true); });
    connect(&library, &LibraryViewModel::languageSettingChanged, this, &EmptyLibraryView::retranslate);
    retranslate();
}

QString EmptyLibraryView::titleText() const
{
    return m_title->text();
}

QString EmptyLibraryView::messageText() const
{
    return m_message->text();
}

void EmptyLibraryView::retranslate()
{
    m_title->setText(uiText(m_library, L10nKey::emptyLibraryTitle));
    m_message->setText(uiText(m_library, L10nKey::emptyLibraryMessage));
    m_import->setText(uiText(m_library, L10nKey::importMusicFolder));
    // A translated label can change the button's size hint, so the layout is told to measure it
    // again.
    m_import->updateGeometry();
}

} // namespace quillmere
