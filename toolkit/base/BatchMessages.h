#pragma once

#include <cstddef>
#include <string>

// The German lines of the file tool (converting files from the command line, without a window),
// each written once here. A file shows by its name as ShownFileName shows it, given here as
// UTF-8; every line is complete as it stands, with its full stop.
namespace Msg {

inline std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}
inline std::string Letters(std::size_t count) {
    return Counted(count, "Buchstabe", "Buchstaben");
}

// Standard input and output, which the name "-" stands for.
inline constexpr const char* StandardInputName = "(Standardeingabe)";

// One line per file as it is done.
inline std::string FileConverted(const std::string& name, std::size_t letters) {
    return name + ": " + Letters(letters) + " umgewandelt.";
}
inline std::string FileNeedsNothing(const std::string& name) {
    return name + ": nichts umzuwandeln, unverändert.";
}
inline std::string FileLeftAlone(const std::string& name, const std::string& why) {
    return name + ": Fehler: " + why + "; unverändert.";
}
// Where "unverändert" would not be true: standard input, half passed on, or a file even putting
// back failed for, where why says where its old text lies.
inline std::string FileFailed(const std::string& name, const std::string& why) {
    return name + ": Fehler: " + why + '.';
}

// Where memory ran out while a file was worked on or told; a whole line, made without memory.
inline constexpr const char* FileLostToMemory =
    "zeichwandel: nicht genug Arbeitsspeicher, um eine Datei umzuwandeln oder zu melden; sie ist "
    "unverändert oder ganz umgewandelt.\n";

// Why a file was left alone; the messages of loading and saving serve too.
inline constexpr const char* NotFound = "nicht gefunden";
inline constexpr const char* IsAFolder = "ein Ordner";
inline constexpr const char* NotARegularFile = "keine gewöhnliche Datei (FIFO, Gerät oder Socket)";
inline constexpr const char* OverOneGiB = "größer als 1 GiB";
inline constexpr const char* OverFileSizeLimit = "größer als die erlaubte Dateigröße (ulimit -f)";
inline constexpr const char* ChangedMeanwhile =
    "während des Umwandelns von einem anderen Programm verändert";
inline constexpr const char* NoMemoryForFile = "nicht genug Arbeitsspeicher für die Datei";
inline constexpr const char* NoRoomLeft = "kein Platz mehr auf dem Datenträger";
inline constexpr const char* InputNotReadable = "die Standardeingabe kann nicht gelesen werden";
inline constexpr const char* OutputClosed = "die Standardausgabe ist geschlossen";
inline constexpr const char* OutputNotWritable =
    "auf die Standardausgabe kann nicht geschrieben werden";
inline constexpr const char* Interrupted = "abgebrochen";

// What --pruefen finds in a file: how many letters each direction would change, and which
// code page the text looks like it is written in.
inline constexpr const char* LooksLikeDos = "sieht nach DOS aus";
inline constexpr const char* LooksLikeWindows = "sieht nach Windows aus";
inline constexpr const char* NoUmlauts = "keine Umlaute";
inline constexpr const char* Undecided = "unklar";
inline std::string FileProbed(const std::string& name, std::size_t dos, std::size_t windows,
                              const char* verdict) {
    return name + ": DOS => Windows " + Letters(dos) + ", Windows => DOS " + Letters(windows) +
           "; " + verdict + '.';
}

// The summaries at the end.
inline std::string FilesConverted(std::size_t converted, std::size_t letters, std::size_t unchanged,
                                  std::size_t failed) {
    return "zeichwandel: " + Counted(converted, "Datei", "Dateien") + " umgewandelt (" +
           Letters(letters) + "), " + std::to_string(unchanged) + " unverändert, " +
           std::to_string(failed) + " Fehler.";
}
inline std::string FilesProbed(std::size_t probed, std::size_t dos, std::size_t windows,
                               std::size_t none, std::size_t undecided, std::size_t failed) {
    return "zeichwandel: " + Counted(probed, "Datei", "Dateien") +
           " geprüft: " + std::to_string(dos) + " nach DOS, " + std::to_string(windows) +
           " nach Windows, " + std::to_string(none) + " ohne Umlaute, " +
           std::to_string(undecided) + " unklar, " + std::to_string(failed) + " Fehler.";
}
inline std::string StoppedBefore(std::size_t untouched) {
    return "zeichwandel: abgebrochen; " + Counted(untouched, "Datei", "Dateien") +
           " nicht bearbeitet.";
}
// On a terminal, below the lines, while the files are worked through.
inline std::string Progress(std::size_t file, std::size_t of) {
    return "Datei " + std::to_string(file) + " von " + std::to_string(of) + " …";
}

} // namespace Msg
