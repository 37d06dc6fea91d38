#include "browser/AlbumGridView.h"

#include "browser/BrowserText.h"
#include "browser/TileGridView.h"
#include "theme/AppTheme.h"
#include "theme/ArtworkPainter.h"
#include "theme/Glyphs.h"
#include "theme/Shadows.h"
#include "theme/Shapes.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"

#include <QMenu>
#include <QPainter>

namespace quillmere {
namespace {

constexpr int kArtworkToTexts = 9;
constexpr int kTextSpacing = 3;
constexpr qreal kSelectionFill = 0.13;
constexpr qreal kSelectionStroke = 0.5;
constexpr qreal kGlowOpacity = 0.35;
constexpr qreal kGlowRadius = 9;

struct TileFonts {
    QFont title = ThemeFonts::font(13, FontWeight::bold);
    QFont artist = ThemeFonts::font(12, FontWeight::medium);
    QFont detail = ThemeFonts::font(11, FontWeight::semibold);
    qreal titleHeight = TextFit::linesHeight(title, 1);
    qreal artistHeight = TextFit::linesHeight(artist, 1);
    qreal detailHeight = TextFit::linesHeight(detail, 1);
};

const TileFonts& tileFonts()
{
    static const TileFonts fonts;
    return fonts;
}

QColor accentAt(qreal opacity)
{
    QColor color = AppTheme::accent();
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

class AlbumTiles : public TileGridView {
public:
    AlbumTiles(LibraryViewModel& library, const QList<Album>& albums)
        : TileGridView({ .minimumWidth = AlbumGridView::kMinimumColumnWidth,
                           .maximumWidth = AlbumGridView::kMaximumColumnWidth,
                           .spacing = AlbumGridView::kColumnSpacing },
            AlbumGridView::kRowSpacing)
        , m_library(library)
        , m_albums(albums)
    {
    }

    void reloaded() { setCount(int(m_albums.size())); }

protected:
    qreal tileHeight(qreal tileWidth) const override
    {
        const TileFonts& fonts = tileFonts();
        const qreal artwork = std::max(0.0, tileWidth - 2 * AlbumGridView::kTilePadding);
        return 2 * AlbumGridView::kTilePadding + artwork + kArtworkToTexts + fonts.titleHeight + kTextSpacing
            + fonts.artistHeight + kTextSpacing + fonts.detailHeight;
    }

    QMarginsF tileOverhang() const override
    {
        const QMarginsF shadow = ArtworkPainter::shadowMargins();
        const qreal glow = 1.5 * kGlowRadius;
        return { std::max(shadow.left(), glow), std::max(shadow.top(), glow), std::max(shadow.right(), glow),
            std::max(shadow.bottom(), glow) };
    }

    void paintTileUnderlay(QPainter& painter, const QRectF& rect, int index) override
    {
        if (isSelected(index))
            Shadows::paintRoundedRectShadow(
                painter, rect, AppTheme::radiusMedium(), kGlowRadius, accentAt(kGlowOpacity), QPointF());
        ArtworkPainter::paintAlbumArtworkShadow(painter, artworkRect(rect), AlbumGridView::kArtworkCornerRadius);
    }

    void paintTile(QPainter& painter, const QRectF& rect, int index) override
    {
        const Album& album = m_albums.at(index);
        if (isSelected(index)) {
            const qreal radius = AppTheme::radiusMedium();
            painter.fillPath(Shapes::continuousRoundedRect(rect, radius), accentAt(kSelectionFill));
            painter.strokePath(Shapes::continuousRoundedRect(Shapes::strokeInset(rect, 1), radius),
                QPen(accentAt(kSelectionStroke), 1));
        }
        const QRectF artwork = artworkRect(rect);
        ArtworkPainter::paintAlbumArtwork(painter, artwork, album, AlbumGridView::kArtworkCornerRadius);

        const TileFonts& fonts = tileFonts();
        const qreal width = artwork.width();
        qreal y = artwork.bottom() + kArtworkToTexts;
        auto line = [&](const QString& text, const QFont& font, qreal height, const QColor& color,
                        Qt::TextElideMode truncation) {
            painter.setPen(color);
            TextFit::draw(painter, QRectF(artwork.left(), y, width, height),
                TextFit::fit(text, font, width, { .truncation = truncation }), font);
            y += height + kTextSpacing;
        };
        line(album.title(), fonts.title, fonts.titleHeight, AppTheme::primaryText(), Qt::ElideMiddle);
        line(album.artist(), fonts.artist, fonts.artistHeight, AppTheme::secondaryText(), Qt::ElideMiddle);
        line(AlbumGridView::detailLine(album), fonts.detail, fonts.detailHeight, AppTheme::accent(), Qt::ElideRight);
    }

    void tileClicked(int index) override { m_library.setSelectedAlbumID(m_albums.at(index).id()); }

    void tileDoubleClicked(int index) override { m_library.playAlbum(m_albums.at(index).id()); }

    QMenu* tileMenu(int index) override
    {
        auto* menu = new QMenu(this);
        const QString id = m_albums.at(index).id();
        menu->addAction(Glyphs::icon(u"play.fill", 13, AppTheme::primaryText()),
            menuItemText(uiText(m_library, L10nKey::playAlbum)), this, [this, id] { m_library.playAlbum(id); });
        return menu;
    }

    QString tileHelp(int) const override { return uiText(m_library, L10nKey::playAlbum); }

private:
    bool isSelected(int index) const
    {
        const std::optional<QString>& selected = m_library.selectedAlbumID();
        return selected && *selected == m_albums.at(index).id();
    }

    static QRectF artworkRect(const QRectF& tile)
    {
        const QRectF inner = tile.adjusted(AlbumGridView::kTilePadding, AlbumGridView::kTilePadding,
            -AlbumGridView::kTilePadding, -AlbumGridView::kTilePadding);
        return { inner.topLeft(), QSizeF(inner.width(), inner.width()) };
    }

    LibraryViewModel& m_library;
    const QList<Album>& m_albums;
};

} // namespace

AlbumGridView::AlbumGridView(LibraryViewModel& library, QWidget* parent)
    : GridSection(library, L10nKey::albums, parent)
    , m_source([&library] { return library.visibleAlbums(); })
{
    auto* tiles = new AlbumTiles(library, m_albums);
    setGrid(tiles);
    using VM = LibraryViewModel;
    for (auto signal : { &VM::albumsChanged, &VM::searchTextChanged })
        connect(&library, signal, this, &AlbumGridView::scheduleReload);
    connect(&library, &VM::selectedAlbumIDChanged, tiles, qOverload<>(&QWidget::update));
}

void AlbumGridView::setSource(std::function<QList<Album>()> source)
{
    m_source = std::move(source);
    reload();
}

void AlbumGridView::reload()
{
    m_albums = m_source();
    setEmpty(m_albums.isEmpty());
    static_cast<AlbumTiles*>(grid())->reloaded();
}

QString AlbumGridView::detailLine(const Album& album)
{
    if (album.year() >= 1)
        return QString::number(album.year()) + QStringLiteral(" - ") + album.quality();
    return album.quality();
}

} // namespace quillmere
