#include "FileConversion.h"

#include "BatchMessages.h"
#include "FileIdentity.h"
#include "FileNames.h"
#include "Messages.h"
#include "WholeFile.h"

#include <QStringList>

#include <cerrno>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// Why the file behind path cannot be converted as it stands, before a byte of it is read;
// empty when nothing speaks against it.
std::string RefusalBeforeReading(const QString& path, BatchMode mode, LeftoverFinder& finder) {
    const std::string bytes = FileNameBytes(path);
    struct stat file {};
    if (::stat(bytes.c_str(), &file) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Msg::NotFound : Msg::CannotOpen(path);
    if (S_ISDIR(file.st_mode)) return Msg::IsAFolder;
    if (!S_ISREG(file.st_mode)) return Msg::NotARegularFile;
    if (std::uint64_t(file.st_size) > LargestFileBytes) return Msg::OverOneGiB;
    if (mode == BatchMode::Probe) return {};
    // A save could not write it back whole; better refused before anything is touched.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        rlim_t(file.st_size) > limit.rlim_cur)
        return Msg::OverFileSizeLimit;
    // Which text to keep after a cut-off save is the user's to decide, as in the window.
    const SaveLeftovers leftovers = finder.Beside(path);
    if (!leftovers.oldTexts.isEmpty() || !leftovers.newTexts.isEmpty())
        return Msg::SaveWasInterrupted(path, leftovers.oldTexts, leftovers.newTexts, {});
    return {};
}

// "Stream-Write-Fehler" alone does not tell a user why; a full file system is the usual cause.
std::string WithCause(std::string why, const QString& path, std::size_t size) {
    struct statvfs room {};
    if (::statvfs(FileNameBytes(path).c_str(), &room) == 0 &&
        std::uint64_t(room.f_bavail) * room.f_frsize < size)
        why += std::string(" (") + Msg::NoRoomLeft + ')';
    return why;
}

std::size_t Convert(BatchMode mode, char* bytes, std::size_t size) {
    return mode == BatchMode::DosToWindows ? DosUmlautsToWinInPlace(bytes, size)
                                           : WinUmlautsToDosInPlace(bytes, size);
}

} // namespace

FileOutcome ConvertFileInPlace(const QString& path, BatchMode mode, LeftoverFinder& leftovers) {
    std::size_t size = 0;
    // Even the look before reading takes memory (the name's bytes, the folder's leftovers), and
    // no failure may end the tool halfway through its files.
    try {
        if (std::string why = RefusalBeforeReading(path, mode, leftovers); !why.empty())
            return FileOutcome::LeftAlone(std::move(why));
        const FileIdentity before = IdentityOf(path);
        const auto text = ReadFileBuffer(path, LargestFileBytes).Release(size);
        if (mode == BatchMode::Probe)
            return {FileOutcome::Probed, 0, CountUmlauts({text.get(), size}), {}};
        const std::size_t letters = Convert(mode, text.get(), size);
        if (letters == 0) return {};
        // Another program's change since the read would be lost with the save.
        if (IdentityOf(path) != before) return FileOutcome::LeftAlone(Msg::ChangedMeanwhile);
        WriteFileBytes(path, std::string_view(text.get(), size));
        return {FileOutcome::Converted, letters, {}, {}};
    } catch (const PartlyWritten& error) {
        return {FileOutcome::PartlyWritten, 0, {}, error.what()};
    } catch (const std::bad_alloc&) {
        return FileOutcome::LeftAlone(Msg::NoMemoryForFile);
    } catch (const Exception& error) {
        return FileOutcome::LeftAlone(WithCause(error.what(), path, size));
    } catch (const std::exception&) {
        return FileOutcome::LeftAlone(Msg::UnknownError);
    }
}
