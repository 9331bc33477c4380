#include "Application.h"
#include "BatchRun.h"
#include "CommandLine.h"
#include "DosToWin.h"
#include "FileNames.h"
#include "FirstPaint.h"
#include "Messages.h"
#include "ProgramIdentity.h"
#include "RunGuarded.h"
#include "WindowSystem.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

static_assert(LargestFileBytes == TMemo::Capacity, "the file tool takes what the window takes");

BatchMode FileModeOf(CommandLine::Mode mode) {
    switch (mode) {
    case CommandLine::DosToWindows:
        return BatchMode::DosToWindows;
    case CommandLine::WindowsToDos:
        return BatchMode::WindowsToDos;
    case CommandLine::Probe:
        break;
    }
    return BatchMode::Probe;
}

// Answers what needs no window (help, version, a wrong call, the file tool), with the exit code;
// nothing for a command line that starts it.
std::optional<int> AnswerWithoutWindow(const CommandLine& line) {
    switch (line.Action) {
    case CommandLine::ShowHelp:
        std::fputs(CommandLine::Usage().c_str(), stdout);
        return EXIT_SUCCESS;
    case CommandLine::ShowVersion:
        std::printf("%s %s\n", ProgramIdentity::DisplayName, ProgramIdentity::FileVersion);
        return EXIT_SUCCESS;
    case CommandLine::Refuse:
        std::fprintf(stderr, "%s\n%s", line.Error.c_str(), CommandLine::Usage().c_str());
        return 2;
    case CommandLine::ConvertFiles:
        return RunFileTool(FileModeOf(line.FileMode), line.FileNames, line.Quiet);
    case CommandLine::Start:
        break;
    }
    return std::nullopt;
}

// Says what keeps the window from any window system, with the exit code; nothing where Qt may
// start, with "-platform xcb" added to Qt's arguments where Wayland lacks its plugin but X11 is
// there. An option, not QT_QPA_PLATFORM: the programs the mail link starts keep their own choice.
std::optional<int> PrepareWindowSystem(const CommandLine& line,
                                       std::vector<std::string>& qtArguments) {
    const WindowSystemEnvironment environment = WindowSystemEnvironment::OfThisProcess();
    switch (ChooseWindowSystem(line, environment, WaylandPluginPresent(line, environment))) {
    case WindowSystemChoice::NoDisplay:
        std::fprintf(stderr, "%s\n", Msg::NoDisplay);
        return EXIT_FAILURE;
    case WindowSystemChoice::WaylandPluginMissing:
        std::fprintf(stderr, "%s\n", Msg::WaylandPluginMissing);
        return EXIT_FAILURE;
    case WindowSystemChoice::X11InsteadOfWayland:
        std::fprintf(stderr, "%s\n", Msg::WaylandPluginMissingUsingX11);
        qtArguments.insert(qtArguments.begin() + 1, {"-platform", "xcb"});
        break;
    case WindowSystemChoice::AsQtChooses:
        break;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    // Under a file size limit a save that grows past it would otherwise kill the program, and the
    // pane's text with it; ignored, the write fails and the save reports "Stream-Write-Fehler".
    std::signal(SIGXFSZ, SIG_IGN);

    const CommandLine line = CommandLine::Parse(argc, argv);
    if (const std::optional<int> code = AnswerWithoutWindow(line)) return *code;
    // Qt gets its own options only; it may take them out of this list, which must outlive it.
    std::vector<std::string> qtArguments = line.QtArguments;
    if (const std::optional<int> code = PrepareWindowSystem(line, qtArguments)) return *code;

    std::vector<char*> qtArgv;
    for (std::string& argument : qtArguments)
        qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArguments.size());

    TApplication application(qtArgc, qtArgv.data());
    try {
        Application->Initialize();
        Application->SetIdentity({ProgramIdentity::DisplayName, ProgramIdentity::DesktopId,
                                  ProgramIdentity::WindowIcon, ProgramIdentity::FileVersion,
                                  ProgramIdentity::ProductVersion});
        Application->SetTitle(QString::fromUtf8(ProgramIdentity::DisplayName));
        Application->CreateForm(Form1);
    } catch (const std::exception& error) {
        // A window that cannot be built is reported like any other error; then there is
        // nothing to run.
        Application->HandleException(error);
        return 1;
    }
    if (!line.FileName.empty()) {
        // Loaded once the window is on the screen: the user sees it (empty, with the wait cursor)
        // while the file is read, an error box has it as its parent, and the window stays open
        // whatever the file holds. The name's bytes as given, also where they are no UTF-8.
        const QString path = FileNameFromBytes(line.FileName);
        AfterFirstPaint(*Form1, [path] { RunGuarded([&] { Form1->LoadFile(path); }); });
    }
    return Application->Run();
}
