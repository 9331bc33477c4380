#pragma once

// The resident memory of this whole process as the kernel counts it, Qt, fonts and all: the
// figures a user sees in a task manager, not a difference above some starting point.

#include <cstdio>
#include <cstring>

namespace process_memory_detail {

// A "Vm...:   123 kB" line of /proc/self/status in bytes; -1 when the kernel does not say.
inline long long StatusBytes(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    const std::size_t length = std::strlen(field);
    char line[256];
    long long kib = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':' &&
            std::sscanf(line + length + 1, "%lld", &kib) == 1)
            break;
    std::fclose(status);
    return kib < 0 ? -1 : kib * 1024;
}

} // namespace process_memory_detail

// The highest resident size since the process started (VmHWM), in bytes.
inline long long PeakBytes() {
    return process_memory_detail::StatusBytes("VmHWM");
}

// The resident size now (VmRSS), in bytes.
inline long long RestBytes() {
    return process_memory_detail::StatusBytes("VmRSS");
}
