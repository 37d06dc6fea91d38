#include "theme/DarkStyle.h"

#include "theme/AppTheme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace quillmere {

QPalette darkPalette()
{
    const QColor background = AppTheme::windowBackground();
    const QColor text = AppTheme::primaryText();
    QColor disabledText = AppTheme::tertiaryText();
    disabledText.setAlphaF(0.6f);

    QPalette palette;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, AppTheme::controlBackground());
    palette.setColor(QPalette::AlternateBase, AppTheme::panel());
    palette.setColor(QPalette::ToolTipBase, AppTheme::panelRaised());
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, AppTheme::tertiaryText());
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, AppTheme::panelRaised());
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, AppTheme::warmAccent());
    palette.setColor(QPalette::Light, AppTheme::panelRaised().lighter(130));
    palette.setColor(QPalette::Midlight, AppTheme::panelRaised());
    palette.setColor(QPalette::Mid, AppTheme::panel());
    palette.setColor(QPalette::Dark, AppTheme::sidebarBackground());
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, AppTheme::accent());
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Link, AppTheme::accent());
    palette.setColor(QPalette::LinkVisited, AppTheme::accent());
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

void applyDarkStyle()
{
    static const bool styled = [] {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        return true;
    }();
    Q_UNUSED(styled);
    QApplication::setPalette(darkPalette());
}

} // namespace quillmere
