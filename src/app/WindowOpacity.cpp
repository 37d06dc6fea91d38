/*
 * Decides whether a fade of window opacity can be seen. isShown returns the test override when one
 * is set. Otherwise it needs the xcb platform, takes the X connection through Qt's native
 * interface, and asks compositorRuns whether the _NET_WM_CM_S<n> selection of the display's
 * default screen has an owner. Nothing is cached, so each call waits on up to two server replies.
 */
#include "app/WindowOpacity.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace quillmere::WindowOpacity {
namespace {

std::optional<bool>& shownForTesting()
{
    // A function-local static, so the override exists before its first use; an empty optional
    // means the platform is asked.
    static std::optional<bool> shown;
    return shown;
}

// The screen number of the display the application opened ("host:0.1" is screen 1).
int defaultScreen()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // The dot is searched for only after the last colon, so a dot in the host part is ignored:
    // "a.b:0" gives screen 0.
    const qsizetype dot = display.indexOf('.', colon + 1);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok && screen >= 0 ? screen : 0;
}

} // namespace

bool compositorRuns(xcb_connection_t* connection, int screen)
{
    if (!connection || xcb_connection_has_error(connection))
        return false;
    // Screen 1 gives "_NET_WM_CM_S1".
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    const xcb_intern_atom_cookie_t atomCookie
        = xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData());
    // xcb replies are allocated with malloc and belong to the caller; unique_ptr with std::free
    // releases them on every return path.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
    // Only-if-exists: no atom of that name, no compositing manager ever claimed it.
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool isShown()
{
    if (const std::optional<bool> shown = shownForTesting())
        return *shown;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && compositorRuns(x11->connection(), defaultScreen());
}

void setShownForTesting(std::optional<bool> shown)
{
    shownForTesting() = shown;
}

} // namespace quillmere::WindowOpacity
