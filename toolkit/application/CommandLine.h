#pragma once

#include <string>
#include <vector>

// What the program was asked to do on its command line, decided before any Qt application exists,
// so that --help, --version and a wrong command line work without a display and never open a
// window. Qt's own standard options (-platform, -display, -style, ...) are recognised with their
// values and handed on to Qt untouched; everything after "--" is a file name.
struct CommandLine {
    enum Request {
        Start,       // open the window, with FileName loaded if there is one
        ShowHelp,    // print Usage() on standard output and end with 0
        ShowVersion, // print the version line on standard output and end with 0
        Refuse,      // print Error and Usage() on standard error and end with 2
        ConvertFiles // convert FileNames in place as FileMode says, or probe them; no window
    };
    // For ConvertFiles: what is done to each file.
    enum Mode {
        DosToWindows,
        WindowsToDos,
        Probe // count what each direction would change, change nothing
    };

    Request Action = Start;
    // The file to load at start, as given (relative names are relative to the working folder);
    // empty when there is none.
    std::string FileName;
    // For ConvertFiles: the mode, the names in their order ("-" for standard input), and whether
    // only failures are reported.
    Mode FileMode = DosToWindows;
    std::vector<std::string> FileNames;
    bool Quiet = false;
    // For Refuse: a German one-line message naming what is wrong.
    std::string Error;
    // The program name and Qt's own options with their values, in their order: the command line
    // Qt's application object is created from. File names never reach Qt, so a file called like
    // a Qt option is not taken for one.
    std::vector<std::string> QtArguments;
    // The platform chosen with -platform, empty when none was given.
    std::string Platform;
    // The folder chosen with -platformpluginpath, empty when none was given.
    std::string PlatformPluginPath;
    // Whether -display names the X display on the command line.
    bool DisplayGiven = false;

    static CommandLine Parse(int argc, const char* const* argv);

    // The short German usage text, ending in a line break.
    static std::string Usage();
};
