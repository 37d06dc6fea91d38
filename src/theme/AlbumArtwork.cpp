/*
 * Pairs each artwork widget with a shadow sibling. The artwork creates an ArtworkShadow in its own
 * parent and calls follow() on parent change, move, resize, stacking change and show or hide.
 * follow() keeps the shadow on the artwork's rectangle grown by the shadow margins and stacked
 * just below the artwork. Both widgets paint the same fitted square, the shadow offset by its
 * margins. The artwork holds the shadow through a QPointer and deletes it when it is destroyed or
 * changes parent.
 */
#include "theme/AlbumArtwork.h"

#include "theme/ArtworkPainter.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace quillmere {

namespace {

constexpr int kDefaultSide = 64;

} // namespace

// The artwork's drop shadow, as a sibling just beneath the artwork that
// reaches beyond it on every side, since a widget cannot paint outside itself.
class ArtworkShadow : public QWidget {
public:
    // Made a child of the artwork's parent rather than of the artwork, so it can reach past the
    // artwork's bounds.
    explicit ArtworkShadow(AlbumArtwork* artwork)
        : QWidget(artwork->parentWidget())
        , m_artwork(artwork)
    {
        // Mouse events pass through to whatever lies under the shadow.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // Follows the artwork's place, visibility and stacking.
    void follow()
    {
        const QMarginsF margins = ArtworkPainter::shadowMargins();
        // Margins are rounded up to whole pixels so the fractional blur fits inside the widget:
        // 11.2 becomes 12.
        const QMargins whole(int(std::ceil(margins.left())), int(std::ceil(margins.top())),
            int(std::ceil(margins.right())), int(std::ceil(margins.bottom())));
        setGeometry(m_artwork->geometry().marginsAdded(whole));
        m_offset = QPoint(whole.left(), whole.top());
        // isHidden() alone is also true for a child that has not been shown yet; only an explicit
        // hide of the artwork hides the shadow.
        const bool hiddenByOwner = m_artwork->isHidden() && m_artwork->testAttribute(Qt::WA_WState_ExplicitShowHide);
        setVisible(m_artwork->isShadowVisible() && !hiddenByOwner);
        // Repeated on every follow, so any change in sibling order puts the shadow back directly
        // beneath the artwork.
        stackUnder(m_artwork);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // m_offset moves the artwork's square into the shadow's coordinates.
        const QRectF square = m_artwork->artworkRect().translated(m_offset);
        if (square.isEmpty())
            return;
        QPainter painter(this);
        ArtworkPainter::paintAlbumArtworkShadow(painter, square, m_artwork->cornerRadius().value());
    }

private:
    AlbumArtwork* m_artwork;
    QPoint m_offset;
};

AlbumArtwork::AlbumArtwork(QWidget* parent)
    : AlbumArtwork(Album(), CornerRadius(0), parent)
{
}

AlbumArtwork::AlbumArtwork(const Album& album, CornerRadius cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_album(album)
    , m_cornerRadius(cornerRadius)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    followParent();
}

AlbumArtwork::~AlbumArtwork()
{
    // The shadow belongs to the parent, not to this widget, so it is deleted here; the QPointer
    // reads null if the parent already deleted it.
    delete m_shadow.data();
}

void AlbumArtwork::setAlbum(const Album& album)
{
    m_album = album;
    update();
}

void AlbumArtwork::setCornerRadius(CornerRadius cornerRadius)
{
    m_cornerRadius = cornerRadius;
    update();
    if (m_shadow)
        m_shadow->update();
}

void AlbumArtwork::setShadowVisible(bool visible)
{
    m_shadowVisible = visible;
    if (m_shadow)
        m_shadow->follow();
}

void AlbumArtwork::followParent()
{
    // A shadow left in the old parent is deleted. The QPointer then reads null, so a new shadow is
    // made in the new parent, or none if there is no parent.
    if (m_shadow && m_shadow->parentWidget() != parentWidget())
        delete m_shadow.data();
    if (!m_shadow && parentWidget())
        m_shadow = new ArtworkShadow(this);
    if (m_shadow)
        m_shadow->follow();
}

bool AlbumArtwork::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        followParent();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ZOrderChange:
        if (m_shadow)
            m_shadow->follow();
        break;
    default:
        break;
    }
    // Every event still reaches QWidget, so the move or resize itself is handled as usual.
    return QWidget::event(event);
}

QRectF AlbumArtwork::artworkRect() const
{
    // Whole pixels, so the cached tile is blitted without resampling.
    const QRectF square = ArtworkPainter::fittedSquare(QRectF(rect()));
    // The side is floored and the corner rounded: a 100.6 square at 10.4 becomes 100 at 10.
    const qreal side = std::floor(square.width());
    return { std::round(square.left()), std::round(square.top()), side, side };
}

void AlbumArtwork::setVisible(bool visible)
{
    // The event switch handles neither show nor hide, so visibility is passed to the shadow here.
    QWidget::setVisible(visible);
    if (m_shadow)
        m_shadow->follow();
}

QSize AlbumArtwork::sizeHint() const
{
    return { kDefaultSide, kDefaultSide };
}

void AlbumArtwork::paintEvent(QPaintEvent*)
{
    const QRectF square = artworkRect();
    if (square.isEmpty())
        return;
    QPainter painter(this);
    ArtworkPainter::paintAlbumArtwork(painter, square, m_album, m_cornerRadius.value());
}

} // namespace quillmere
