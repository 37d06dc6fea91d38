/*
 * Builds the UI fonts from a family list chosen per design, and finds and registers the glyph font
 * file once per run. font() only sets families, pixel size and weight. glyphFamily() caches what
 * loadGlyphFamily() returns; that function finds the file through glyphFontPath() and registers it
 * with the font database. A failed search or load logs a warning and leaves the family empty for
 * the rest of the run.
 */
#include "theme/ThemeFonts.h"

#include "platform/Logging.h"

#include <QFile>
#include <QFontDatabase>
#include <QStandardPaths>
#include <QStringList>

namespace quillmere::ThemeFonts {

namespace {

const QString kGlyphFontRelativePath
    = QStringLiteral("fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

QStringList familiesFor(FontDesign design)
{
    // Only monospaced gets its own list; standard and rounded fall through to the same families,
    // so rounded draws in the standard face.
    if (design == FontDesign::monospaced)
        return { QStringLiteral("WenQuanYi Micro Hei Mono") };
    return { QStringLiteral("Inter"), QStringLiteral("WenQuanYi Micro Hei") };
}

QString loadGlyphFamily()
{
    const QString path = glyphFontPath();
    if (path.isEmpty()) {
        qCWarning(lcTheme) << "glyph font not found:" << kGlyphFontRelativePath;
        return {};
    }
    // addApplicationFont returns -1 when the file cannot be loaded, and families are only asked
    // for a valid id.
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (families.isEmpty()) {
        qCWarning(lcTheme) << "glyph font could not be loaded:" << path;
        return {};
    }
    return families.constFirst();
}

} // namespace

QFont font(int pixelSize, FontWeight weight, FontDesign design)
{
    QFont font;
    font.setFamilies(familiesFor(design));
    if (design == FontDesign::monospaced)
        font.setStyleHint(QFont::Monospace);
    // Sizes of 0 or below become 1, so a computed size never reaches setPixelSize as zero or
    // negative.
    font.setPixelSize(qMax(1, pixelSize));
    // The enum's numeric values are cast straight to QFont::Weight, so they must stay on the scale
    // QFont uses.
    font.setWeight(QFont::Weight(int(weight)));
    return font;
}

QString glyphFontPath()
{
    // The user's and system data folders come first, then the two fixed shares; the first existing
    // file wins.
    const QStringList roots = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)
        << QStringLiteral("/usr/share") << QStringLiteral("/usr/local/share");
    for (const QString& root : roots) {
        const QString candidate = root + QLatin1Char('/') + kGlyphFontRelativePath;
        if (QFile::exists(candidate))
            return candidate;
    }
    return {};
}

QString glyphFamily()
{
    // Function-local static: the file is searched, loaded and warned about at most once, on the
    // first call, and an empty result stays empty.
    static const QString family = loadGlyphFamily();
    return family;
}

} // namespace quillmere::ThemeFonts
