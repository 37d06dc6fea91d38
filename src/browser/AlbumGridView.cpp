/*
 * Shows albums as a grid of tiles, each a square artwork above a title, an artist and a detail
 * line. AlbumGridView holds the album list taken from a replaceable source and calls
 * scheduleReload when the library's albums or search text change. AlbumTiles, a TileGridView,
 * reads that list by reference, paints the tiles, and turns clicks, double clicks and the context
 * menu into selection and playback calls on the library. Covers not yet decoded are painted as
 * placeholders and remembered; each background decode repaints only those tiles' artwork. Fitted
 * texts are cached per tile for one artwork width.
 */
#include "browser/AlbumGridView.h"

#include "browser/BrowserText.h"
#include "browser/TileGridView.h"
#include "theme/AppTheme.h"
#include "theme/ArtworkPainter.h"
#include "theme/CoverCache.h"
#include "theme/Glyphs.h"
#include "theme/Shadows.h"
#include "theme/Shapes.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"

#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QTextDocument>

#include <cmath>

namespace quillmere {
namespace {

constexpr int kArtworkToTexts = 9;
constexpr int kTextSpacing = 3;
constexpr qreal kSelectionFill = 0.13;
constexpr qreal kSelectionStroke = 0.5;
constexpr qreal kGlowOpacity = 0.35;
constexpr qreal kGlowRadius = 9;
constexpr TextFit::Rules kDetailRules { .truncation = Qt::ElideRight };

// Built once on first use by tileFonts() and shared by all tiles. tileHeight and paintTile both
// use these line heights, so the texts fit exactly in the height reserved for them.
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

// Scales the accent's own alpha rather than replacing it, so an accent that is already translucent
// becomes proportionally fainter.
QColor accentAt(qreal opacity)
{
    QColor color = AppTheme::shownAccent();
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
        connect(&CoverCache::shared().notifier(), &CoverDecodeNotifier::decoded, this, &AlbumTiles::coverLanded);
    }

    void reloaded()
    {
        // The cached texts and the waiting indices refer to positions in the old list, so they are
        // dropped before the new count is set.
        m_waiting.clear();
        m_texts.clear();
        setCount(int(m_albums.size()));
    }

protected:
    qreal tileHeight(qreal tileWidth) const override
    {
        const TileFonts& fonts = tileFonts();
        // The artwork is as tall as the inner width; the tile height then adds padding above and
        // below, the gap to the texts, three line heights and two spacings.
        const qreal artwork = std::max(0.0, tileWidth - 2 * AlbumGridView::kTilePadding);
        return 2 * AlbumGridView::kTilePadding + artwork + kArtworkToTexts + fonts.titleHeight + kTextSpacing
            + fonts.artistHeight + kTextSpacing + fonts.detailHeight;
    }

    QMarginsF tileOverhang() const override
    {
        const QMarginsF shadow = ArtworkPainter::shadowMargins();
        // The overhang covers the larger of the artwork shadow and the selection glow (1.5 x 9 =
        // 13.5 per side), so neither is clipped.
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
        if (!ArtworkPainter::paintAlbumArtwork(painter, artwork, album, AlbumGridView::kArtworkCornerRadius,
                ArtworkPainter::CoverDecoding::inBackground))
            m_waiting.insert(index);

        const TileFonts& fonts = tileFonts();
        const qreal textsHeight = fonts.titleHeight + fonts.artistHeight + fonts.detailHeight + 2 * kTextSpacing;
        const QRectF texts(artwork.left(), artwork.bottom() + kArtworkToTexts, artwork.width(), textsHeight);
        // Skips fitting and drawing when only the artwork lies in the repainted area, as when
        // coverLanded updates the artwork rectangle alone.
        if (!texts.intersects(QRectF(paintingRect())))
            return;
        const TileTexts& fitted = textsOf(index, artwork.width());
        qreal y = texts.top();
        auto line = [&](const TextFit::Fitted& text, const QFont& font, qreal height, const QColor& color) {
            painter.setPen(color);
            TextFit::draw(painter, QRectF(texts.left(), y, texts.width(), height), text, font);
            y += height + kTextSpacing;
        };
        line(fitted.title, fonts.title, fonts.titleHeight, AppTheme::primaryText());
        line(fitted.artist, fonts.artist, fonts.artistHeight, AppTheme::secondaryText());
        line(fitted.detail, fonts.detail, fonts.detailHeight, AppTheme::shownAccent());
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

    // What a double click does, and below it the whole format line where the tile cuts it.
    QString tileHelp(int index) const override
    {
        const QString action = uiText(m_library, L10nKey::playAlbum);
        const QString detail = AlbumGridView::detailLine(m_albums.at(index));
        const qreal width = artworkRect(gridLayout().tileRect(index)).width();
        // The tooltip adds the detail line only when the tile truncates it, converted to rich text
        // so the line break shows.
        if (!TextFit::fit(detail, tileFonts().detail, width, kDetailRules).truncated)
            return action;
        return Qt::convertFromPlainText(action + u'\n' + detail, Qt::WhiteSpaceNormal);
    }

    void prepareTile(int index) override
    {
        const QRectF artwork = artworkRect(gridLayout().tileRect(index));
        ArtworkPainter::prefetchCover(m_albums.at(index), int(std::lround(artwork.width() * devicePixelRatioF())));
        // Fills the text cache for this width, so a later paint finds the lines already fitted.
        textsOf(index, artwork.width());
    }

private:
    // A tile's three lines, fitted to the artwork's width once (the list and the width keep them).
    struct TileTexts {
        TextFit::Fitted title, artist, detail;
    };

    const TileTexts& textsOf(int index, qreal width)
    {
        // A width change invalidates every cached fit, because the cache holds fits for a single
        // width.
        if (width != m_textsWidth) {
            m_texts.clear();
            m_textsWidth = width;
        }
        auto found = m_texts.find(index);
        if (found == m_texts.end()) {
            const Album& album = m_albums.at(index);
            const TileFonts& fonts = tileFonts();
            found = m_texts.insert(index,
                { TextFit::fit(album.title(), fonts.title, width, { .truncation = Qt::ElideMiddle }),
                    TextFit::fit(album.artist(), fonts.artist, width, { .truncation = Qt::ElideMiddle }),
                    TextFit::fit(AlbumGridView::detailLine(album), fonts.detail, width, kDetailRules) });
        }
        return *found;
    }

    int artworkPixels() const
    {
        // Measures tile 0; the cover lookups in coverLanded use this one pixel size for every
        // waiting tile.
        return int(std::lround(artworkRect(gridLayout().tileRect(0)).width() * devicePixelRatioF()));
    }

    // A cover decoded in the background: the tiles that waited for it paint again, only their artwork.
    void coverLanded()
    {
        if (m_waiting.isEmpty())
            return;
        const int pixels = artworkPixels();
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            // A tile whose cover is still pending stays in the waiting set. An index past the end
            // of a shorter list is dropped without a repaint.
            if (*it < m_albums.size() && ArtworkPainter::isCoverPending(m_albums.at(*it), pixels)) {
                ++it;
                continue;
            }
            if (*it < m_albums.size())
                update(artworkRect(gridLayout().tileRect(*it)).toAlignedRect());
            it = m_waiting.erase(it);
        }
    }

    bool isSelected(int index) const
    {
        const std::optional<QString>& selected = m_library.selectedAlbumID();
        // An empty optional means nothing is selected, so no tile shows as selected.
        return selected && *selected == m_albums.at(index).id();
    }

    static QRectF artworkRect(const QRectF& tile)
    {
        const QRectF inner = tile.adjusted(AlbumGridView::kTilePadding, AlbumGridView::kTilePadding,
            -AlbumGridView::kTilePadding, -AlbumGridView::kTilePadding);
        // The artwork square takes the inner width for its height too, and the texts are placed
        // below it.
        return { inner.topLeft(), QSizeF(inner.width(), inner.width()) };
    }

    LibraryViewModel& m_library;
    // This refers to AlbumGridView::m_albums, so the new list that reload() assigns is seen here
    // without copying.
    const QList<Album>& m_albums;
    QSet<int> m_waiting; // tiles painted with the placeholder while their cover decodes
    QHash<int, TileTexts> m_texts;
    qreal m_textsWidth = -1;
};

} // namespace

AlbumGridView::AlbumGridView(LibraryViewModel& library, QWidget* parent)
    : GridSection(library, L10nKey::albums, parent)
    , m_source([&library] { return library.visibleAlbums(); })
{
    auto* tiles = new AlbumTiles(library, m_albums);
    setGrid(tiles);
    using VM = LibraryViewModel;
    // Both signals lead to scheduleReload; a selection change needs no new list, only a repaint of
    // the tiles.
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
    // The emptiness flag and the tiles' count and caches are all derived from the new list.
    m_albums = m_source();
    setEmpty(m_albums.isEmpty());
    static_cast<AlbumTiles*>(grid())->reloaded();
}

QString AlbumGridView::detailLine(const Album& album)
{
    // A year of 0 or below counts as unknown. Example: 1997 gives "1997 - " followed by the
    // quality; an unknown year gives the quality alone.
    if (album.year() >= 1)
        return QString::number(album.year()) + QStringLiteral(" - ") + album.quality();
    return album.quality();
}

} // namespace quillmere
