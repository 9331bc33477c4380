/*
 * Builds the small files for a benchmark run, writes them to disk, and compares what a converter
 * left with what a private byte table says it should be. Texts go from MakeSmallFiles through
 * LayOut, which records a stat for every file it finishes. CheckSmallFiles then needs that record
 * together with the same file list in the same order. WriteRepeated and HoldsConvertedCopyOf do
 * the equivalent for one large file, streaming the comparison so that neither file has to fit in
 * memory.
 */
#include "batch_bench_files.h"

#include "FileReferences.h"
#include "GermanDosText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// The pairs written out once more here, from the letters' code page charts, so that neither the
// program's table nor the one the texts are made with decides what counts as right.
constexpr unsigned char Pairs[7][2] = {
    {0x84, 0xE4}, // ä
    {0x94, 0xF6}, // ö
    {0x81, 0xFC}, // ü
    {0xE1, 0xDF}, // ß
    {0x8E, 0xC4}, // Ä
    {0x99, 0xD6}, // Ö
    {0x9A, 0xDC}, // Ü
};

// Built on the first call and shared by later ones; callers hold a reference to a static that
// lives until the program ends.
const std::array<char, 256>& Table() {
    static const std::array<char, 256> table = DosToWindowsTable();
    return table;
}

void MapInPlace(char* bytes, std::size_t size) {
    const std::array<char, 256>& table = Table();
    // The cast matters where char is signed: byte 0x84 would otherwise be index -124, outside the
    // table.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = table[static_cast<unsigned char>(bytes[i])];
}

// The names in `folder`, without "." and "..".
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
    // A folder that cannot be opened lists as empty, so CheckNothingLeft faults it whenever files
    // were expected there.
    if (!directory) return names;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return names;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// O_EXCL makes this fail on a path that already exists, so a copy from an earlier run is never
// reused.
bool WriteNew(const std::string& path, std::string_view bytes) {
    OpenFile file(path, O_WRONLY | O_CREAT | O_EXCL);
    // fchmod, not the umask's leave: the mode a run must keep is this one.
    return file.Fd() >= 0 && WriteFully(file.Fd(), bytes) && ::fchmod(file.Fd(), FileMode) == 0 &&
           file.Close();
}

std::string Of(std::size_t part, std::size_t whole) {
    return std::to_string(part) + " of " + std::to_string(whole);
}

} // namespace

void CheckNothingLeft(const std::string& folder, std::size_t expected, const std::string& what,
                      Faults& faults) {
    const std::vector<std::string> names = Entries(folder);
    if (names.size() == expected) return;
    faults.Note(what + ": " + std::to_string(names.size()) + " names in " + folder + " where " +
                std::to_string(expected) + " files were (left behind or lost)");
}

std::array<char, 256> DosToWindowsTable() {
    std::array<char, 256> table{};
    // The identity fill must come before the pairs, which overwrite seven slots. Afterwards 0x84
    // and 0xE4 both map to 0xE4, so the original bytes cannot be recovered from the result.
    for (int byte = 0; byte < 256; ++byte)
        table[static_cast<std::size_t>(byte)] = static_cast<char>(byte);
    for (const auto& pair : Pairs)
        table[pair[0]] = static_cast<char>(pair[1]);
    return table;
}

std::string ConvertedByTable(std::string_view text) {
    std::string converted(text);
    MapInPlace(converted.data(), converted.size());
    return converted;
}

std::vector<SmallFile> MakeSmallFiles(std::size_t count) {
    constexpr std::size_t Shortest = 2048;
    constexpr std::uint32_t Spread = 6144;
    const std::string text =
        GermanDosText(count * (Shortest + Spread) + 4096, ProseLines, SparseUmlauts);
    BenchRandom random;
    std::vector<SmallFile> files;
    std::size_t from = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t wanted = from + Shortest + random.Below(Spread);
        const std::size_t end = text.find("\r\n", wanted);
        // The line end stays with the file it closes, so the next one starts on a fresh line: with
        // wanted at 5000 and "\r\n" at 5040, this file stops at 5042 and the next begins there. If
        // no line end is found, the file takes the rest of the text.
        const std::size_t to = end == std::string::npos ? text.size() : end + 2;
        SmallFile file;
        char name[32];
        std::snprintf(name, sizeof name, "brief-%05zu.txt", i + 1);
        file.name = name;
        file.text = text.substr(from, to - from);
        // Picks indexes 9, 19, 29 and so on. One byte replaces one byte, so the length and the cut
        // positions stay valid.
        if (i % 10 == 9)
            for (char& c : file.text)
                if (DosLetters.find(c) != std::string::npos) c = 'e';
        // Picks indexes 4, 54, 104 and so on, which never coincide with the tenths above, as those
        // end in 9.
        file.linked = i % 50 == 4;
        files.push_back(std::move(file));
        from = to;
    }
    return files;
}

bool LayOut(const std::string& folder, const std::vector<SmallFile>& files, LaidOut& laid) {
    // Resets whatever an earlier layout left in laid. After a false return it may hold only the
    // first few files.
    laid = {folder + "/files", folder + "/links", {}, {}};
    // mkdir fails on an existing folder, so folder must be new and its parent must already exist.
    if (::mkdir(folder.c_str(), 0755) != 0 || ::mkdir(laid.filesFolder.c_str(), 0755) != 0 ||
        ::mkdir(laid.linksFolder.c_str(), 0755) != 0)
        return false;
    for (const SmallFile& file : files) {
        const std::string path = laid.filesFolder + "/" + file.name;
        struct stat info {};
        // The stat has to come last: adding a hard link changes the inode's ctime, and a value
        // taken earlier would make an untouched linked file look rewritten.
        if (!WriteNew(path, file.text) ||
            (file.linked && ::link(path.c_str(), (laid.linksFolder + "/" + file.name).c_str())) ||
            ::stat(path.c_str(), &info) != 0)
            return false;
        laid.paths.push_back(path);
        laid.before.push_back(info);
    }
    return true;
}

Kept CheckSmallFiles(const LaidOut& laid, const std::vector<SmallFile>& files, bool ours,
                     const std::string& what, Faults& faults) {
    Kept kept;
    std::size_t wrong = 0;
    std::string firstWrong;
    // laid.paths, laid.before and files are matched by index alone, so files must be the list
    // given to a LayOut that succeeded.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& path = laid.paths[i];
        const std::string expected = ConvertedByTable(files[i].text);
        // The counter rises only on a mismatch, and its old value is 0 just once, which keeps the
        // first wrong name.
        if (!FileHolds(path, expected) && wrong++ == 0) firstWrong = files[i].name;
        struct stat after {};
        ::stat(path.c_str(), &after);
        const bool sameInode = SameInode(laid.before[i], path);
        ++kept.files;
        kept.sameInode += sameInode;
        kept.modeKept += (after.st_mode & 07777) == FileMode;
        // Decided from the bytes rather than the position in the list, so any text without one of
        // the seven DOS bytes counts.
        if (expected == files[i].text) {
            ++kept.toLeave;
            // mtime can be set back after a rewrite, but doing so moves ctime, hence both are
            // compared.
            kept.untouched += sameInode && SameTime(after.st_mtim, laid.before[i].st_mtim) &&
                              SameTime(after.st_ctim, laid.before[i].st_ctim);
        }
        if (files[i].linked) {
            ++kept.links;
            // A converter that renames a new file over the old path leaves the second name on the
            // old inode with the old text, which shows up here.
            kept.linksShared += FileHolds(laid.linksFolder + "/" + files[i].name, expected);
        }
    }
    if (wrong > 0)
        faults.Note(what + ": " + Of(wrong, files.size()) +
                    " files hold other bytes than the seven pairs make of them (first " +
                    firstWrong + ")");
    CheckNothingLeft(laid.filesFolder, files.size(), what, faults);
    CheckNothingLeft(laid.linksFolder, kept.links, what, faults);
    // Other converters still get their counts returned, but inode, mode, link and timestamp
    // differences are not faults for them.
    if (!ours) return kept;
    if (kept.untouched < kept.toLeave)
        faults.Note(what + ": rewrote " + Of(kept.toLeave - kept.untouched, kept.toLeave) +
                    " files with nothing to change");
    if (kept.linksShared < kept.links)
        faults.Note(what + ": the other name of " + Of(kept.links - kept.linksShared, kept.links) +
                    " files does not show the new text");
    if (kept.modeKept < kept.files)
        faults.Note(what + ": changed the mode of " + Of(kept.files - kept.modeKept, kept.files) +
                    " files");
    return kept;
}

bool WriteRepeated(const std::string& path, std::string_view text, std::size_t copies) {
    OpenFile file(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (file.Fd() < 0 || ::fchmod(file.Fd(), FileMode) != 0) return false;
    for (std::size_t copy = 0; copy < copies; ++copy)
        if (!WriteFully(file.Fd(), text)) return false;
    // True only once the data is synced and the close succeeded; zero copies give an empty file.
    return ::fsync(file.Fd()) == 0 && file.Close();
}

bool HoldsConvertedCopyOf(const std::string& result, const std::string& original) {
    const OpenFile converted(result, O_RDONLY);
    const OpenFile source(original, O_RDONLY);
    if (converted.Fd() < 0 || source.Fd() < 0) return false;
    // 4 MiB, the size of both buffers. A 5 MiB source typically takes a 4 MiB piece, a 1 MiB piece
    // and a final empty read.
    constexpr std::size_t Piece = std::size_t{4} << 20;
    std::vector<char> expected(Piece);
    std::vector<char> got(Piece);
    for (;;) {
        const ssize_t read = ::read(source.Fd(), expected.data(), Piece);
        if (read < 0) return false;
        const auto size = static_cast<std::size_t>(read);
        std::size_t filled = 0;
        ssize_t more = 0;
        // A read may return fewer bytes than asked, so this repeats until the result has matched
        // the source piece in length; an early end or an error leaves filled short and fails the
        // comparison.
        while (filled < size &&
               (more = ::read(converted.Fd(), got.data() + filled, size - filled)) > 0)
            filled += static_cast<std::size_t>(more);
        if (filled != size) return false;
        // At the end of the source the result must end too; one extra byte makes it differ. Two
        // empty files match.
        if (size == 0) return ::read(converted.Fd(), got.data(), 1) == 0;
        MapInPlace(expected.data(), size);
        if (std::memcmp(expected.data(), got.data(), size) != 0) return false;
    }
}

bool SameInode(const struct stat& before, const std::string& path) {
    struct stat after {};
    // Inode numbers are unique only within one filesystem, so the device is compared as well. A
    // path that cannot be examined counts as not kept.
    return ::stat(path.c_str(), &after) == 0 && after.st_ino == before.st_ino &&
           after.st_dev == before.st_dev;
}
