#pragma once

#include "CommandLine.h"

#include <string>
#include <vector>

// Which window system the program starts on, decided before Qt's application exists. Qt tries
// Wayland first where the session says it is one (WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland),
// then X11; without its Wayland platform plugin (the package qt6-wayland) and without an X display
// it ends with the same words as when there is no display at all, while the desktop is right there.
// So the missing plugin is named, and where an X display is at hand too (XWayland), the program
// starts on X11 straight away instead of after Qt's English warning.

// The variables the choice reads; an empty one counts as unset, as in the shell's test -z.
struct WindowSystemEnvironment {
    std::string Display;            // DISPLAY
    std::string WaylandDisplay;     // WAYLAND_DISPLAY
    std::string SessionType;        // XDG_SESSION_TYPE
    std::string QpaPlatform;        // QT_QPA_PLATFORM
    std::string PlatformPluginPath; // QT_QPA_PLATFORM_PLUGIN_PATH
    std::string PluginPath;         // QT_PLUGIN_PATH, folders separated by ':'

    static WindowSystemEnvironment OfThisProcess();
};

enum class WindowSystemChoice {
    AsQtChooses,          // Qt starts as it would by itself
    X11InsteadOfWayland,  // Wayland without its plugin, an X display beside it: start on xcb
    WaylandPluginMissing, // Wayland without its plugin and nothing else: name the package, end
    NoDisplay             // no window system at all: say so, end
};

// A platform chosen on purpose (-platform, or QT_QPA_PLATFORM) is kept: only where it names
// Wayland alone and the plugin is missing does the program say so instead of Qt. A platform that
// is named but cannot connect is found out only when Qt tries.
WindowSystemChoice ChooseWindowSystem(const CommandLine& line,
                                      const WindowSystemEnvironment& environment,
                                      bool waylandPluginPresent);

// The folders Qt looks for platform plugins in, in its order: the one given by -platformpluginpath
// or QT_QPA_PLATFORM_PLUGIN_PATH as it is, then "platforms" in each folder of QT_PLUGIN_PATH, in
// Qt's own plugin folder and in the program's folder.
std::vector<std::string> PlatformPluginFolders(const CommandLine& line,
                                               const WindowSystemEnvironment& environment,
                                               const std::string& qtPluginFolder,
                                               const std::string& programFolder);

// Whether one of the folders holds a Wayland platform plugin (libqwayland-generic.so,
// libqwayland-egl.so, ...).
bool HoldsWaylandPlugin(const std::vector<std::string>& folders);

// HoldsWaylandPlugin over the folders this process's Qt would search.
bool WaylandPluginPresent(const CommandLine& line, const WindowSystemEnvironment& environment);
