/*
 * Works out from the parsed command line and the environment variables whether Qt can open a
 * window, and on which window system. OfThisProcess reads the variables once; the other functions
 * take that copy as an argument. WaylandPluginPresent gathers the plugin folders and searches
 * them, and its answer is the flag ChooseWindowSystem takes. Both need the same command line and
 * environment, or the choice would rest on folders that do not belong to it.
 */
#include "WindowSystem.h"

#include <QLibraryInfo>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

// Unset and empty both give an empty string. The copy is needed because a later change of the
// environment may invalidate getenv's pointer.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// The parts of a list, without empty ones.
std::vector<std::string_view> Split(std::string_view list, char separator) {
    // The parts are views into the list's text, which must outlive them.
    std::vector<std::string_view> parts;
    while (!list.empty()) {
        // Without a further separator find gives npos, which min turns into the rest of the list.
        // "a::b" yields "a" and "b".
        const std::size_t end = std::min(list.find(separator), list.size());
        if (end > 0) parts.push_back(list.substr(0, end));
        // Skips the separator as well; behind the last part there is none, and removing more than
        // the view holds would be undefined.
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return parts;
}

// Qt's platform list holds names separated by ';', each perhaps with ":options".
bool NamesWaylandAlone(std::string_view platformList) {
    const std::vector<std::string_view> entries = Split(platformList, ';');
    // all_of is true for no entries, so a list such as ";" has to be ruled out first.
    // "wayland;xcb" does not count, since xcb is left to try.
    return !entries.empty() &&
           std::all_of(entries.begin(), entries.end(), [](std::string_view entry) {
               return entry.substr(0, entry.find(':')).starts_with("wayland");
           });
}

} // namespace

WindowSystemEnvironment WindowSystemEnvironment::OfThisProcess() {
    // The values follow the order of the struct's fields; all are strings, so the compiler would
    // not notice two of them swapped.
    return {Variable("DISPLAY"),
            Variable("WAYLAND_DISPLAY"),
            Variable("XDG_SESSION_TYPE"),
            Variable("QT_QPA_PLATFORM"),
            Variable("QT_QPA_PLATFORM_PLUGIN_PATH"),
            Variable("QT_PLUGIN_PATH")};
}

WindowSystemChoice ChooseWindowSystem(const CommandLine& line,
                                      const WindowSystemEnvironment& environment,
                                      bool waylandPluginPresent) {
    // -platform wins over QT_QPA_PLATFORM, as in Qt.
    const std::string& chosen = !line.Platform.empty() ? line.Platform : environment.QpaPlatform;
    // A named platform settles the matter here: "xcb" without any display still gives AsQtChooses.
    if (!chosen.empty()) {
        if (!waylandPluginPresent && NamesWaylandAlone(chosen))
            return WindowSystemChoice::WaylandPluginMissing;
        return WindowSystemChoice::AsQtChooses;
    }
    const bool wayland =
        !environment.WaylandDisplay.empty() || environment.SessionType == "wayland";
    const bool x11 = line.DisplayGiven || !environment.Display.empty();
    // With WAYLAND_DISPLAY set and the plugin missing, DISPLAY=":0" leads to X11InsteadOfWayland,
    // an empty DISPLAY without -display to WaylandPluginMissing.
    if (wayland && !waylandPluginPresent)
        return x11 ? WindowSystemChoice::X11InsteadOfWayland
                   : WindowSystemChoice::WaylandPluginMissing;
    return wayland || x11 ? WindowSystemChoice::AsQtChooses : WindowSystemChoice::NoDisplay;
}

std::vector<std::string> PlatformPluginFolders(const CommandLine& line,
                                               const WindowSystemEnvironment& environment,
                                               const std::string& qtPluginFolder,
                                               const std::string& programFolder) {
    std::vector<std::string> folders;
    const std::string& given =
        !line.PlatformPluginPath.empty() ? line.PlatformPluginPath : environment.PlatformPluginPath;
    if (!given.empty()) folders.push_back(given);
    for (std::string_view folder : Split(environment.PluginPath, ':'))
        folders.push_back(std::string(folder) + "/platforms");
    // An empty folder is left out, as it would otherwise become "/platforms" at the root of the
    // file system.
    for (const std::string& folder : {qtPluginFolder, programFolder})
        if (!folder.empty()) folders.push_back(folder + "/platforms");
    return folders;
}

bool HoldsWaylandPlugin(const std::vector<std::string>& folders) {
    namespace fs = std::filesystem;
    for (const std::string& folder : folders) {
        std::error_code error;
        // The error_code forms do not throw for a folder that is missing or unreadable: the error
        // ends this loop, and the search goes on with the next folder.
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            // A dangling link or an unreadable entry is no plugin, and the search goes on.
            std::error_code entryError;
            if (name.starts_with("libqwayland") && name.ends_with(".so") &&
                it->is_regular_file(entryError))
                return true;
        }
    }
    return false;
}

bool WaylandPluginPresent(const CommandLine& line, const WindowSystemEnvironment& environment) {
    // QLibraryInfo answers before the application object exists; only a qt.conf beside the
    // program, which the package does not ship, is read once that object is there.
    const std::string qtPlugins =
        QLibraryInfo::path(QLibraryInfo::PluginsPath).toLocal8Bit().toStdString();
    std::error_code error;
    // The link names the running program's file regardless of argv[0] and the working folder. If
    // it cannot be read, the empty string passed below drops that folder from the search.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return HoldsWaylandPlugin(PlatformPluginFolders(
        line, environment, qtPlugins, error ? std::string() : program.parent_path().string()));
}
