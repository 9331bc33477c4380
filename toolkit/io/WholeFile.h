#pragma once

#include "Exception.h"
#include "GapBuffer.h"
#include "LineBreaks.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Whole-file byte I/O for the text pane. Both calls open and close the file within the call, on
// every path, and throw Exception with a German message the error box shows as it is.

// True when path names a regular file (or a symbolic link to one); a folder of that name, a
// device or a FIFO does not count.
bool FileExists(const QString& path);

// Reads every byte of the regular file at path, straight into a buffer a document can take
// over without a copy; what is left of the buffer's memory stays untouched. Other programs may
// read the file meanwhile but a writer holding an exclusive lock keeps us out, so the text is
// never half old, half new. Never blocks and never disturbs a special file: a FIFO or device is
// recognised and refused without being opened.
// Throws "Datei <path> kann nicht geöffnet werden" when the file cannot be opened or read (not a
// regular file, no permission, locked), "Text überschreitet Memo-Kapazität" when it holds more
// than capacity bytes (found without reading past capacity + 1 bytes).
GapBuffer<char> ReadFileBuffer(const QString& path, std::size_t capacity);
// A file is read this much at a time at most, so that a piece is still in the cache when its
// lines are looked for.
inline constexpr std::size_t ReadPieceBytes = std::size_t{1} << 20;
// The same, made ready for a document as NormalizeLineBreaks makes it: the line starts of a text
// whose breaks are all CR LF are found while it is read, on an idle core where there is one.
NormalizedText ReadFileText(const QString& path, std::size_t capacity);

// Replaces the content of the file at path with exactly bytes, without ever leaving a damaged
// file. Symbolic links are followed by the kernel under its rules for the saving user; the link
// stays and its target gets the text. An existing file keeps its owner, group, mode, extended
// attributes (ACLs among them) and hard links: where a new file beside it can carry all of that,
// the text goes to a private temporary file in the same folder that is then renamed over the
// target (where the file system allows, the temporary file has no name until just before the
// rename, so a crash leaves none behind); otherwise the file is rewritten in place, after its old
// content has been copied to a backup beside it (see InterruptedSaveLeftovers), which is removed
// once the new text is on disk. A failure while rewriting puts the old content back from the
// backup. Either way a failed save leaves the old file as it was.
// Throws "Datei <path> kann nicht erstellt werden" when the file cannot be created or may not
// be replaced (no write bit, also for root; under another program's exclusive lock; not a
// regular file, which is then never opened), "Stream-Write-Fehler" when not all bytes could be
// written (disk full, file size limit), "Datei <path> kann nicht sicher überschrieben werden ..."
// when it would have to be rewritten in place but no backup can be made beside it (a folder we
// may not create files in, a file we may not read), and, should even putting the old content
// back fail, "Stream-Write-Fehler: ... ihr voriger Inhalt liegt in <backup>".
void WriteFileBytes(const QString& path, std::string_view bytes);
// What WriteFileBytes throws in that last case: the file is neither old nor new.
class PartlyWritten : public Exception {
public:
    using Exception::Exception;
};
// The same for a text kept in several pieces, written one after the other without joining them.
void WriteFileBytes(const QString& path, std::span<const std::string_view> pieces);

// What saves cut off by a crash left beside the file at path (its real place, behind any link),
// full names. Only files this program may have made count as copies: regular, one name, owned
// by the user or by the file's owner; any other file under those names is listed as foreign.
struct SaveLeftovers {
    // The backups of saves in place, ".NAME.zeichwandel-alt", ".NAME.zeichwandel-alt.2" and so
    // on, each the complete old content, oldest first.
    QStringList oldTexts;
    // The complete new files of rename saves, named ".NAME.<number>.tmp" just before the rename.
    QStringList newTexts;
    // Files under those names that someone else put there: never the old or the new text.
    QStringList foreign;
};
// A save never overwrites or removes a backup it did not make itself.
SaveLeftovers InterruptedSaveLeftovers(const QString& path);
// The same for many files, as a tool working through folders meets them: each folder is read
// once, at its first file, so that asking for ten thousand files of one folder costs about what
// asking for one does. Leftovers that appear later in a folder already read are not seen.
class LeftoverFinder {
public:
    SaveLeftovers Beside(const QString& path);

private:
    // Of each folder read, the entries that could be leftovers.
    std::unordered_map<std::string, std::vector<std::string>> candidates_;
};
