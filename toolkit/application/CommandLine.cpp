/*
 * Sorts the command line in one pass from left to right into file names, the program's own options
 * and Qt's options, using the name tables below. Help, version and an argument that is wrong by
 * itself return from inside the loop, so the first of them decides: "--help" before an unknown
 * option shows the help, after it the refusal wins. Rules that join several arguments are checked
 * after the loop, where their order no longer matters. All texts come from Msg, and nothing here
 * prints or calls Qt.
 */
#include "CommandLine.h"

#include "Messages.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Qt's standard options as its application objects and the X11 platform take them from the
// command line. Qt reads "--name" like "-name".
constexpr std::array<std::string_view, 17> QtOptionsWithValue = {"platform",
                                                                 "platformpluginpath",
                                                                 "platformtheme",
                                                                 "plugin",
                                                                 "qwindowgeometry",
                                                                 "geometry",
                                                                 "qwindowtitle",
                                                                 "title",
                                                                 "qwindowicon",
                                                                 "icon",
                                                                 "session",
                                                                 "style",
                                                                 "stylesheet",
                                                                 "display",
                                                                 "name",
                                                                 "visual",
                                                                 "qmljsdebugger"};
// These take no value. A name in the wrong table would either swallow the file name behind it or
// leave its own value over as a file name.
constexpr std::array<std::string_view, 7> QtFlags = {
    "reverse", "testability", "widgetcount", "nograb", "dograb", "qdevel", "qdebug"};
// Options Qt also takes as "-name=value".
constexpr std::array<std::string_view, 3> QtOptionsWithInlineValue = {"style", "stylesheet",
                                                                      "qmljsdebugger"};

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::string_view candidate : names)
        if (candidate == name) return true;
    return false;
}

// The option's name without its one or two leading dashes.
std::string_view OptionName(std::string_view argument) {
    // Needs at least one character, which Parse ensures by passing only options of two or more.
    // "-style" and "--style" both become "style"; "---style" keeps one dash, matches no table and
    // is refused.
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument;
}

// Only the first '=' splits, so a value may contain more of them. "style=fusion" is looked up as
// "style" and accepted, while "platform=xcb" is refused as unknown because platform is not in the
// inline table.
bool HasInlineQtValue(std::string_view name) {
    const std::size_t equals = name.find('=');
    return equals != std::string_view::npos &&
           Among(QtOptionsWithInlineValue, name.substr(0, equals));
}

// Starts from a fresh CommandLine, so names and Qt arguments collected before the mistake do not
// reach the caller.
CommandLine Refused(std::string message) {
    CommandLine line;
    line.Action = CommandLine::Refuse;
    line.Error = Msg::RefusalPrefix + std::move(message);
    return line;
}

// The file modes, each with its option names.
struct ModeOption {
    std::string_view name;
    CommandLine::Mode mode;
};
// Two spellings share Probe, which is why Parse compares modes and not names.
constexpr std::array<ModeOption, 4> ModeOptions = {
    {{"--dos-nach-windows", CommandLine::DosToWindows},
     {"--windows-nach-dos", CommandLine::WindowsToDos},
     {"--pruefen", CommandLine::Probe},
     {"--probe", CommandLine::Probe}}};

// Compares the whole argument with its dashes, so "-probe" is no mode. The pointer leads into the
// constant table and stays valid, which lets Parse keep it across the loop; null means the
// argument is no file mode.
const ModeOption* ModeNamed(std::string_view argument) {
    for (const ModeOption& option : ModeOptions)
        if (option.name == argument) return &option;
    return nullptr;
}

} // namespace

// Example: "prog -platform xcb a.txt" gives QtArguments {prog, -platform, xcb}, Platform "xcb" and
// FileName "a.txt", with Action left at Start.
CommandLine CommandLine::Parse(int argc, const char* const* argv) {
    CommandLine line;
    // The first entry is the program name even when argc is 0, so Qt's options begin at index 1 as
    // in an ordinary argv.
    line.QtArguments.emplace_back(argc > 0 && argv[0] != nullptr ? argv[0] : "zeichwandel");
    std::vector<std::string> names;
    const ModeOption* mode = nullptr;
    std::string quietOption;   // as written, for the refusal without a file mode
    std::string firstQtOption; // the same for Qt's options with a file mode
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i] == nullptr ? "" : argv[i];
        // An empty argument names no file (as a script passing an unset variable would).
        if (argument.empty()) continue;
        // A lone "-" is a name like any other; with a file mode it stands for standard input.
        const bool isOption = !optionsEnded && argument.size() > 1 && argument.front() == '-';
        if (!isOption) {
            names.emplace_back(argument);
            continue;
        }
        // Only the first "--" is dropped; a second one is already past the end of the options and
        // counts as a file name.
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            line.Action = ShowHelp;
            return line;
        }
        if (argument == "--version") {
            line.Action = ShowVersion;
            return line;
        }
        if (const ModeOption* named = ModeNamed(argument)) {
            // Repeating a mode is allowed, also in its other spelling: "--pruefen --probe" passes,
            // and later messages use the last spelling. Two different modes are refused.
            if (mode != nullptr && mode->mode != named->mode)
                return Refused(Msg::ModesExcludeEachOther(mode->name, named->name));
            mode = named;
            continue;
        }
        if (argument == "-q" || argument == "--leise") {
            quietOption = argument;
            continue;
        }
        const std::string_view name = OptionName(argument);
        if (Among(QtFlags, name) || HasInlineQtValue(name)) {
            if (firstQtOption.empty()) firstQtOption = argument;
            line.QtArguments.emplace_back(argument);
            continue;
        }
        if (Among(QtOptionsWithValue, name)) {
            // The next argument is the value whatever it looks like, so "-title --help" sets a
            // title and shows no help. The ++i below keeps the loop from reading the value again
            // as an option or a file name.
            if (i + 1 >= argc || argv[i + 1] == nullptr)
                return Refused(Msg::OptionNeedsValue(argument));
            if (firstQtOption.empty()) firstQtOption = argument;
            const std::string_view value = argv[++i];
            line.QtArguments.emplace_back(argument);
            line.QtArguments.emplace_back(value);
            // Copies for the choice of the window system, which happens before Qt reads its
            // arguments. The name has lost its dashes, so "--platform" counts too; when an option
            // is repeated the last value stays, and an empty value counts as none given.
            if (name == "platform") line.Platform = value;
            if (name == "platformpluginpath") line.PlatformPluginPath = value;
            if (name == "display") line.DisplayGiven = true;
            continue;
        }
        return Refused(Msg::UnknownOption(argument));
    }
    // The order of the checks picks the message when several apply: "--probe -q" without a name is
    // refused for the missing name, not for the "-q".
    if (mode != nullptr) {
        // Converting files opens no window, so an option for the window is a mistake.
        if (!firstQtOption.empty())
            return Refused(Msg::WindowOptionWithFileMode(firstQtOption, mode->name));
        if (names.empty()) return Refused(Msg::FileModeWithoutNames(mode->name));
        // A probe's lines are its result; there is nothing to leave out.
        if (!quietOption.empty() && mode->mode == Probe)
            return Refused(Msg::QuietWithoutFileMode(quietOption));
        line.Action = ConvertFiles;
        line.FileMode = mode->mode;
        line.FileNames = std::move(names);
        line.Quiet = !quietOption.empty();
        return line;
    }
    if (!quietOption.empty()) return Refused(Msg::QuietWithoutFileMode(quietOption));
    if (names.size() > 1) return Refused(Msg::TooManyFileNames);
    // At most one name is left here; with none, FileName stays empty and the window opens without
    // a file.
    if (!names.empty()) line.FileName = std::move(names.front());
    return line;
}

std::string CommandLine::Usage() {
    return Msg::Usage;
}
