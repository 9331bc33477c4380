#include "CommandLine.h"

#include "Messages.h"

#include <array>
#include <string_view>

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
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument;
}

bool HasInlineQtValue(std::string_view name) {
    const std::size_t equals = name.find('=');
    return equals != std::string_view::npos &&
           Among(QtOptionsWithInlineValue, name.substr(0, equals));
}

CommandLine Refused(std::string message) {
    CommandLine line;
    line.Action = CommandLine::Refuse;
    line.Error = Msg::RefusalPrefix + std::move(message);
    return line;
}

} // namespace

CommandLine CommandLine::Parse(int argc, const char* const* argv) {
    CommandLine line;
    line.QtArguments.emplace_back(argc > 0 && argv[0] != nullptr ? argv[0] : "zeichwandel");
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i] == nullptr ? "" : argv[i];
        // An empty argument names no file (as a script passing an unset variable would).
        if (argument.empty()) continue;
        // A lone "-" is a name like any other; the program reads no standard input.
        const bool isOption = !optionsEnded && argument.size() > 1 && argument.front() == '-';
        if (!isOption) {
            if (!line.FileName.empty()) return Refused(Msg::TooManyFileNames);
            line.FileName = argument;
            continue;
        }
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
        const std::string_view name = OptionName(argument);
        if (Among(QtFlags, name) || HasInlineQtValue(name)) {
            line.QtArguments.emplace_back(argument);
            continue;
        }
        if (Among(QtOptionsWithValue, name)) {
            if (i + 1 >= argc || argv[i + 1] == nullptr)
                return Refused(Msg::OptionNeedsValue(argument));
            const std::string_view value = argv[++i];
            line.QtArguments.emplace_back(argument);
            line.QtArguments.emplace_back(value);
            if (name == "platform") line.Platform = value;
            if (name == "platformpluginpath") line.PlatformPluginPath = value;
            if (name == "display") line.DisplayGiven = true;
            continue;
        }
        return Refused(Msg::UnknownOption(argument));
    }
    return line;
}

std::string CommandLine::Usage() {
    return Msg::Usage;
}
