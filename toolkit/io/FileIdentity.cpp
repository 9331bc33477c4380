/*
 * Turns a single stat call into a value to compare with a later one.
 */
#include "FileIdentity.h"

#include "FileNames.h"

#include <sys/stat.h>

FileIdentity IdentityOf(const QString& path) {
    struct stat st;
    // An empty path or any stat failure yields the default value, so two failed lookups compare
    // equal.
    if (path.isEmpty() || ::stat(FileNameBytes(path).c_str(), &st) != 0) return {};
    return {true,
            std::uint64_t(st.st_dev),
            std::uint64_t(st.st_ino),
            std::int64_t(st.st_size),
            std::int64_t(st.st_mtim.tv_sec),
            std::int64_t(st.st_mtim.tv_nsec)};
}
