/*
 * Builds the artist section: a private tile grid paints each artist as a panel with a round
 * initial badge, the name and an album and track summary, and turns clicks, double clicks and menu
 * picks into view-model calls. The section reads names from a replaceable source into m_artists,
 * and the tiles look names up by index in that list on every paint and click. reload stores the
 * new list before it sets the tile count, so the count never runs past the list. Track changes
 * mark the counts stale and schedule a reload, search changes only schedule one, and focus changes
 * just repaint.
 */
#include "browser/ArtistGridView.h"

#include "browser/BrowserText.h"
#include "browser/TileGridView.h"
#include "theme/Glyphs.h"
#include "theme/Shapes.h"
#include "theme/SubtlePanel.h"
#include "theme/TextFit.h"
#include "theme/ThemeFonts.h"

#include <QMenu>
#include <QPainter>
#include <QSet>

namespace quillmere {
namespace {

constexpr int kTextSpacing = 4;
constexpr qreal kFocusOutline = 0.38;

// Heights are measured once, together with the fonts, so painting never measures text height per
// tile.
struct TileFonts {
    QFont badge = ThemeFonts::font(20, FontWeight::bold);
    QFont name = ThemeFonts::font(14, FontWeight::bold);
    QFont summary = ThemeFonts::font(12, FontWeight::medium);
    qreal nameHeight = TextFit::linesHeight(name, 1);
    qreal summaryHeight = TextFit::linesHeight(summary, 1);
};

const TileFonts& tileFonts()
{
    // A function-local static is built on the first call, which is the first paint or tile lookup,
    // not at program start.
    static const TileFonts fonts;
    return fonts;
}

class ArtistTiles : public TileGridView {
public:
    // Columns are at least 230 wide and no maximum width is given; kSpacing is passed both inside
    // the column settings and as the second argument.
    ArtistTiles(LibraryViewModel& library, const ArtistGridView& section)
        : TileGridView({ .minimumWidth = ArtistGridView::kMinimumColumnWidth,
                           .maximumWidth = std::nullopt,
                           .spacing = ArtistGridView::kSpacing },
            ArtistGridView::kSpacing)
        , m_library(library)
        , m_section(section)
    {
    }

    void reloaded() { setCount(int(m_section.artists().size())); }

protected:
    // The height does not depend on the width: 12 + 50 + 12 = 74, the badge with padding above and
    // below it.
    qreal tileHeight(qreal) const override { return 2 * ArtistGridView::kSpacing + ArtistGridView::kBadgeSide; }

    void paintTile(QPainter& painter, const QRectF& rect, int index) override
    {
        const QString& name = m_section.artists().at(index);
        const qreal radius = AppTheme::radiusMedium();
        SubtlePanel::paintBackground(painter, rect, radius);

        const TileFonts& fonts = tileFonts();
        const qreal padding = ArtistGridView::kSpacing;
        const QRectF badge(
            rect.left() + padding, rect.top() + padding, ArtistGridView::kBadgeSide, ArtistGridView::kBadgeSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::panelRaised());
        painter.drawEllipse(badge);
        painter.setPen(AppTheme::shownAccent());
        painter.setFont(fonts.badge);
        painter.drawText(badge, Qt::AlignCenter, ArtistGridView::initial(name));

        const qreal left = badge.right() + padding;
        // The width is clamped at zero so that a tile narrower than the badge and paddings never
        // gives the text a negative width.
        const qreal width = std::max(0.0, rect.right() - padding - left);
        // The name and the summary are centred as one block: with a name height of 18 and a
        // summary height of 15, the block is 18 + 4 + 15 = 37, and the name starts 18.5 above the
        // tile's centre.
        const qreal block = fonts.nameHeight + kTextSpacing + fonts.summaryHeight;
        const QRectF nameRect(left, rect.center().y() - block / 2, width, fonts.nameHeight);
        painter.setPen(AppTheme::primaryText());
        TextFit::draw(painter, nameRect, TextFit::fit(name, fonts.name, width), fonts.name);
        const QRectF summaryRect(left, nameRect.bottom() + kTextSpacing, width, fonts.summaryHeight);
        painter.setPen(AppTheme::secondaryText());
        TextFit::draw(painter, summaryRect, TextFit::fit(m_section.summary(name), fonts.summary, width), fonts.summary);

        SubtlePanel::paintBorder(painter, rect, radius);
        // The focus outline is stroked after the border so that it lies on top: a 1 px line, inset
        // by 1, in the accent at 38% of its own alpha.
        if (m_library.focusedArtist() == name) {
            QColor outline = AppTheme::shownAccent();
            outline.setAlphaF(float(outline.alphaF() * kFocusOutline));
            painter.strokePath(Shapes::continuousRoundedRect(Shapes::strokeInset(rect, 1), radius), QPen(outline, 1));
        }
    }

    void tileClicked(int index) override
    {
        const QString& name = m_section.artists().at(index);
        // Clicking the artist who already has the focus clears it; any other click moves the focus
        // to that artist.
        m_library.setFocusedArtist(m_library.focusedArtist() == name ? std::nullopt : std::optional(name));
    }

    void tileDoubleClicked(int index) override { m_library.playArtist(m_section.artists().at(index)); }

    QMenu* tileMenu(int index) override
    {
        auto* menu = new QMenu(this);
        // The name is copied, not referenced, because the action can run after a reload has
        // replaced m_artists.
        const QString name = m_section.artists().at(index);
        menu->addAction(Glyphs::icon(u"play.fill", 13, AppTheme::primaryText()),
            menuItemText(uiText(m_library, L10nKey::playAll)), this, [this, name] { m_library.playArtist(name); });
        return menu;
    }

    QString tileHelp(int) const override { return uiText(m_library, L10nKey::playAll); }

private:
    LibraryViewModel& m_library;
    const ArtistGridView& m_section;
};

} // namespace

ArtistGridView::ArtistGridView(LibraryViewModel& library, QWidget* parent)
    : GridSection(library, L10nKey::artists, parent)
    , m_source([&library] { return library.visibleArtists(); })
{
    auto* tiles = new ArtistTiles(library, *this);
    setGrid(tiles);
    using VM = LibraryViewModel;
    // Only track changes alter the counts; the search does not, because the summary counts the
    // whole library.
    connect(&library, &VM::tracksChanged, this, [this] {
        m_countsStale = true;
        scheduleReload();
    });
    connect(&library, &VM::searchTextChanged, this, &ArtistGridView::scheduleReload);
    // The focus does not change which artists are listed, so a repaint is enough and no reload
    // happens.
    connect(&library, &VM::focusedArtistChanged, tiles, qOverload<>(&QWidget::update));
}

void ArtistGridView::setSource(std::function<QStringList()> source)
{
    m_source = std::move(source);
    // Setting a source reloads at once rather than on the next turn.
    reload();
}

void ArtistGridView::reload()
{
    m_artists = m_source();
    setEmpty(m_artists.isEmpty());
    static_cast<ArtistTiles*>(grid())->reloaded();
}

const QHash<QString, ArtistGridView::Counts>& ArtistGridView::counts() const
{
    // std::exchange reads the stale flag and clears it in one step, so a second call returns the
    // cached table.
    if (!std::exchange(m_countsStale, false))
        return m_counts;
    m_counts.clear();
    QHash<QString, QSet<QString>> albums;
    for (const Track& track : m_library.tracks()) {
        // operator[] inserts a zeroed Counts on first sight. For tracks (A, X), (A, X) and (A, Y),
        // A ends with 3 tracks and the album set {X, Y}, so 2 albums.
        ++m_counts[track.artist].tracks;
        albums[track.artist].insert(track.album);
    }
    for (auto it = albums.cbegin(); it != albums.cend(); ++it)
        m_counts[it.key()].albums = it.value().size();
    return m_counts;
}

QString ArtistGridView::summary(const QString& artist) const
{
    // value() gives zeroed Counts for an artist the library does not hold, without inserting them.
    const Counts counted = counts().value(artist);
    return L10n::artistSummary(counted.albums, counted.tracks, m_library.resolvedLanguage());
}

QString ArtistGridView::initial(const QString& artist)
{
    return TextFit::leadingCharacters(artist, 1);
}

} // namespace quillmere
