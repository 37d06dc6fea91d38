/*
 * Maps symbol names to ligatures of the glyph font through a sorted table and draws each symbol as
 * one glyph of that font. The first draw of a ligature shapes it with a text layout to find its
 * glyph index; that index, or its absence, and a raw font per pixel size are cached in one shared
 * store, so later draws only build a glyph run. pixmap() and icon() render through draw(). Names
 * that are unknown or do not shape to one glyph draw nothing and are warned about once each.
 */
#include "theme/Glyphs.h"

#include "platform/Logging.h"
#include "theme/ThemeFonts.h"

#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillmere::Glyphs {

namespace {

// The icon font's glyphs fill about 20 of their 24 units; this scale makes a
// symbol about as tall as the capitals of the text beside it.
constexpr qreal kBoxScale = 1.25;

// One table row: a symbol name and the ligature text of the glyph font that draws it.
struct Entry {
    const char16_t* symbol;
    const char16_t* ligature;
};

// Sorted by symbol name.
constexpr Entry kTable[] = {
    { u"arrow.down.doc", u"file_download" },
    { u"arrow.down.right.and.arrow.up.left", u"close_fullscreen" },
    { u"arrow.up.left.and.arrow.down.right", u"open_in_full" },
    { u"backward.fill", u"fast_rewind" },
    { u"checkmark", u"check" },
    { u"checkmark.circle.fill", u"check_circle" },
    { u"checkmark.seal.fill", u"verified" },
    { u"doc.on.doc", u"content_copy" },
    { u"doc.on.doc.fill", u"file_copy" },
    { u"exclamationmark.circle", u"error_outline" },
    { u"exclamationmark.triangle.fill", u"warning" },
    { u"folder.badge.plus", u"create_new_folder" },
    { u"forward.fill", u"fast_forward" },
    { u"heart", u"favorite_border" },
    { u"heart.fill", u"favorite" },
    { u"heart.slash", u"heart_broken" },
    { u"hifispeaker.2", u"speaker_group" },
    { u"icloud.and.arrow.down", u"cloud_download" },
    { u"info.circle.fill", u"info" },
    { u"line.3.horizontal", u"menu" },
    { u"macwindow", u"web_asset" },
    { u"macwindow.on.rectangle", u"picture_in_picture" },
    { u"magnifyingglass", u"search" },
    { u"minus", u"remove" },
    { u"music.note", u"music_note" },
    { u"music.note.house", u"library_music" },
    { u"music.note.list", u"queue_music" },
    { u"pause.fill", u"pause" },
    { u"pencil", u"edit" },
    { u"person.2", u"people" },
    { u"play.circle", u"play_circle_outline" },
    { u"play.circle.fill", u"play_circle_filled" },
    { u"play.fill", u"play_arrow" },
    { u"plus", u"add" },
    { u"repeat", u"repeat" },
    { u"repeat.1", u"repeat_one" },
    { u"shuffle", u"shuffle" },
    { u"sidebar.right", u"view_sidebar" },
    { u"slider.horizontal.3", u"tune" },
    { u"speaker.fill", u"volume_mute" },
    { u"speaker.wave.2", u"volume_up" },
    { u"speaker.wave.2.fill", u"volume_up" },
    { u"speaker.wave.3.fill", u"volume_up" },
    { u"square", u"crop_square" },
    { u"square.grid.2x2", u"grid_view" },
    { u"square.on.square", u"filter_none" },
    { u"star", u"star_border" },
    { u"text.badge.minus", u"playlist_remove" },
    { u"text.badge.plus", u"playlist_add" },
    { u"trash", u"delete" },
    { u"wand.and.sparkles", u"auto_fix_high" },
    { u"waveform", u"graphic_eq" },
    { u"waveform.path.ecg", u"monitor_heart" },
    { u"xmark", u"close" },
    { u"xmark.circle.fill", u"cancel" },
};

// Binary search over kTable, which relies on its rows staying sorted by symbol, since a row out of
// order would not be found; returns null for a name not in the table.
const Entry* find(QStringView symbolName)
{
    const auto* end = std::end(kTable);
    const auto* it = std::lower_bound(std::begin(kTable), end, symbolName,
        [](const Entry& entry, QStringView name) { return QStringView(entry.symbol) < name; });
    return it != end && QStringView(it->symbol) == symbolName ? it : nullptr;
}

int glyphPixelSize(int size)
{
    // Scales the text size and rounds, never below 1: size 16 gives 16 × 1.25 = 20 pixels, size 13
    // gives 16.25, rounded to 16.
    return std::max(1, int(std::lround(size * kBoxScale)));
}

// Raw fonts by pixel size and glyph indexes by ligature: shaping a ligature
// takes a text layout, drawing it afterwards only a glyph run.
struct GlyphStore {
    QHash<int, QRawFont> rawFonts;
    // An empty optional is cached too, so a ligature that fails to shape is not laid out again.
    QHash<QString, std::optional<quint32>> indexes;
    QSet<QString> reported;

    const QRawFont& rawFont(int pixelSize)
    {
        auto it = rawFonts.find(pixelSize);
        if (it == rawFonts.end()) {
            QFont font(ThemeFonts::glyphFamily());
            font.setPixelSize(pixelSize);
            it = rawFonts.insert(pixelSize, QRawFont::fromFont(font));
        }
        return *it;
    }

    std::optional<quint32> index(const QString& ligature)
    {
        auto it = indexes.find(ligature);
        if (it != indexes.end())
            return *it;
        std::optional<quint32> result;
        if (!ThemeFonts::glyphFamily().isEmpty()) {
            QFont font(ThemeFonts::glyphFamily());
            // The index is looked up once at this fixed size and then reused for every pixel size.
            font.setPixelSize(24);
            QTextLayout layout(ligature, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            // Only a ligature that shapes to exactly one glyph in exactly one run counts; a word
            // the font has no ligature for shapes to several glyphs and leaves the result empty.
            if (runs.size() == 1 && runs.constFirst().glyphIndexes().size() == 1)
                result = runs.constFirst().glyphIndexes().constFirst();
        }
        indexes.insert(ligature, result);
        return result;
    }

    void reportOnce(QStringView symbolName, const char* why)
    {
        const QString name = symbolName.toString();
        if (reported.contains(name))
            return;
        reported.insert(name);
        qCWarning(lcTheme) << "symbol" << name << why;
    }
};

GlyphStore& store()
{
    // Built on first use and shared by all calls in the process.
    static GlyphStore instance;
    return instance;
}

} // namespace

QString ligature(QStringView symbolName)
{
    const Entry* entry = find(symbolName);
    return entry ? QString::fromUtf16(entry->ligature) : QString();
}

QStringList symbolNames()
{
    QStringList names;
    // Kept in table order, so the list comes out sorted as well.
    for (const Entry& entry : kTable)
        names << QString::fromUtf16(entry.symbol);
    return names;
}

qreal boxSide(int size)
{
    // The same rounding as draw(), so a pixmap sized by this fits the drawn glyph: size 13 gives
    // 16.
    return glyphPixelSize(size);
}

void draw(QPainter& painter, const QRectF& rect, QStringView symbolName, int size, const QColor& color,
    Qt::Alignment alignment)
{
    GlyphStore& glyphs = store();
    const Entry* entry = find(symbolName);
    if (!entry) {
        glyphs.reportOnce(symbolName, "has no glyph");
        return;
    }
    const std::optional<quint32> index = glyphs.index(QString::fromUtf16(entry->ligature));
    if (!index) {
        glyphs.reportOnce(symbolName, "does not shape to one glyph of the glyph font");
        return;
    }
    const int pixelSize = glyphPixelSize(size);
    const QRawFont& raw = glyphs.rawFont(pixelSize);
    const qreal side = pixelSize;

    // Centred by default; AlignLeft or AlignRight override it horizontally, AlignTop or
    // AlignBottom vertically. For a 40-wide rect at x 0 and a side of 20, left is 10.
    qreal left = rect.left() + (rect.width() - side) / 2;
    if (alignment & Qt::AlignLeft)
        left = rect.left();
    else if (alignment & Qt::AlignRight)
        left = rect.right() - side;
    qreal top = rect.top() + (rect.height() - side) / 2;
    if (alignment & Qt::AlignTop)
        top = rect.top();
    else if (alignment & Qt::AlignBottom)
        top = rect.bottom() - side;

    // The font's em box is the glyph's square: centre it, baseline at its ascent.
    const qreal emHeight = raw.ascent() + raw.descent();
    // Example: side 20 with ascent 16 and descent 4 gives emHeight 20, so the baseline sits 16
    // below top.
    const qreal baseline = top + (side - emHeight) / 2 + raw.ascent();
    // The glyph's advance centres it across the box: an advance of 18 in a side of 20 shifts it 1
    // to the right.
    const qreal advance = raw.advancesForGlyphIndexes(QList<quint32> { *index }).value(0).x();

    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes({ *index });
    run.setPositions({ QPointF(0, 0) });
    painter.save();
    painter.setPen(color);
    painter.drawGlyphRun(QPointF(left + (side - advance) / 2, baseline), run);
    painter.restore();
}

QPixmap pixmap(QStringView symbolName, int size, const QColor& color, qreal devicePixelRatio)
{
    const qreal side = boxSide(size);
    // Device pixels round up: side 15 at ratio 1.5 is 22.5, so 23.
    const int devicePixels = int(std::ceil(side * devicePixelRatio));
    QPixmap result(devicePixels, devicePixels);
    result.setDevicePixelRatio(devicePixelRatio);
    // Filled transparent first, because a new QPixmap's contents are undefined.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, QRectF(0, 0, side, side), symbolName, size, color);
    painter.end();
    return result;
}

QIcon icon(QStringView symbolName, int size, const QColor& color)
{
    QIcon result;
    // Two sizes of the same logical box, so QIcon can pick the sharper one on 2x screens.
    result.addPixmap(pixmap(symbolName, size, color, 1.0));
    result.addPixmap(pixmap(symbolName, size, color, 2.0));
    return result;
}

} // namespace quillmere::Glyphs
