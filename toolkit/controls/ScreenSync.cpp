#include "ScreenSync.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

void WaitForWindowSystem() {
    // Qt's own round trip (QGuiApplication::sync) handles the events that arrive meanwhile, which
    // would run a click or a close of the window in the middle of the command.
    const auto* x11 = qGuiApp != nullptr
                          ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                          : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) return;
    xcb_connection_t* connection = x11->connection();
    // Any request with a reply: the server answers once it has done everything sent before it.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
