/*
 * Makes the extended attributes of one open file match those of another. The names on both sides
 * are listed first; then each source value is read and set on the target, and last the target's
 * surplus names are removed. Listing and reading both ask for the size, then fetch, and start over
 * if the data grew in between.
 */
#include "ExtendedAttributes.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <sys/xattr.h>
#include <vector>

namespace {

// The attribute names of fd; empty where the file system keeps none.
std::optional<std::vector<std::string>> NamesOf(int fd) {
    for (;;) {
        // With a null buffer and size 0 the call only reports how many bytes the list needs.
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) return std::vector<std::string>{};
            return std::nullopt;
        }
        std::string list(std::size_t(size), '\0');
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        // ERANGE: an attribute was added meanwhile, so ask for the size again.
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return std::nullopt;
        std::vector<std::string> names;
        // The list is a run of names, each ended by a NUL: "user.a" and "user.b" take 14 bytes and
        // start at 0 and 7.
        for (std::size_t start = 0; start < std::size_t(got);) {
            const std::size_t end = list.find('\0', start);
            if (end == std::string::npos || end >= std::size_t(got)) break;
            names.emplace_back(list, start, end - start);
            start = end + 1;
        }
        return names;
    }
}

std::optional<std::string> ValueOf(int fd, const std::string& name) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return std::nullopt;
        std::string value(std::size_t(size), '\0');
        const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return std::nullopt;
        // The value may have shrunk since its size was asked, so the unused tail is cut off.
        value.resize(std::size_t(got));
        return value;
    }
}

} // namespace

bool CopyExtendedAttributes(int from, int to) {
    const auto wanted = NamesOf(from);
    // Taken before anything is set, so it holds only what the target had at the start.
    const auto present = NamesOf(to);
    if (!wanted || !present) return false;
    for (const std::string& name : *wanted) {
        const auto value = ValueOf(from, name);
        // Flag 0 creates the attribute or replaces it. The size is passed along because a value
        // may contain NUL bytes.
        if (!value || ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0)
            return false;
    }
    // Removal comes last, so a failed copy leaves the surplus attributes in place.
    for (const std::string& name : *present)
        if (std::find(wanted->begin(), wanted->end(), name) == wanted->end() &&
            ::fremovexattr(to, name.c_str()) != 0)
            return false;
    return true;
}
