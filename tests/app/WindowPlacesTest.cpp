// Where the main and the mini window open: the first size fitted to screens
// from a laptop's to a large monitor's, a stored place brought back onto its
// screen, onto the primary one when its screen is gone, maximised, and only
// by its size where the window system places windows itself; and the stored
// form read back, refusing what is not a place.

#include "app/WindowPlaces.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using WindowPlaces::Place;

constexpr QSize kFirst(1360, 720);
constexpr QSize kMinimum(1040, 600);

std::string text(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

TEST(WindowPlacesTest, TheFirstFrameFitsTheScreenCentredAndNeverBelowTheMinimum)
{
    struct Case {
        const char* name;
        QRect available;
        QRect expected;
    };
    const Case cases[] = {
        { "a large monitor", QRect(0, 0, 2560, 1440), QRect(600, 360, 1360, 720) },
        { "a full HD monitor under a panel", QRect(0, 32, 1920, 1048), QRect(280, 196, 1360, 720) },
        { "a laptop of 1280 x 800", QRect(0, 0, 1280, 800), QRect(0, 40, 1280, 720) },
        { "a laptop of 1366 x 768 under a panel", QRect(0, 27, 1366, 741), QRect(3, 38, 1360, 720) },
        { "a screen lower than the first height", QRect(0, 0, 1280, 680), QRect(0, 0, 1280, 680) },
        { "a second screen left of the first", QRect(-1280, 0, 1280, 800), QRect(-1280, 40, 1280, 720) },
        // The minimum does not fit: the window keeps it, at the top left, where its controls can be reached.
        { "a screen narrower than the minimum", QRect(0, 0, 1024, 768), QRect(0, 24, 1040, 720) },
        { "a screen smaller than the minimum", QRect(100, 50, 800, 560), QRect(100, 50, 1040, 600) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect frame = WindowPlaces::centred(kFirst, kMinimum, c.available);
        EXPECT_EQ(frame, c.expected) << text(frame);
        if (c.available.width() >= kMinimum.width() && c.available.height() >= kMinimum.height()) {
            EXPECT_TRUE(c.available.contains(frame)) << "not wholly on the screen";
        }
    }
}

TEST(WindowPlacesTest, AStoredPlaceComesBackOntoItsScreenOrOnlyItsSizeWhereItCannot)
{
    const QRect laptop(0, 0, 1280, 800);
    const QRect monitor(1280, 0, 1920, 1080);
    const QRect first = WindowPlaces::centred(kFirst, kMinimum, laptop);
    struct Case {
        const char* name;
        std::optional<Place> stored;
        QList<QRect> screens; // primary first
        bool positions;
        QRect expected;
        bool maximized;
    };
    const Case cases[] = {
        { "nothing stored: the first frame", std::nullopt, { laptop }, true, first, false },
        { "on the laptop", Place { QPoint(60, 50), QSize(1100, 650), false }, { laptop }, true,
            QRect(60, 50, 1100, 650), false },
        { "on the second screen, still there", Place { QPoint(1500, 200), QSize(1400, 800), false },
            { laptop, monitor }, true, QRect(1500, 200, 1400, 800), false },
        { "reaching off the screen: moved back in", Place { QPoint(400, 300), QSize(1100, 650), false }, { laptop },
            true, QRect(180, 150, 1100, 650), false },
        { "left from a larger screen: cut to this one", Place { QPoint(0, 0), QSize(1900, 1000), false }, { laptop },
            true, QRect(0, 0, 1280, 800), false },
        { "below the minimum (an older, smaller minimum)", Place { QPoint(10, 10), QSize(800, 500), false }, { laptop },
            true, QRect(10, 10, 1040, 600), false },
        // The monitor it was on is unplugged: the size comes back, in the middle of the primary screen.
        { "its screen gone", Place { QPoint(1500, 200), QSize(1100, 650), false }, { laptop }, true,
            QRect(90, 75, 1100, 650), false },
        { "its screen gone, larger than the one left", Place { QPoint(1500, 200), QSize(1900, 1000), false },
            { laptop }, true, QRect(0, 0, 1280, 800), false },
        { "maximised", Place { QPoint(60, 50), QSize(1100, 650), true }, { laptop }, true, QRect(60, 50, 1100, 650),
            true },
        { "maximised, its screen gone", Place { QPoint(1500, 200), QSize(1100, 650), true }, { laptop }, true,
            QRect(90, 75, 1100, 650), true },
        // Wayland places windows itself: the size only.
        { "where the window system places windows", Place { QPoint(60, 50), QSize(1100, 650), true }, { laptop }, false,
            QRect(90, 75, 1100, 650), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowPlaces::Opening opening = WindowPlaces::opening(c.stored, first, kMinimum, c.screens, c.positions);
        EXPECT_EQ(opening.frame, c.expected) << text(opening.frame);
        EXPECT_EQ(opening.maximized, c.maximized);
    }

    // The mini window keeps only where it was; its size is its own.
    const QSize mini(480, 128);
    const QRect miniFirst(QPoint(800, 0), mini);
    const auto miniAt = [&](QPoint origin) {
        return WindowPlaces::opening(Place { origin, QSize(), false }, miniFirst, mini, { laptop }, true).frame;
    };
    EXPECT_EQ(miniAt(QPoint(700, 600)), QRect(QPoint(700, 600), mini));
    EXPECT_EQ(miniAt(QPoint(1100, 750)), QRect(QPoint(800, 672), mini)); // moved back onto the screen
    EXPECT_EQ(miniAt(QPoint(1500, 200)), miniFirst); // its screen gone
}

TEST(WindowPlacesTest, TheStoredFormReadsBackAndAnythingElseIsNoPlace)
{
    for (const Place& place : { Place { QPoint(-1280, 40), QSize(1100, 650), true },
             Place { QPoint(60, 50), QSize(1100, 650), false }, Place { QPoint(800, 0), QSize(), false } }) {
        EXPECT_EQ(WindowPlaces::fromValue(WindowPlaces::toValue(place)), place);
    }
    using V = DefaultsValue;
    const auto place = [](std::initializer_list<std::pair<const char*, V>> entries) {
        V::Dictionary values;
        for (const auto& [name, value] : entries)
            values.insert(QString::fromLatin1(name), value);
        return V::dictionary(values);
    };
    const struct {
        const char* name;
        V value;
    } refused[] = {
        { "nothing", V() },
        { "a number", V::number(3) },
        { "no y", place({ { "x", V::number(10) } }) },
        { "a text", place({ { "x", V::text("10") }, { "y", V::number(10) } }) },
        { "a fraction", place({ { "x", V::number(10.5) }, { "y", V::number(10) } }) },
        { "beyond any screen", place({ { "x", V::number(1e12) }, { "y", V::number(10) } }) },
        { "a width without a height",
            place({ { "x", V::number(0) }, { "y", V::number(0) }, { "width", V::number(800) } }) },
        { "no width",
            place({ { "x", V::number(0) }, { "y", V::number(0) }, { "width", V::number(0) },
                { "height", V::number(600) } }) },
        { "a negative height",
            place({ { "x", V::number(0) }, { "y", V::number(0) }, { "width", V::number(800) },
                { "height", V::number(-5) } }) },
    };
    for (const auto& c : refused)
        EXPECT_EQ(WindowPlaces::fromValue(c.value), std::nullopt) << c.name;
    // A maximised flag that is not a flag reads as not maximised.
    const std::optional<Place> odd = WindowPlaces::fromValue(place({ { "x", V::number(0) }, { "y", V::number(0) },
        { "width", V::number(800) }, { "height", V::number(600) }, { "maximized", V::text("yes") } }));
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->maximized);
}

} // namespace
} // namespace quillmere
