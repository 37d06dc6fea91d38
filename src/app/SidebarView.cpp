#include "app/SidebarView.h"

#include "app/AppIdentityView.h"
#include "app/PlaylistsSection.h"
#include "app/SidebarSection.h"
#include "browser/BrowserText.h"
#include "library/LibraryViewModel.h"
#include "theme/AppTheme.h"
#include "theme/PaintBands.h"
#include "theme/VisualEffectView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quillmere {
namespace {

constexpr int kPaddingX = 14;
constexpr int kPaddingTop = 46;
constexpr int kPaddingBottom = 14;
constexpr int kSpacing = 16;
constexpr qreal kBackdropOpacity = 0.92;

QString browseTitle(const LibraryViewModel& library)
{
    return uiText(library, L10nKey::browse).toUpper();
}

QList<SidebarItem> browseItems()
{
    const auto& cases = allCases<SidebarItem>();
    return QList<SidebarItem>(cases.begin(), cases.end());
}

} // namespace

SidebarView::SidebarView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_identity(new AppIdentityView(library))
    , m_browse(new SidebarSection(library, browseTitle(library), browseItems()))
    , m_playlists(new PlaylistsSection(library))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPaddingX, kPaddingTop, kPaddingX, kPaddingBottom);
    layout->setSpacing(kSpacing);
    layout->addWidget(m_identity);
    layout->addWidget(m_browse);
    layout->addWidget(m_playlists);
    layout->addStretch(1);
    // A click here takes the keys from wherever they were, the search field
    // too, as a click in the library's column does: its rows take no focus of
    // their own, so Space stays Play/Pause. Tab passes the sidebar by.
    setFocusPolicy(Qt::ClickFocus);

    connect(&library, &LibraryViewModel::languageSettingChanged, this,
        [this] { m_browse->setTitle(browseTitle(m_library)); });
}

void SidebarView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    QColor backdrop = AppTheme::sidebarBackground();
    backdrop.setAlphaF(float(kBackdropOpacity));
    // Translucent fills the sidebar's height: in bands, they stay on this thread.
    paintInBands(painter, event->region(), [&] {
        VisualEffectView::paint(painter, rect(), VisualEffectView::Material::sidebar);
        painter.fillRect(rect(), backdrop);
    });
}

} // namespace quillmere
