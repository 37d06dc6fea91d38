/*
 * Holds the pure geometry of reopening windows and the keeper that applies it. toValue and
 * fromValue convert a Place to and from a defaults dictionary. opening chooses a frame from the
 * stored place, the first frame and the screens, through screenOf and fitted. WindowPlaceKeeper
 * reads the stored place once in its constructor, sizes and moves the window, then watches the
 * window's move, resize and state events and writes any changed place back through record.
 * m_stored mirrors what was last read or written, so an unchanged place is never written again.
 */
#include "app/WindowPlaces.h"

#include "platform/Defaults.h"
#include "player/MiniWindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quillmere {

namespace WindowPlaces {

namespace {

const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kMaximized = QStringLiteral("maximized");

// A coordinate of the stored form: a whole number a screen can have.
std::optional<int> coordinate(const DefaultsValue::Dictionary& values, const QString& name)
{
    const std::optional<qint64> value = values.value(name).toInteger();
    // 2^20 = 1048576 bounds both coordinates and sizes, keeping them well inside int; a stored
    // value beyond it rejects the place instead of being clamped.
    constexpr qint64 kLimit = 1 << 20;
    if (!value || *value < -kLimit || *value > kLimit)
        return std::nullopt;
    return int(*value);
}

// The start of a span of `length` moved inside [low, low + room): where it
// does not fit, at `low`.
int kept(int start, int length, int low, int room)
{
    // Start 1900, length 400, low 0, room 1920: min(1900, 1520) gives 1520. With length 2000, min
    // gives -80 and max lifts it to 0.
    return std::max(low, std::min(start, low + room - length));
}

} // namespace

DefaultsValue toValue(const Place& place)
{
    DefaultsValue::Dictionary values { { kX, DefaultsValue::number(place.origin.x()) },
        { kY, DefaultsValue::number(place.origin.y()) } };
    if (place.size.isValid()) {
        values.insert(kWidth, DefaultsValue::number(place.size.width()));
        values.insert(kHeight, DefaultsValue::number(place.size.height()));
        values.insert(kMaximized, DefaultsValue::boolean(place.maximized));
    }
    return DefaultsValue::dictionary(values);
}

std::optional<Place> fromValue(const DefaultsValue& value)
{
    if (value.type() != DefaultsValue::Type::Dictionary)
        return std::nullopt;
    const DefaultsValue::Dictionary values = value.toDictionary();
    const std::optional<int> x = coordinate(values, kX);
    const std::optional<int> y = coordinate(values, kY);
    if (!x || !y)
        return std::nullopt;
    Place place { QPoint(*x, *y), QSize(), false };
    // Neither size key present means a position-only place. If only one is present, or either is
    // not positive, the whole value is rejected.
    if (!values.contains(kWidth) && !values.contains(kHeight))
        return place;
    const std::optional<int> width = coordinate(values, kWidth);
    const std::optional<int> height = coordinate(values, kHeight);
    if (!width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    place.size = QSize(*width, *height);
    // A missing or non-boolean "maximized" reads as not maximised.
    place.maximized = values.value(kMaximized).toBool().value_or(false);
    return place;
}

QRect fitted(const QRect& frame, const QSize& minimum, const QRect& available)
{
    // The size is cut to the area first and then raised to the minimum, so the minimum wins. An
    // area 500 high with a minimum of 600 gives 600, and kept then puts the frame at the area's
    // top.
    const QSize size = frame.size().boundedTo(available.size()).expandedTo(minimum);
    return QRect(QPoint(kept(frame.x(), size.width(), available.x(), available.width()),
                     kept(frame.y(), size.height(), available.y(), available.height())),
        size);
}

QRect centred(const QSize& size, const QSize& minimum, const QRect& available)
{
    QRect frame(QPoint(), size.boundedTo(available.size()).expandedTo(minimum));
    frame.moveCenter(available.center());
    return fitted(frame, minimum, available);
}

std::optional<QRect> screenOf(const QRect& frame, const QList<QRect>& screens)
{
    std::optional<QRect> best;
    qint64 bestArea = 0;
    for (const QRect& screen : screens) {
        const QRect common = screen.intersected(frame);
        // The product is taken in 64 bits. Only a strictly larger overlap replaces the best, so
        // ties keep the earlier screen, and a frame that touches no screen leaves the result
        // empty.
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    return best;
}

Opening opening(const std::optional<Place>& stored, const QRect& first, const QSize& minimum,
    const QList<QRect>& screens, bool positions)
{
    if (!stored || screens.isEmpty())
        return { first, false };
    // A place stored without a size takes the size of the first frame.
    const QSize size = stored->size.isValid() ? stored->size : first.size();
    const QRect frame(stored->origin, size);
    if (positions) {
        if (const std::optional<QRect> screen = screenOf(frame, screens))
            return { fitted(frame, minimum, *screen), stored->maximized };
    }
    // Reached when positions are ignored or no screen overlaps the stored frame: the stored size
    // is centred on first and fitted to the first area in screens.
    QRect sized(QPoint(), size);
    sized.moveCenter(first.center());
    return { fitted(sized, minimum, screens.first()), stored->maximized };
}

} // namespace WindowPlaces

namespace {

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

} // namespace

WindowPlaceKeeper::WindowPlaceKeeper(
    QWidget& window, Defaults& defaults, DefaultsKey key, bool keepSize, const QRect& first)
    : QObject(&window)
    , m_window(window)
    , m_defaults(defaults)
    , m_key(key)
    , m_keepSize(keepSize)
{
    m_stored = WindowPlaces::fromValue(defaults.value(key));
    std::optional<WindowPlaces::Place> stored = m_stored;
    // Without keepSize, the stored size and maximised state are dropped, so only the origin is
    // used and the window keeps its own size.
    if (stored && !keepSize)
        stored = WindowPlaces::Place { stored->origin, QSize(), false };
    const WindowPlaces::Opening opening = WindowPlaces::opening(
        stored, first, window.minimumSize(), availableAreas(), MiniWindowPlacement::windowSystemPlacesWindows());
    if (keepSize)
        window.resize(opening.frame.size());
    window.move(opening.frame.topLeft());
    if (opening.maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    // m_normal starts at the opening frame, so a window that opens maximised already has a place
    // to go back to before it is ever moved.
    m_normal = { opening.frame.topLeft(), keepSize ? opening.frame.size() : QSize(), false };
    window.installEventFilter(this);
}

bool WindowPlaceKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize
            || event->type() == QEvent::WindowStateChange))
        record();
    // The base result is returned, so the events still reach the window.
    return QObject::eventFilter(watched, event);
}

void WindowPlaceKeeper::record()
{
    const Qt::WindowStates state = m_window.windowState();
    // Geometry while minimised or full screen is not a place to come back to, and a hidden
    // window's moves are not written.
    if (!m_window.isVisible() || (state & (Qt::WindowMinimized | Qt::WindowFullScreen)))
        return;
    const bool maximized = state & Qt::WindowMaximized;
    // While the window is maximised, m_normal keeps the last unmaximised frame, so the stored
    // place is the one the window restores to.
    if (!maximized)
        m_normal = { m_window.pos(), m_keepSize ? m_window.size() : QSize(), false };
    WindowPlaces::Place place = m_normal;
    // The maximised flag is kept only together with the size.
    place.maximized = m_keepSize && maximized;
    if (place == m_stored)
        return;
    m_stored = place;
    m_defaults.set(m_key, WindowPlaces::toValue(place));
}

} // namespace quillmere
