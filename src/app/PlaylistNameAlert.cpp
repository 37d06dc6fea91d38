/*
 * Builds the naming alert as a frameless dialog that is modal to its window. It holds a wrapped
 * bold title, the name field with its placeholder and starting name, and Cancel and Done aligned
 * right beneath them. Done accepts, Cancel rejects, and every user edit of the field is passed on
 * as nameEdited. present() sizes the dialog to its layout and centres it over the parent's window.
 * It then opens it and selects the field's text, so typing replaces the given name. The frame is
 * painted here because the window has none of its own.
 */
#include "app/PlaylistNameAlert.h"

#include "theme/AppTheme.h"
#include "theme/Shapes.h"
#include "theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmere {
namespace {

constexpr int kWidth = 300;
constexpr int kPadding = 20;
constexpr int kSpacing = 14;

} // namespace

PlaylistNameAlert::PlaylistNameAlert(const QString& title, const QString& placeholder, const QString& name,
    const QString& done, const QString& cancel, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_title(new QLabel(title))
    , m_field(new QLineEdit(name))
    , m_done(new QPushButton(done))
    , m_cancel(new QPushButton(cancel))
{
    // WindowModal blocks only the window the alert belongs to; other windows stay usable.
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kWidth);

    m_title->setFont(ThemeFonts::font(13, FontWeight::bold));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, AppTheme::primaryText());
    m_title->setPalette(titlePalette);

    m_field->setFont(ThemeFonts::font(13));
    m_field->setPlaceholderText(placeholder);
    // textEdited fires only for the user's edits, not for text set in code, so the starting name
    // is never reported as an edit.
    connect(m_field, &QLineEdit::textEdited, this, &PlaylistNameAlert::nameEdited);

    // With autoDefault off on both buttons, focus on Cancel does not make it the default; Return
    // always goes to Done.
    for (QPushButton* button : { m_cancel, m_done }) {
        button->setFont(ThemeFonts::font(13, FontWeight::medium));
        button->setAutoDefault(false);
    }
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_done);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);
    layout->addWidget(m_title);
    layout->addWidget(m_field);
    layout->addLayout(buttons);
}

QString PlaylistNameAlert::title() const
{
    return m_title->text();
}

void PlaylistNameAlert::present()
{
    // The layout's size is needed before centring, because the frame below is built from size().
    adjustSize();
    // Without a parent widget, the alert is not moved and opens wherever the window system puts
    // it.
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        QRect frame(QPoint(), size());
        frame.moveCenter(owner->geometry().center());
        move(frame.topLeft());
    }
    // open() returns at once; the outcome arrives later through accepted, rejected and finished.
    open();
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->selectAll();
}

void PlaylistNameAlert::paintEvent(QPaintEvent*)
{
    // Square corners: rounded ones would need a compositing window manager to be clear.
    QPainter painter(this);
    const QRectF bounds = rect();
    painter.fillRect(bounds, AppTheme::panelRaised());
    painter.setPen(QPen(AppTheme::line(), 1));
    painter.drawRect(Shapes::strokeInset(bounds, 1));
}

} // namespace quillmere
