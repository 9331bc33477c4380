#pragma once

// The small steps a save is made of, shared by its two ways (a new file renamed into place, and
// the file rewritten in place with a backup beside it). Every step that changes or syncs
// something on disk tells the seam (WholeFileSeams.h) once it is done.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

// A text as the pieces it is stored in, written one after the other.
using TextPieces = std::span<const std::string_view>;

namespace detail {

// Tells the seam that a step of the save has reached the disk.
void StepDone();

std::string DirectoryOf(const std::string& path);
std::string NameOf(const std::string& path);

// Makes the file's data and attributes durable; false when the disk refused them.
bool SyncFile(int fd);
// Makes the folder's entries (a new, renamed or removed name) durable; best effort, as some file
// systems cannot sync a folder.
void SyncFolder(const std::string& folder);

// Opens a new file in folder that has no name yet, readable and writable by us alone: a crash
// leaves nothing behind. -1 with errno set when the folder refuses it.
int OpenUnnamedIn(const std::string& folder);
// True for the errors with which a file system says it has no unnamed files.
bool UnnamedFilesUnsupported(int error);
// Gives the file opened by OpenUnnamedIn the name `name`; false with errno EEXIST when the name
// is taken, which stays as it is.
bool GiveName(int fd, const std::string& name);

using WriteCall = ssize_t (*)(int fd, const void* bytes, size_t count, off_t offset);

// Writes the bytes [begin, end) of the pieces' concatenation to the same offsets of the file, or
// reports false (disk full, file size limit, I/O error).
bool WritePiecesAt(int fd, TextPieces pieces, std::uint64_t begin, std::uint64_t end,
                   WriteCall write);

// Writes the whole concatenation of the pieces from the file's start, as many pieces to a system
// call as it takes, or reports false (disk full, file size limit, I/O error).
bool WriteAllPieces(int fd, TextPieces pieces);

// Copies the first length bytes of `from` to the start of `to`; false when not all of them could
// be copied (no room, size limit, read error, `from` shorter).
bool CopyBytes(int from, int to, off_t length);

} // namespace detail
