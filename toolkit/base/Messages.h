#pragma once

#include "FileNames.h"

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

// The program's German messages, each written once here. Messages for the error box end without
// a full stop, which the box adds; lines for the terminal are complete as they stand.
namespace Msg {

// Loading and saving. A file name shows with its undecodable bytes and control characters
// escaped (ShownFileName).
inline std::string CannotOpen(const QString& path) {
    return QStringLiteral("Datei %1 kann nicht geöffnet werden")
        .arg(ShownFileName(path))
        .toStdString();
}
inline std::string CannotCreate(const QString& path) {
    return QStringLiteral("Datei %1 kann nicht erstellt werden")
        .arg(ShownFileName(path))
        .toStdString();
}
inline constexpr const char* WriteFailed = "Stream-Write-Fehler";
// A file rewritten in place keeps a backup of its old content beside it until the new one is
// whole; without one it is not touched.
inline std::string BackupNotCreatable(const QString& path) {
    return QStringLiteral("Datei %1 kann nicht sicher überschrieben werden: neben ihr kann keine "
                          "Sicherungskopie angelegt werden")
        .arg(ShownFileName(path))
        .toStdString();
}
inline std::string OldTextKeptIn(const QString& path, const QString& backup) {
    return QStringLiteral("Stream-Write-Fehler: Datei %1 ist nur teilweise geschrieben, ihr "
                          "voriger Inhalt liegt in %2")
        .arg(ShownFileName(path), ShownFileName(backup))
        .toStdString();
}
inline QString ShownFileNames(const QStringList& paths) {
    QStringList shown;
    for (const QString& path : paths)
        shown << ShownFileName(path);
    return shown.join(QStringLiteral(", "));
}
// What the next load says of the leftovers of a save cut off by a crash: the backup of a save in
// place (oldTexts), the complete new file of a rename save (newTexts), and files under those
// names that this program did not make (foreign), which are never taken for either; of those,
// a folder someone filled with them shows only the first few.
inline std::string SaveWasInterrupted(const QString& path, const QStringList& oldTexts,
                                      const QStringList& newTexts, const QStringList& foreign) {
    QStringList where;
    if (!oldTexts.isEmpty())
        where << QStringLiteral("der vorige Inhalt liegt in %1").arg(ShownFileNames(oldTexts));
    if (!newTexts.isEmpty())
        where << QStringLiteral("der neue Inhalt liegt vollständig in %1")
                     .arg(ShownFileNames(newTexts));
    QStringList sentences;
    if (!where.isEmpty())
        sentences << QStringLiteral("Das letzte Speichern von %1 wurde unterbrochen; %2")
                         .arg(ShownFileName(path), where.join(QStringLiteral("; ")));
    constexpr qsizetype ForeignShown = 3;
    QString others = ShownFileNames(foreign.mid(0, ForeignShown));
    if (foreign.size() > ForeignShown)
        others += QStringLiteral(" und %1 weitere").arg(foreign.size() - ForeignShown);
    if (foreign.size() == 1)
        sentences << QStringLiteral("Die Datei %1 neben %2 stammt nicht von diesem Programm (sie "
                                    "gehört jemand anderem, hat mehrere Namen oder ist keine "
                                    "gewöhnliche Datei); sie ist keine Sicherungskopie und bleibt "
                                    "beim Speichern unberührt")
                         .arg(others, ShownFileName(path));
    else if (!foreign.isEmpty())
        sentences << QStringLiteral("Die Dateien %1 neben %2 stammen nicht von diesem Programm "
                                    "(sie gehören jemand anderem, haben mehrere Namen oder sind "
                                    "keine gewöhnlichen Dateien); sie sind keine "
                                    "Sicherungskopien und bleiben beim Speichern unberührt")
                         .arg(others, ShownFileName(path));
    return sentences.join(QStringLiteral(". ")).toStdString();
}
inline constexpr const char* OverwriteTitle = "Warnung";
inline constexpr const char* OverwriteQuestion =
    "Die angegebene Datei existiert bereits. Soll sie überschrieben werden?";
// Asked instead when the file loaded or last saved under that name is no longer as it was then:
// another program wrote, touched or replaced it, or removed it.
inline QString ChangedOnDiskQuestion(const QString& path) {
    return QStringLiteral("Die Datei %1 wurde seit dem Laden oder letzten Speichern verändert, "
                          "wohl von einem anderen Programm. Soll sie trotzdem überschrieben "
                          "werden? Ihr jetziger Inhalt geht dann verloren.")
        .arg(ShownFileName(path));
}
inline QString GoneFromDiskQuestion(const QString& path) {
    return QStringLiteral("Die Datei %1 wurde seit dem Laden oder letzten Speichern gelöscht oder "
                          "umbenannt. Soll sie neu angelegt werden?")
        .arg(ShownFileName(path));
}

// A text that does not fit into the pane, whether it comes from a file, the clipboard or a key.
inline constexpr const char* OverCapacity = "Text überschreitet Memo-Kapazität";

// Memory ran out while a command worked (converting, pasting, loading, a dialog, undo, redo):
// the command is undone, so the text is as it was.
inline constexpr const char* OutOfMemory =
    "Nicht genug Arbeitsspeicher: der Befehl wurde abgebrochen, der Text ist unverändert";

// Drops that name no one local file.
inline constexpr const char* OneFileAtATime = "Es kann nur eine Datei auf einmal geladen werden";
inline constexpr const char* OnlyLocalFiles = "Nur lokale Dateien können geladen werden";
inline constexpr const char* NoFolder = "Ein Ordner kann nicht geladen werden, nur eine Datei";

inline std::string NoProgramForLink(const QString& link) {
    return QStringLiteral("Für den Link %1 ist kein Programm eingerichtet").arg(link).toStdString();
}

// The buttons of the Yes/No box; & marks the key that presses each with Alt.
inline constexpr const char* YesButton = "&Ja";
inline constexpr const char* NoButton = "&Nein";

// The pane's context menu, as a German text field offers it; & marks the key that chooses each.
inline constexpr const char* MenuUndo = "&Rückgängig";
inline constexpr const char* MenuRedo = "Wieder&herstellen";
inline constexpr const char* MenuCut = "&Ausschneiden";
inline constexpr const char* MenuCopy = "&Kopieren";
inline constexpr const char* MenuPaste = "Einf&ügen";
inline constexpr const char* MenuDelete = "&Löschen";
inline constexpr const char* MenuSelectAll = "Alles aus&wählen";

// What a screen reader calls the text pane.
inline constexpr const char* PaneName = "Text";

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

// Form resources the reader cannot apply. The reader prefixes most of them with the resource and
// its line (FormAt).
inline std::string FormNotReadable(const QString& path) {
    return QStringLiteral("Formular %1 kann nicht gelesen werden").arg(path).toStdString();
}
inline std::string FormAt(const QString& source, int line, const QString& what) {
    return QStringLiteral("Formular %1, Zeile %2: %3")
        .arg(source)
        .arg(line)
        .arg(what)
        .toStdString();
}
inline QString UnexpectedCharacter(QChar c) {
    return QStringLiteral("unerwartetes Zeichen \"%1\"").arg(c);
}
inline QString InvalidNumber() {
    return QStringLiteral("ungültige Zahl");
}
inline QString UnterminatedString() {
    return QStringLiteral("Zeichenkette ohne schließendes \"");
}
inline QString UnknownEscape() {
    return QStringLiteral("unbekannte Escape-Folge in Zeichenkette");
}
inline QString Expected(const QString& what, const QString& found) {
    return QStringLiteral("%1 erwartet, gefunden: %2").arg(what, found);
}
// What the reader names in Expected: the end of the file, and the places of the syntax.
inline QString EndOfForm() {
    return QStringLiteral("Dateiende");
}
inline QString EndOfFormExpected(const QString& found) {
    return Expected(EndOfForm(), found);
}
inline QString SymbolExpected(const QString& symbol, const QString& found) {
    return Expected(QLatin1Char('"') + symbol + QLatin1Char('"'), found);
}
inline QString ComponentName() {
    return QStringLiteral("Komponentenname");
}
inline QString ClassName() {
    return QStringLiteral("Klassenname");
}
inline QString MemberOrEnd() {
    return QStringLiteral("Eigenschaft, Komponente oder \"}\"");
}
inline QString AssignmentOrComponent(const QString& found) {
    return Expected(QStringLiteral("\"=\" oder \":\""), found);
}
inline QString SetElement() {
    return QStringLiteral("Element der Menge");
}
inline QString NextSetElementOrEnd(const QString& found) {
    return Expected(QStringLiteral("\",\" oder \"]\""), found);
}
inline QString NestedTooDeep(const QString& name, int levels) {
    return QStringLiteral("%1 liegt tiefer als %2 Ebenen").arg(name).arg(levels);
}
inline QString ValueExpected(const QString& found) {
    return QStringLiteral("Wert erwartet, gefunden: %1").arg(found);
}
inline QString WindowOfOtherClass(const char* actual, const QString& written) {
    return QStringLiteral("das Fenster ist ein %1, kein %2").arg(QLatin1String(actual), written);
}
inline QString ReservedName(const QString& name) {
    return QStringLiteral("der Name %1 ist für interne Objekte vorbehalten").arg(name);
}
inline QString UnknownClass(const QString& className) {
    return QStringLiteral("unbekannte Klasse %1").arg(className);
}
inline QString DuplicateComponent(const QString& name) {
    return QStringLiteral("Komponente %1 gibt es schon").arg(name);
}
inline QString CannotBePlaced(const QString& name, const QString& className, const QString& owner) {
    return QStringLiteral("%1 (%2) kann nicht in %3 liegen").arg(name, className, owner);
}
// Where a value goes, the `where` of the messages below.
inline QString PropertyOf(const QString& property, const QString& component) {
    return QStringLiteral("%1 von %2").arg(property, component);
}
inline constexpr const char* ReadOnlyProperty = "die Eigenschaft ist schreibgeschützt";
inline QString UnknownProperty(const QString& where) {
    return QStringLiteral("unbekannte Eigenschaft %1").arg(where);
}
inline QString NoComponentNamed(const QString& where, const QString& name) {
    return QStringLiteral("%1: keine Komponente %2").arg(where, name);
}
inline QString ComponentOfOtherClass(const QString& where, const QString& component,
                                     const char* wanted) {
    return QStringLiteral("%1: %2 ist kein %3").arg(where, component, QLatin1String(wanted));
}
inline constexpr const char* NoSuchEvent = "dieses Ereignis gibt es hier nicht";
inline std::string MethodNameExpected(const QString& found) {
    return "Methodenname erwartet, gefunden: " + found.toStdString();
}
inline std::string NoSuchMethod(const char* windowClass, const QString& method) {
    return QStringLiteral("%1 hat keine Methode %2(TObject* Sender)")
        .arg(QLatin1String(windowClass), method)
        .toStdString();
}
inline std::string InvalidValue(const QString& value) {
    return QStringLiteral("ungültiger Wert %1").arg(value).toStdString();
}
inline QString InvalidValueAt(const QString& where, const QString& value) {
    return where + QStringLiteral(": ") + QString::fromStdString(InvalidValue(value));
}
inline std::string UnsettableType(const char* typeName) {
    return QStringLiteral("Eigenschaften vom Typ %1 kann ein Formular nicht setzen")
        .arg(QLatin1String(typeName))
        .toStdString();
}

// The command line, written to the terminal.
inline constexpr const char* NoDisplay =
    "zeichwandel: keine grafische Anzeige erreichbar; das Programm braucht eine Desktop-Sitzung "
    "(DISPLAY oder WAYLAND_DISPLAY).";
// A Wayland desktop, while Qt's Wayland platform plugin is not installed.
inline constexpr const char* WaylandPluginMissing =
    "zeichwandel: Wayland-Sitzung gefunden, aber Qts Wayland-Anbindung fehlt; bitte das Paket "
    "qt6-wayland installieren.";
inline constexpr const char* WaylandPluginMissingUsingX11 =
    "zeichwandel: Hinweis: Qts Wayland-Anbindung fehlt (Paket qt6-wayland); das Fenster öffnet "
    "sich über X11 (XWayland).";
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
inline std::string ModesExcludeEachOther(std::string_view first, std::string_view second) {
    return std::string(first) + " und " + std::string(second) + " schließen einander aus.";
}
inline std::string FileModeWithoutNames(std::string_view mode) {
    return "zu " + std::string(mode) + " fehlt der Dateiname (- für die Standardeingabe).";
}
inline std::string WindowOptionWithFileMode(std::string_view option, std::string_view mode) {
    return "die Option " + std::string(option) + " gilt nur für das Fenster, nicht mit " +
           std::string(mode) + ".";
}
inline std::string QuietWithoutFileMode(std::string_view option) {
    return "die Option " + std::string(option) +
           " gilt nur mit --dos-nach-windows oder --windows-nach-dos.";
}
inline constexpr const char* Usage =
    "Aufruf: zeichwandel [OPTION] [--] [DATEI]\n"
    "  oder: zeichwandel --dos-nach-windows|--windows-nach-dos [-q] [--] DATEI...\n"
    "  oder: zeichwandel --pruefen [--] DATEI...\n"
    "Repariert die deutschen Umlaute in Texten zwischen DOS (Codepage 437/850) und\n"
    "Windows (Windows-1252).\n"
    "Mit DATEI öffnet sich das Fenster mit dieser Datei, geladen wie mit \"Text laden\".\n"
    "Mit --dos-nach-windows oder --windows-nach-dos wird jede DATEI ohne Fenster an\n"
    "ihrem Platz umgewandelt: nur ä ö ü ß Ä Ö Ü ändern sich, die Zeilenumbrüche\n"
    "bleiben, wie sie sind; eine Datei ohne diese Buchstaben wird nicht geschrieben.\n"
    "Je Datei sagt eine Zeile auf der Standardfehlerausgabe, was geschah.\n"
    "\n"
    "      --dos-nach-windows  jede DATEI von DOS nach Windows-1252 umwandeln\n"
    "      --windows-nach-dos  jede DATEI von Windows-1252 nach DOS umwandeln\n"
    "      --pruefen           (auch --probe) je DATEI zählen, was jede Richtung\n"
    "                          ändern würde, und sagen, wonach sie aussieht\n"
    "  -q, --leise             beim Umwandeln nur Fehler melden\n"
    "  -h, --help              diese Hilfe zeigen und beenden\n"
    "      --version           die Version zeigen und beenden\n"
    "      --                  alles Weitere sind Dateinamen, auch wenn sie mit\n"
    "                          einem Strich beginnen\n"
    "\n"
    "Beim Umwandeln und Prüfen steht der Name - für die Standardeingabe; umgewandelt\n"
    "geht sie auf die Standardausgabe (eine Datei namens - heißt ./-).\n"
    "Die Standardoptionen von Qt (-platform, -display, -style ...) werden an Qt\n"
    "weitergegeben.\n"
    "Rückgabewert: 0 bei Erfolg, 1 bei einem Fehler, 2 bei einem falschen Aufruf.\n"
    "Ein Fehler ist: keine grafische Anzeige, ein Fehler beim Start oder eine Datei,\n"
    "die nicht umgewandelt werden konnte (sie bleibt dann, wie sie war).\n";

} // namespace Msg
