// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windowhints.h"

#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>

#include <cstring>
#include <dlfcn.h>
#include <wayland-client.h>

namespace platform {

void prepareDesktop() {
    // Qt 6.4's own Wayland title bar offers maximize, minimize and resizing whatever the
    // window's flags, and it is drawn only with the EGL client buffer integration, which loads
    // Mesa and LLVM (50 MB) into a program that draws no GL. The window draws its own title
    // bar instead (windowframe).
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
}

namespace {

class FixedSizeKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            auto* window = static_cast<QWidget*>(watched);
            const Qt::WindowStates states = window->windowState();
            constexpr Qt::WindowStates taken = Qt::WindowMaximized | Qt::WindowFullScreen;
            if (states & taken)
                window->setWindowState(states & ~taken);
        }
        return false;
    }
};

// Whether the compositor offers to draw the title bars (xdg-decoration), asked on a
// connection of our own through the libwayland-client that Qt's Wayland plugin has loaded:
// the program does not link it, so it runs where that plugin is not installed.
bool compositorDecorates() {
    void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return false;
    const auto symbol = [library](const char* name) { return dlsym(library, name); };
    const auto connect =
        reinterpret_cast<decltype(&wl_display_connect)>(symbol("wl_display_connect"));
    const auto disconnect =
        reinterpret_cast<decltype(&wl_display_disconnect)>(symbol("wl_display_disconnect"));
    const auto roundtrip =
        reinterpret_cast<decltype(&wl_display_roundtrip)>(symbol("wl_display_roundtrip"));
    const auto marshal = reinterpret_cast<decltype(&wl_proxy_marshal_constructor)>(
        symbol("wl_proxy_marshal_constructor"));
    const auto addListener =
        reinterpret_cast<decltype(&wl_proxy_add_listener)>(symbol("wl_proxy_add_listener"));
    const auto destroy = reinterpret_cast<decltype(&wl_proxy_destroy)>(symbol("wl_proxy_destroy"));
    const auto* registryInterface =
        static_cast<const wl_interface*>(symbol("wl_registry_interface"));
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

void keepFixedSize(QWidget* window) { window->installEventFilter(new FixedSizeKeeper(window)); }

bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

bool needsOwnTitleBar() {
    static const bool needed = onWayland() && !compositorDecorates();
    return needed;
}

} // namespace platform
