/*
 * Works out which Linux distribution, version and processor architecture the program runs on. The
 * constructor has readOsRelease turn the file into a map of cleaned values, maps ID to a family
 * through familyOf, and takes VERSION_ID both as display text and, through parseVersion, as
 * numbers. Architectures come from the two machine names, not from the file. The family has to be
 * known before the full version text, which starts with its name. getInstance keeps one object
 * built from the platform's values.
 */
#include "osinfo/OsInfo.h"

#include "platform/system_info.h"
#include "utils/AsciiCase.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace {

constexpr std::size_t MAX_FILE_BYTES = 64 * 1024;
constexpr std::size_t MAX_VERSION_CHARS = 32;

// KEY=value pairs of an os-release file. Quotes around a value go, as do control characters
// (NUL bytes included), so garbage cannot reach the log or a mail.
std::map<std::string, std::string> readOsRelease(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return values;
    // Caps the read at 64 KiB. A shorter file sets the stream's fail bit but still delivers its
    // bytes, so the length comes from gcount and not from the stream state.
    std::string content(MAX_FILE_BYTES, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(in.gcount()));

    std::size_t pos = 0;
    while (pos < content.size()) {
        // The explicit length 2 is needed: built from the bare literal, the string would end at
        // the NUL and only newlines would split lines.
        std::size_t end = content.find_first_of(std::string("\n\0", 2), pos);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(pos, end - pos);
        pos = end + 1;
        // Must come before the quote check: in a file with CRLF line ends the carriage return
        // would otherwise hide the closing quote.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        // Splits at the first '=', so a value may itself contain more of them. An empty key is
        // skipped.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        // The minimum of 2 keeps a lone quote from counting as both opening and closing; unmatched
        // quotes stay in the value.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        std::string clean;
        for (char c : value) {
            // Without the cast, bytes above 0x7F would be negative where char is signed and UTF-8
            // text would be lost.
            const auto u = static_cast<unsigned char>(c);
            if (u >= 0x20 && u != 0x7F && c != '\\')
                clean.push_back(c);
        }
        // The last of several lines with the same key wins.
        values[key] = clean;
    }
    return values;
}

int familyOf(std::string id) {
    id = ascii::lower(id);
    if (id == "debian")
        return OsInfo::DEBIAN;
    if (id == "ubuntu")
        return OsInfo::UBUNTU;
    // Matches by prefix, so "opensuse-leap" and "opensuse-tumbleweed" both count; the other names
    // must match whole.
    if (id == "sles" || id == "suse" || id.rfind("opensuse", 0) == 0)
        return OsInfo::SUSE;
    if (id == "arch")
        return OsInfo::ARCH;
    return OsInfo::LINUX;
}

// Leading decimal digits of `text` from `pos` on; -1 when there are none (or too many).
int readNumber(const std::string& text, std::size_t& pos) {
    int value = 0;
    std::size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Nine digits, at most 999999999, fit a 32-bit int. A tenth gives -1, which also makes
        // parseVersion stop.
        if (++digits > 9)
            return -1;
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return digits == 0 ? -1 : value;
}

// "12" -> 12; "22.04" -> 22, 4; "15.5.1" -> 15, 5, 1; a part that is not a number ends it.
OsVersion parseVersion(const std::string& text) {
    OsVersion version;
    std::size_t pos = 0;
    int* parts[] = {&version.major, &version.minor, &version.patch};
    for (int* part : parts) {
        *part = readNumber(text, pos);
        // For "22.04" the first pass reads 22 and steps over the dot, the second reads 4 and stops
        // at the end of the text, so patch keeps its default.
        if (*part == -1 || pos >= text.size() || text[pos] != '.')
            break;
        ++pos;
    }
    return version;
}

} // namespace

OsInfo& OsInfo::getInstance() {
    // Initialised once even with concurrent first calls, and never deleted, so it stays usable
    // while other statics are destroyed.
    static OsInfo* instance = new OsInfo(platform::osReleasePath(), platform::machineName(),
                                         platform::buildMachineName());
    return *instance;
}

OsInfo::OsInfo(const std::string& osReleasePath, const std::string& machineName,
               const std::string& buildMachineName) {
    const auto values = readOsRelease(osReleasePath);
    auto id = values.find("ID");
    distribution_ = id == values.end() ? LINUX : familyOf(id->second);

    fullVersion_ = familyName(distribution_);
    auto versionId = values.find("VERSION_ID");
    if (versionId != values.end() && !versionId->second.empty()) {
        // Cut before parsing, so the numbers and the displayed text come from the same characters.
        const std::string text = versionId->second.substr(0, MAX_VERSION_CHARS);
        osVersion_ = parseVersion(text);
        fullVersion_ += " " + text;
    }

    processArch_ = archFromMachineName(buildMachineName);
    nativeArch_ = archFromMachineName(machineName);
    // A 32-bit build on a 64-bit kernel runs natively; nothing here is emulated.
    emulated_ = false;
    architecture_ = toString(processArch_);
}

std::string OsInfo::getOS() const {
    return familyName(distribution_);
}

std::string OsInfo::familyName(int family) {
    switch (family) {
    case DEBIAN:
        return "Linux Debian";
    case UBUNTU:
        return "Linux Ubuntu";
    case SUSE:
        return "Linux Suse";
    case ARCH:
        return "Linux Arch";
    case LINUX:
        return "Linux";
    case WINDOWS:
        return "Windows";
    case MACOS:
        return "macOS";
    default:
        return "Unknown";
    }
}

std::string OsInfo::toString(CpuArch arch) {
    switch (arch) {
    case CpuArch::x86:
        return "x86";
    case CpuArch::x64:
        return "x64";
    case CpuArch::ARM:
        return "ARM";
    case CpuArch::ARM64:
        return "ARM64";
    default:
        return "Unknown";
    }
}

CpuArch OsInfo::archFromMachineName(const std::string& machine) {
    if (machine == "x86_64" || machine == "amd64")
        return CpuArch::x64;
    if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686")
        return CpuArch::x86;
    // "arm64" has to be caught here, before the prefix test below would make it 32-bit ARM.
    if (machine == "aarch64" || machine == "arm64" || machine == "aarch64_be")
        return CpuArch::ARM64;
    if (machine.rfind("arm", 0) == 0)
        return CpuArch::ARM;
    return CpuArch::Unknown;
}
