#include "platform/process_resources.h"

#include <dirent.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

std::int64_t countOpenDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    std::int64_t count = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(dir);
    // The directory handle read above is one of the entries; it is not the program's own.
    return count > 0 ? count - 1 : 0;
}

std::int64_t readResidentKiB() {
    std::FILE* file = std::fopen("/proc/self/status", "re");
    if (!file)
        return -1;
    std::int64_t result = -1;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        std::string_view text(line);
        constexpr std::string_view key = "VmRSS:";
        if (text.substr(0, key.size()) != key)
            continue;
        text.remove_prefix(key.size());
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        std::int64_t value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc())
            result = value;
        break;
    }
    std::fclose(file);
    return result;
}

} // namespace

ProcessResources readProcessResources() {
    ProcessResources resources;
    resources.openDescriptors = countOpenDescriptors();
    resources.residentKiB = readResidentKiB();
    return resources;
}
