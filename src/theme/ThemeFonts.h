#pragma once

// The fonts every window draws with. Sizes are logical pixels (setPixelSize,
// never point sizes); Latin text is set in Inter, Chinese in WenQuanYi Micro
// Hei. The glyph font (Material Icons) is loaded from the system's font
// folder the first time it is asked for.
//
// Thread: main thread (needs the application object).

#include <QFont>
#include <QString>

namespace quillmere {

enum class FontWeight {
    regular = 400,
    medium = 500,
    semibold = 600,
    bold = 700,
    black = 900, // the heaviest weight
};

enum class FontDesign {
    standard,
    rounded, // no rounded face is installed: drawn in the standard face
    monospaced, // every character of equal width
};

namespace ThemeFonts {

// The UI font at `pixelSize` logical pixels.
QFont font(int pixelSize, FontWeight weight = FontWeight::regular, FontDesign design = FontDesign::standard);

// The family name of the glyph font, after loading it; empty when it could
// not be loaded (glyphs are then left out, and a warning is logged once).
QString glyphFamily();

// The glyph font file that is loaded, found under the system's font folders.
QString glyphFontPath();

} // namespace ThemeFonts

} // namespace quillmere
