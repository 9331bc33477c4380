#pragma once

#include <QString>

#include <string>
#include <string_view>

// The program's German messages, each written once here. Messages for the error box end without
// a full stop, which the box adds; lines for the terminal are complete as they stand.
namespace Msg {

// Loading and saving.
inline std::string CannotOpen(const QString& path) {
    return QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(path).toStdString();
}
inline std::string CannotCreate(const QString& path) {
    return QStringLiteral("Datei %1 kann nicht erstellt werden").arg(path).toStdString();
}
inline constexpr const char* WriteFailed = "Stream-Write-Fehler";
inline constexpr const char* OverwriteTitle = "Warnung";
inline constexpr const char* OverwriteQuestion =
    "Die angegebene Datei existiert bereits. Soll sie überschrieben werden?";

// A text that does not fit into the pane, whether it comes from a file, the clipboard or a key.
inline constexpr const char* OverCapacity = "Text überschreitet Memo-Kapazität";

// Drops that name no one local file.
inline constexpr const char* OneFileAtATime = "Es kann nur eine Datei auf einmal geladen werden";
inline constexpr const char* OnlyLocalFiles = "Nur lokale Dateien können geladen werden";
inline constexpr const char* NoFolder = "Ein Ordner kann nicht geladen werden, nur eine Datei";

inline std::string NoProgramForLink(const QString& link) {
    return QStringLiteral("Für den Link %1 ist kein Programm eingerichtet").arg(link).toStdString();
}

// Whatever a command throws that carries no message of its own.
inline constexpr const char* UnknownError = "Unbekannter Fehler";

// Faults in a window's design or use, which the error box shows when the window cannot be built.
inline std::string PictureNotLoadable(const QString& path) {
    return QStringLiteral("Bild :/%1 kann nicht geladen werden").arg(path).toStdString();
}
inline std::string NumGlyphsOutOfRange(int highest, int count) {
    return QStringLiteral("NumGlyphs muss zwischen 1 und %1 liegen, nicht %2")
        .arg(highest)
        .arg(count)
        .toStdString();
}
inline constexpr const char* ActiveControlElsewhere =
    "ActiveControl muss ein Steuerelement dieses Fensters sein";
inline std::string FormNotAt96Dpi(int pixelsPerInch) {
    return "Formulare werden mit 96 dpi entworfen, nicht mit " + std::to_string(pixelsPerInch);
}
inline std::string MissingComponent(const QString& form, const QString& name,
                                    const char* className) {
    return QStringLiteral("Das Formular %1 enthält keine Komponente %2 der Klasse %3")
        .arg(form, name, QLatin1String(className))
        .toStdString();
}
inline std::string ListIndexOutOfBounds(int index) {
    return "Listenindex überschreitet das Maximum (" + std::to_string(index) + ")";
}

// The command line, written to the terminal.
inline constexpr const char* NoDisplay =
    "zeichwandel: keine grafische Anzeige erreichbar; das Programm braucht eine Desktop-Sitzung "
    "(DISPLAY oder WAYLAND_DISPLAY).";
// Starts every line that refuses a command line.
inline constexpr const char* RefusalPrefix = "zeichwandel: ";
inline constexpr const char* TooManyFileNames =
    "mehr als ein Dateiname angegeben; es wird nur eine Datei geöffnet.";
inline std::string OptionNeedsValue(std::string_view option) {
    return "die Option " + std::string(option) + " braucht einen Wert.";
}
inline std::string UnknownOption(std::string_view option) {
    return "unbekannte Option \"" + std::string(option) + "\".";
}
inline constexpr const char* Usage =
    "Aufruf: zeichwandel [OPTION] [--] [DATEI]\n"
    "Repariert die deutschen Umlaute in Texten zwischen DOS (Codepage 437/850) und "
    "Windows (Windows-1252).\n"
    "Mit DATEI öffnet sich das Fenster mit dieser Datei, geladen wie mit \"Text laden\".\n"
    "\n"
    "  -h, --help     diese Hilfe zeigen und beenden\n"
    "      --version  die Version zeigen und beenden\n"
    "      --         alles Weitere ist der Dateiname, auch wenn er mit - beginnt\n"
    "\n"
    "Die Standardoptionen von Qt (-platform, -display, -style ...) werden an Qt "
    "weitergegeben.\n"
    "Rückgabewert: 0 bei Erfolg, 1 ohne grafische Anzeige oder bei einem Fehler beim "
    "Start, 2 bei einem falschen Aufruf.\n";

} // namespace Msg
