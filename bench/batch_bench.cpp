// The file tool from the command line (`zeichwandel --dos-nach-windows -q FILE…` and `-` as a
// filter) beside what a shell user would run instead: a bash loop of tr into a temporary file and
// mv, the same loop with the temporary file synced first, and sed -i over all files in one call.
//
//   batch_bench        1,000 small files and one file of 256 MiB the four ways, the filter
//                      against tr at 256 MiB file to file and through pipes, then 10,000 small
//                      files and one of 1 GiB through the program alone with its peak memory
//
// Every run gets fresh copies; the ways take turns in each round. After every run the files must
// hold the bytes the seven pairs make of the originals (a table of this benchmark's own), with
// nothing left beside them; the program must besides keep each file's mode and its other names
// (hard links) and leave a file with nothing to change untouched (mtime and ctime). The inode is
// recorded, not required: the program's safe save renames a synced temporary file over a file
// with one name, as sed -i and mv do. A wrong result makes the benchmark end with 1; a slow one
// never does. ZW_BENCH_PROGRAM names another program to measure in place of the built one.

#include "ChildRuns.h"
#include "FigureTable.h"
#include "FileReferences.h"
#include "GermanDosText.h"
#include "QuickMode.h"
#include "batch_bench_files.h"
#include "batch_bench_ways.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;
const int Rounds = QuickOr(3, 1);
const std::size_t SmallCount = QuickOr<std::size_t>(1000, 20);
const std::size_t ManyCount = QuickOr<std::size_t>(10000, 40);
const std::size_t LargeSize = QuickOr<std::size_t>(256 * MiB, MiB);
// The largest file the program takes, made of copies of the large text.
const std::size_t LargestCopies = QuickOr<std::size_t>(4, 2);

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

void RemoveFolder(const std::string& folder) {
    QDir(QFile::decodeName(folder.c_str())).removeRecursively();
}

std::string Fraction(std::size_t part, std::size_t whole) {
    return std::to_string(part) + "/" + std::to_string(whole);
}

std::string Mib(double bytes) {
    return figure_detail::Number(bytes / double(MiB)) + " MiB";
}

std::size_t TotalBytes(const std::vector<SmallFile>& files) {
    std::size_t total = 0;
    for (const SmallFile& file : files)
        total += file.text.size();
    return total;
}

std::size_t LargestBytes(const std::vector<SmallFile>& files) {
    std::size_t largest = 0;
    for (const SmallFile& file : files)
        largest = std::max(largest, file.text.size());
    return largest;
}

// The ways in the order of round `round`: each goes first once in a while.
Way InTurn(int round, std::size_t place) {
    constexpr std::size_t count = std::size(Ways);
    return Ways[(place + static_cast<std::size_t>(round)) % count];
}

struct WayFigures {
    std::vector<double> seconds;
    Kept kept; // of the last round
};

void WaysTable(std::map<Way, WayFigures> figures, std::size_t files) {
    const double trMv = SpreadOf(figures[Way::TrMv].seconds).median;
    Table table({"Way", "Time (min–median–max)", "Per file", "vs tr + mv", "Same inode",
                 "Nothing to change: untouched", "Hard link: new text", "Mode kept"});
    for (const Way way : Ways) {
        const WayFigures& figure = figures[way];
        const Spread spread = SpreadOf(figure.seconds);
        const Kept& kept = figure.kept;
        table.Row({WayName(way), Durations(spread),
                   spread.runs ? Duration(spread.median / double(files)) : "n/a",
                   spread.runs && trMv > 0 ? Ratio(spread.median / trMv) : "n/a",
                   Fraction(kept.sameInode, kept.files),
                   kept.toLeave ? Fraction(kept.untouched, kept.toLeave) : "-",
                   kept.links ? Fraction(kept.linksShared, kept.links) : "-",
                   Fraction(kept.modeKept, kept.files)});
    }
    table.Print();
}

void DurabilityNote() {
    std::printf(
        "The program syncs every file it writes, and the folder after each rename; tr + tmp "
        "+ mv and sed -i sync nothing (their files may still be lost with a power "
        "failure), tr + tmp + sync + mv syncs each file but not the folder: that row is "
        "what durability costs the shell.\n\n");
}

void SmallFilesTable(const std::string& folder, Faults& faults) {
    const std::vector<SmallFile> files = MakeSmallFiles(SmallCount);
    std::printf("### %zu small files, DOS => Windows\n\n%zu files of %s in all (largest %zu KiB; "
                "every tenth with nothing to change, every fiftieth with a second name), median "
                "of %d rounds, each way on fresh copies, in turns.\n\n",
                files.size(), files.size(), Mib(double(TotalBytes(files))).c_str(),
                LargestBytes(files) / 1024, Rounds);
    std::map<Way, WayFigures> figures;
    for (int round = 0; round < Rounds; ++round)
        for (std::size_t place = 0; place < std::size(Ways); ++place) {
            const Way way = InTurn(round, place);
            const std::string what = std::to_string(files.size()) + " files, " + WayName(way);
            const std::string runFolder = folder + "/small-" + std::to_string(place);
            LaidOut laid;
            if (!LayOut(runFolder, files, laid)) {
                faults.Note(what + ": the copies could not be written");
                RemoveFolder(runFolder);
                continue;
            }
            ::sync();
            const Timed timed = ConvertInPlace(way, laid.paths, folder + "/said", what, faults);
            const bool ours = way == Way::Program;
            figures[way].kept = CheckSmallFiles(laid, files, ours, what, faults);
            if (timed.seconds) figures[way].seconds.push_back(*timed.seconds);
            RemoveFolder(runFolder);
        }
    WaysTable(figures, files.size());
    DurabilityNote();
}

// One fresh copy of `original` in a folder of its own; its path, empty when it failed.
std::string FreshCopy(const std::string& original, const std::string& folder, std::size_t size) {
    const std::string path = folder + "/text.txt";
    if (::mkdir(folder.c_str(), 0755) != 0 || !CopySynced(original, path) ||
        ::chmod(path.c_str(), FileMode) != 0)
        return {};
    ReadyForWrite(size);
    return path;
}

void LargeFileTable(const std::string& folder, const std::string& original, Faults& faults) {
    std::printf("### One file of %s, DOS => Windows\n\nMedian of %d rounds, each way on a fresh "
                "copy, in turns.\n\n",
                SizeName(LargeSize).c_str(), Rounds);
    std::map<Way, WayFigures> figures;
    for (int round = 0; round < Rounds; ++round)
        for (std::size_t place = 0; place < std::size(Ways); ++place) {
            const Way way = InTurn(round, place);
            const std::string what = SizeName(LargeSize) + ", " + WayName(way);
            const std::string runFolder = folder + "/large-" + std::to_string(place);
            const std::string path = FreshCopy(original, runFolder, LargeSize);
            if (path.empty()) {
                faults.Note(what + ": the copy could not be written");
                RemoveFolder(runFolder);
                continue;
            }
            struct stat before {};
            ::stat(path.c_str(), &before);
            const Timed timed = ConvertInPlace(way, {path}, folder + "/said", what, faults);
            if (!HoldsConvertedCopyOf(path, original))
                faults.Note(what + ": the file holds other bytes than the seven pairs make");
            CheckNothingLeft(runFolder, 1, what, faults);
            struct stat after {};
            ::stat(path.c_str(), &after);
            Kept& kept = figures[way].kept;
            kept = {SameInode(before, path), 1, 0, 0, 0, 0, (after.st_mode & 07777) == FileMode};
            if (way == Way::Program && !kept.modeKept)
                faults.Note(what + ": the file's mode changed");
            if (timed.seconds) figures[way].seconds.push_back(*timed.seconds);
            RemoveFolder(runFolder);
        }
    WaysTable(figures, 1);
    DurabilityNote();
}

void FilterTable(const std::string& folder, const std::string& original, Faults& faults) {
    std::printf("### The filter: `-` against tr, %s\n\nMedian of %d rounds, in turns; the output "
                "goes to a new file each time.\n\n",
                SizeName(LargeSize).c_str(), Rounds);
    struct Variant {
        std::string name;
        bool program;
        bool pipes;
    };
    const std::vector<Variant> variants = {
        {"zeichwandel --dos-nach-windows -q - <in >out", true, false},
        {"tr … <in >out", false, false},
        {"cat in \\| zeichwandel --dos-nach-windows -q - \\| cat >out", true, true},
        {"cat in \\| tr … \\| cat >out", false, true},
    };
    std::vector<std::vector<double>> seconds(variants.size());
    const std::string out = folder + "/filtered.txt";
    for (int round = 0; round < Rounds; ++round)
        for (std::size_t place = 0; place < variants.size(); ++place) {
            const std::size_t which = (place + static_cast<std::size_t>(round)) % variants.size();
            const Variant& variant = variants[which];
            const std::string what = SizeName(LargeSize) + ", " + variant.name;
            ReadyForWrite(LargeSize);
            const Timed timed = Filter(variant.program, variant.pipes, original, out,
                                       folder + "/said", what, faults);
            if (!HoldsConvertedCopyOf(out, original))
                faults.Note(what + ": the output holds other bytes than the seven pairs make");
            if (timed.seconds) seconds[which].push_back(*timed.seconds);
        }
    std::remove(out.c_str());
    Table table({"Filter", "Time (min–median–max)", "MiB/s", "vs tr the same way"});
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const Spread spread = SpreadOf(seconds[i]);
        const Spread tr = SpreadOf(seconds[i % 2 == 0 ? i + 1 : i]);
        table.Row({variants[i].name, Durations(spread),
                   spread.runs
                       ? figure_detail::Number(double(LargeSize) / double(MiB) / spread.median)
                       : "n/a",
                   spread.runs && tr.runs ? Ratio(spread.median / tr.median) : "n/a"});
    }
    table.Print();
}

// One row of the program alone: its time and peak memory, and the files it converted.
struct AloneRun {
    Timed timed;
    std::string files;
    std::string perFolder;
    std::string largest;
    std::string all;
};

// KiB below a MiB, else MiB.
std::string Amount(std::size_t bytes) {
    return bytes < MiB ? std::to_string((bytes + 512) / 1024) + " KiB" : Mib(double(bytes));
}

// The program alone over fresh copies of `files`, `perFolder` in each folder, in one call;
// checked as in the tables before.
void SmallSetAlone(const std::vector<SmallFile>& files, std::size_t perFolder,
                   const std::string& folder, const std::string& name, std::vector<AloneRun>& rows,
                   Faults& faults) {
    const std::size_t folders = (files.size() + perFolder - 1) / perFolder;
    const std::string what = std::to_string(files.size()) + " small files in " +
                             std::to_string(folders) + " folders alone";
    const std::string runFolder = folder + "/" + name;
    std::vector<std::vector<SmallFile>> parts;
    std::vector<LaidOut> laid(folders);
    std::vector<std::string> paths;
    bool written = ::mkdir(runFolder.c_str(), 0755) == 0;
    for (std::size_t part = 0; written && part < folders; ++part) {
        const auto from = files.begin() + static_cast<std::ptrdiff_t>(part * perFolder);
        const auto to = files.begin() +
                        static_cast<std::ptrdiff_t>(std::min(files.size(), (part + 1) * perFolder));
        parts.emplace_back(from, to);
        written = LayOut(runFolder + "/" + std::to_string(part), parts.back(), laid[part]);
        paths.insert(paths.end(), laid[part].paths.begin(), laid[part].paths.end());
    }
    if (written) {
        ::sync();
        rows.push_back({ProgramWithPeak(paths, folder + "/said", what, faults),
                        std::to_string(files.size()), std::to_string(perFolder),
                        Amount(LargestBytes(files)), Amount(TotalBytes(files))});
        for (std::size_t part = 0; part < folders; ++part)
            CheckSmallFiles(laid[part], parts[part], true, what, faults);
    } else {
        faults.Note(what + ": the copies could not be written");
    }
    RemoveFolder(runFolder);
}

// Texts kept after their file was saved would grow the peak with the files' total; a few MiB
// more for the names and the allocator's own are no fault.
void CheckHeldOneAtATime(const std::vector<AloneRun>& rows, const std::vector<SmallFile>& many,
                         Faults& faults) {
    if (rows.size() < 2 || TotalBytes(many) < 16 * MiB) return;
    const double grown = rows[1].timed.peakBytes - rows[0].timed.peakBytes;
    if (grown > double(TotalBytes(many)) / 2)
        faults.Note(rows[1].files + " small files alone: the peak memory grew by " + Mib(grown) +
                    " over one file's run, more than half of all files' " +
                    Mib(double(TotalBytes(many))));
}

void LargestAlone(const std::string& folder, const std::string& original,
                  std::vector<AloneRun>& rows, Faults& faults) {
    const std::size_t size = LargeSize * LargestCopies;
    const std::string what = SizeName(size) + " alone";
    const std::string runFolder = folder + "/largest";
    const std::string whole = folder + "/largest-original.txt";
    const std::string path = WriteRepeated(whole, ReadWhole(original), LargestCopies)
                                 ? FreshCopy(whole, runFolder, size)
                                 : std::string();
    if (!path.empty()) {
        rows.push_back({ProgramWithPeak({path}, folder + "/said", what, faults), "1", "1",
                        SizeName(size), SizeName(size)});
        if (!HoldsConvertedCopyOf(path, whole))
            faults.Note(what + ": the file holds other bytes than the seven pairs make");
        CheckNothingLeft(runFolder, 1, what, faults);
    } else {
        faults.Note(what + ": the copy could not be written");
    }
    RemoveFolder(runFolder);
    std::remove(whole.c_str());
}

void AloneTable(const std::string& folder, const std::string& original, Faults& faults) {
    std::printf("### The program alone: many files and the largest, with its peak memory\n\n"
                "Peak RSS is the program's ru_maxrss, taken by a small helper that spawns it: "
                "spawned straight from this benchmark it would count the benchmark's own peak as "
                "well. One run each; the first row is the program's own memory with one small "
                "file.\n\n");
    const std::vector<SmallFile> many = MakeSmallFiles(ManyCount);
    std::vector<AloneRun> rows;
    SmallSetAlone({many.front()}, 1, folder, "one", rows, faults);
    SmallSetAlone(many, many.size(), folder, "many", rows, faults);
    CheckHeldOneAtATime(rows, many, faults);
    // The same files in folders of a tenth as many: what the folder's size costs each file.
    SmallSetAlone(many, many.size() / 10, folder, "many-folders", rows, faults);
    LargestAlone(folder, original, rows, faults);
    const double base = rows.empty() ? 0 : rows.front().timed.peakBytes;
    Table table({"Files", "In each folder", "Largest file", "All files", "Time", "Per file",
                 "Peak RSS", "Over the 1-file run"});
    for (const AloneRun& row : rows) {
        const double files = std::stod(row.files);
        table.Row({row.files, row.perFolder, row.largest, row.all,
                   row.timed.seconds ? Duration(*row.timed.seconds) : "n/a",
                   row.timed.seconds ? Duration(*row.timed.seconds / files) : "n/a",
                   Mib(row.timed.peakBytes), Mib(row.timed.peakBytes - base)});
    }
    table.Print();
}

} // namespace

int main() {
    Faults faults;
    std::printf("## Many files from the command line: %s\n\n", ProgramUnderTest().c_str());
    // On the file system of /tmp, as a user's own files would be.
    const QTemporaryDir temporary(QDir::tempPath() + "/batch_bench-XXXXXX");
    if (!temporary.isValid()) {
        faults.Note("no temporary folder");
        return faults.ExitCode();
    }
    const std::string folder = Native(temporary.path());
    SmallFilesTable(folder, faults);
    const std::string original = folder + "/original.txt";
    if (!WriteRepeated(original, GermanDosText(LargeSize, ProseLines, SparseUmlauts), 1)) {
        faults.Note("the large text could not be written");
        return faults.ExitCode();
    }
    LargeFileTable(folder, original, faults);
    FilterTable(folder, original, faults);
    AloneTable(folder, original, faults);
    return faults.ExitCode();
}
