// The shared views side by side on a dense (2x) screen, as a window lays
// them out: one picture for a person to look at, and checks that each view
// paints at the screen's full resolution.

#include "ThemeTestSupport.h"
#include "support/TestSupport.h"
#include "theme/AlbumArtwork.h"
#include "theme/AppTheme.h"
#include "theme/ArtworkPlaceholder.h"
#include "theme/CapsuleLabel.h"
#include "theme/FittedLabel.h"
#include "theme/LinkText.h"
#include "theme/SubtlePanel.h"
#include "theme/SymbolButton.h"
#include "theme/ThemeFonts.h"
#include "theme/VisualEffectView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using test::colorDistance;
using test::pixelAt;

// Columns one device pixel wide, alternately black and white, at 2x for a 100 px tile.
QByteArray stripedCover()
{
    // Columns alternate with x, so on a 2x screen a 100-point tile shows one device pixel per
    // stripe.
    QImage image(200, 200, QImage::Format_RGB32);
    for (int x = 0; x < 200; ++x) {
        for (int y = 0; y < 200; ++y)
            image.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
    }
    return test::encodedImage(image);
}

Album album(const QString& title, const QString& artist, std::optional<QByteArray> cover = std::nullopt)
{
    // Every album gets the same fixed details and three colours, and differs only by title, artist
    // and optional cover.
    return Album(Album::makeID(title, artist, QStringLiteral("local")), title, artist, 1959, QStringLiteral("Jazz"), 5,
        QStringLiteral("46:00"), 2760, QStringLiteral("FLAC"),
        { QColor(230, 120, 60), QColor(160, 60, 140), QColor(40, 60, 150) }, std::move(cover), std::nullopt);
}

QImage renderAt2x(QWidget& widget)
{
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    // A device pixel ratio of 2 lets the widgets lay out in logical pixels while painting into
    // twice as many image pixels.
    image.setDevicePixelRatio(2);
    // The image is prefilled with the window colour, so transparent edges match the window.
    image.fill(AppTheme::windowBackground());
    widget.render(&image);
    return image;
}

TEST(SharedViewsTest, DrawAtFullResolutionOnADenseScreen)
{
    QWidget window;
    // Autofill with a Window palette colour paints the window background during render.
    window.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, AppTheme::windowBackground());
    window.setPalette(palette);
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(40, 30, 40, 50);
    layout->setSpacing(36);

    auto* striped = new AlbumArtwork(
        album(QStringLiteral("Stripes"), QStringLiteral("Op Art"), stripedCover()), CornerRadius::large());
    striped->setFixedSize(100, 100);
    layout->addWidget(striped);
    // This album has no cover, so the tile draws whatever AlbumArtwork produces without one.
    auto* generated
        = new AlbumArtwork(album(QStringLiteral("Kind of Blue"), QStringLiteral("Miles Davis")), CornerRadius::large());
    generated->setFixedSize(156, 156);
    layout->addWidget(generated);
    auto* placeholder = new ArtworkPlaceholder(CornerRadius::medium());
    placeholder->setFixedSize(56, 56);
    layout->addWidget(placeholder);

    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(14, 14, 14, 14);
    columnLayout->setSpacing(10);
    columnLayout->addWidget(new FittedLabel(
        QStringLiteral("Now Playing"), ThemeFonts::font(17, FontWeight::bold), AppTheme::primaryText()));
    columnLayout->addWidget(new LinkText(
        QStringLiteral("Miles Davis"), ThemeFonts::font(13, FontWeight::medium), AppTheme::secondaryText(), nullptr));
    columnLayout->addWidget(
        new CapsuleLabel(QStringLiteral("FLAC 96 kHz / 24-bit"), QStringLiteral("waveform"), AppTheme::gold()));
    columnLayout->addWidget(new CapsuleLabel(QStringLiteral("Drop audio files"), QString(), ThemeColor::accent()));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(18);
    buttons->addWidget(new SymbolButton(QStringLiteral("backward.fill"), 13, AppTheme::secondaryText()));
    // A 42-point frame with an accent circle gives the button a filled disc of radius 21 around
    // the symbol.
    auto* play = new SymbolButton(QStringLiteral("play.fill"), 18, QColor(0, 0, 0, 199));
    play->setFrameSide(42);
    play->setCircle(ThemeColor::accent());
    buttons->addWidget(play);
    buttons->addWidget(new SymbolButton(QStringLiteral("forward.fill"), 13, AppTheme::secondaryText()));
    buttons->addStretch();
    columnLayout->addLayout(buttons);
    // subtlePanel wraps the column, so the panel's geometry is that of column's parent.
    layout->addWidget(subtlePanel(column, CornerRadius::medium()));

    auto* material
        = new VisualEffectView(VisualEffectView::Material::sidebar, VisualEffectView::BlendingMode::behindWindow);
    material->setFixedSize(60, 156);
    layout->addWidget(material);

    window.resize(window.sizeHint());
    // Activating the layout places every child before rendering, so the geometries read below are
    // final.
    layout->activate();
    const QImage image = renderAt2x(window);
    test::keepImage(image, QStringLiteral("shared-views-2x"));

    // The cover's one-pixel stripes survive: the tile is drawn pixel for pixel.
    const QPoint centre = striped->geometry().center() * 2;
    // Forty device pixels above the centre is 20 logical pixels, still inside the 100-point tile.
    const QColor left = pixelAt(image, centre.x(), centre.y() - 40);
    const QColor right = pixelAt(image, centre.x() + 1, centre.y() - 40);
    // Neighbouring device columns differ in luminance by more than 200, so each one-pixel stripe
    // survived without being blended.
    EXPECT_GT(std::abs(test::luminance(left) - test::luminance(right)), 200);

    // The panel's hairline is one logical pixel: two device pixels.
    const QRect panel = column->parentWidget()->geometry();
    // The hairline colour is white at 16% over the panel colour.
    const QColor line = test::over(AppTheme::panel(), Qt::white, 0.16);
    const int middle = panel.center().x() * 2;
    EXPECT_LE(colorDistance(pixelAt(image, middle, panel.top() * 2), line), 2);
    EXPECT_LE(colorDistance(pixelAt(image, middle, panel.top() * 2 + 1), line), 2);
    // Device rows top*2 and top*2+1 are the line and top*2+2 is plain panel: a hairline exactly
    // one logical pixel thick.
    EXPECT_LE(colorDistance(pixelAt(image, middle, panel.top() * 2 + 2), AppTheme::panel()), 1);

    // The play button's circle in the accent, drawn at full size.
    const QPoint playCentre = play->mapTo(&window, play->rect().center()) * 2;
    // Thirty-six device pixels left of centre is 18 logical pixels, inside the disc's radius of
    // 21, so the accent must be there.
    EXPECT_LE(colorDistance(pixelAt(image, playCentre.x() - 36, playCentre.y()), AppTheme::accent()), 2);
}

} // namespace
} // namespace quillmere
