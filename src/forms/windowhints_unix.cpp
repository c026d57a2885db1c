// SPDX-License-Identifier: GPL-3.0-or-later
// The hints for X11 window managers and Wayland compositors.
#include "forms/windowhints.h"
#include "forms/windowhints_common.h"

#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <wayland-client.h>
#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace forms {

void prepareDesktop() {
    // Qt 6.4's own Wayland title bar offers maximize, minimize and resizing whatever the
    // window's flags, and it is drawn only with the EGL client buffer integration, which loads
    // Mesa and LLVM (50 MB) into a program that draws no GL. The window draws its own title
    // bar instead (windowframe).
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
}

namespace {

// A function of the library that a Qt plugin has loaded, by its declaration's type.
template <auto declared> auto loaded(void* library, const char* name) {
    return reinterpret_cast<decltype(declared)>(dlsym(library, name));
}

// Qt's xcb plugin offers every window's resize function and handle in its Motif hints, fixed
// size or not, whatever the window flags; a window manager that reads them (Openbox, xfwm4)
// then offers resizing and maximizing. The hints are set anew: moving and closing, a border,
// a title and its menu. Through the libxcb that Qt's xcb plugin has loaded, as for Wayland.
void offerMoveAndCloseOnly(QWidget* window) {
#if QT_CONFIG(xcb)
    // The offscreen platform answers for X11 too, with no connection.
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !x11->connection())
        return;
    void* library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return;
    const auto intern = loaded<&xcb_intern_atom>(library, "xcb_intern_atom");
    const auto internReply = loaded<&xcb_intern_atom_reply>(library, "xcb_intern_atom_reply");
    const auto changeProperty = loaded<&xcb_change_property>(library, "xcb_change_property");
    const auto flush = loaded<&xcb_flush>(library, "xcb_flush");
    if (intern && internReply && changeProperty && flush) {
        xcb_connection_t* connection = x11->connection();
        static constexpr char name[] = "_MOTIF_WM_HINTS";
        if (xcb_intern_atom_reply_t* reply =
                internReply(connection, intern(connection, 0, sizeof name - 1, name), nullptr)) {
            enum : uint32_t { functions = 1, decorations = 2 };
            enum : uint32_t { move = 4, close = 32 };
            enum : uint32_t { border = 2, title = 8, menu = 16 };
            const uint32_t hints[5] = {functions | decorations, move | close, border | title | menu,
                                       0, 0};
            changeProperty(connection, XCB_PROP_MODE_REPLACE,
                           static_cast<xcb_window_t>(window->winId()), reply->atom, reply->atom, 32,
                           5, hints);
            flush(connection);
            std::free(reply);
        }
    }
    dlclose(library);
#else
    Q_UNUSED(window);
#endif
}

// Whether the compositor offers to draw the title bars (xdg-decoration), asked on a
// connection of our own through the libwayland-client that Qt's Wayland plugin has loaded:
// the program does not link it, so it runs where that plugin is not installed.
bool compositorDecorates() {
    void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return false;
    const auto connect = loaded<&wl_display_connect>(library, "wl_display_connect");
    const auto disconnect = loaded<&wl_display_disconnect>(library, "wl_display_disconnect");
    const auto roundtrip = loaded<&wl_display_roundtrip>(library, "wl_display_roundtrip");
    const auto marshal =
        loaded<&wl_proxy_marshal_constructor>(library, "wl_proxy_marshal_constructor");
    const auto addListener = loaded<&wl_proxy_add_listener>(library, "wl_proxy_add_listener");
    const auto destroy = loaded<&wl_proxy_destroy>(library, "wl_proxy_destroy");
    const auto* registryInterface =
        static_cast<const wl_interface*>(dlsym(library, "wl_registry_interface"));
    bool found = false;
    if (connect && disconnect && roundtrip && marshal && addListener && destroy &&
        registryInterface) {
        if (wl_display* display = connect(nullptr)) {
            static const wl_registry_listener listener{
                [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
                    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
                        *static_cast<bool*>(data) = true;
                },
                [](void*, wl_registry*, uint32_t) {}};
            wl_proxy* registry = marshal(reinterpret_cast<wl_proxy*>(display),
                                         WL_DISPLAY_GET_REGISTRY, registryInterface, nullptr);
            if (registry) {
                addListener(
                    registry,
                    reinterpret_cast<void (**)(void)>(const_cast<wl_registry_listener*>(&listener)),
                    &found);
                roundtrip(display);
                destroy(registry);
            }
            disconnect(display);
        }
    }
    dlclose(library);
    return found;
}

} // namespace

void keepFixedSize(QWidget* window) { takeBackMaximizing(window, offerMoveAndCloseOnly); }

bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

bool needsOwnTitleBar() {
    static const bool needed = onWayland() && !compositorDecorates();
    return needed;
}

} // namespace forms
