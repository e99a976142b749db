#include "files/ZipEntryReader.h"

#include <Poco/Exception.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <sstream>

namespace {

constexpr std::size_t CHUNK = 64 * 1024;

std::uint64_t readLe(const std::string& bytes, std::size_t pos, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[pos + static_cast<std::size_t>(i)]);
    return value;
}

/// The entry count from the end-of-central-directory record (and its 64-bit form), read before
/// the archive is parsed so that a huge directory is refused without building it in memory.
std::uint64_t declaredEntryCount(std::istream& in) {
    in.clear();
    in.seekg(0, std::ios::end);
    const auto end = static_cast<std::uint64_t>(in.tellg());
    const std::uint64_t tailSize = std::min<std::uint64_t>(end, 22 + 65535);
    if (tailSize < 22)
        throw ZipError("not a ZIP archive");
    std::string tail(tailSize, '\0');
    in.seekg(static_cast<std::streamoff>(end - tailSize));
    in.read(tail.data(), static_cast<std::streamsize>(tailSize));
    if (!in)
        throw ZipError("the archive cannot be read");
    std::size_t eocd = std::string::npos;
    for (std::size_t pos = tailSize - 22 + 1; pos-- > 0;) {
        if (tail.compare(pos, 4, "PK\x05\x06") == 0) {
            eocd = pos;
            break;
        }
    }
    if (eocd == std::string::npos)
        throw ZipError("not a ZIP archive (no central directory)");
    std::uint64_t count = readLe(tail, eocd + 10, 2);
    if (count == 0xFFFF && eocd >= 20 && tail.compare(eocd - 20, 4, "PK\x06\x07") == 0) {
        const std::uint64_t recordAt = readLe(tail, eocd - 20 + 8, 8);
        std::string record(40, '\0');
        in.seekg(static_cast<std::streamoff>(recordAt));
        in.read(record.data(), 40);
        if (!in || record.compare(0, 4, "PK\x06\x06") != 0)
            throw ZipError("corrupt ZIP archive (64-bit directory)");
        count = readLe(record, 32, 8);
    }
    in.clear();
    in.seekg(0);
    return count;
}

bool isSymlink(const Poco::Zip::ZipFileInfo& info) {
    // The external attributes (offset 38 of the central directory record) hold the Unix mode in
    // their upper half.
    const std::string header = info.createHeader();
    if (header.size() < 42)
        return false;
    const auto mode = (readLe(header, 38, 4) >> 16) & 0170000u;
    return mode == 0120000u;
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

} // namespace

struct ZipEntryReader::Impl {
    ZipLimits limits;
    std::unique_ptr<std::istream> stream;
    std::unique_ptr<Poco::Zip::ZipArchive> archive;
    /// Usable entries: name → (local header, compressed size).
    std::map<std::string, const Poco::Zip::ZipLocalFileHeader*, std::less<>> usable;
    std::uint64_t inflated = 0;

    void open() {
        const std::uint64_t declared = declaredEntryCount(*stream);
        if (declared > limits.maxEntries)
            throw ZipError("the archive lists too many entries (" + std::to_string(declared) + ")");
        try {
            archive = std::make_unique<Poco::Zip::ZipArchive>(*stream);
        } catch (const Poco::Exception& e) {
            throw ZipError("corrupt ZIP archive: " + e.displayText());
        } catch (const std::exception& e) {
            throw ZipError(std::string("corrupt ZIP archive: ") + e.what());
        }
        const auto headers =
            static_cast<std::size_t>(std::distance(archive->headerBegin(), archive->headerEnd()));
        if (headers > limits.maxEntries)
            throw ZipError("the archive holds too many entries (" + std::to_string(headers) + ")");
        std::map<std::string, const Poco::Zip::ZipFileInfo*> infos;
        for (auto it = archive->fileInfoBegin(); it != archive->fileInfoEnd(); ++it)
            infos.emplace(it->first, &it->second);
        for (auto it = archive->headerBegin(); it != archive->headerEnd(); ++it) {
            const auto& header = it->second;
            if (!header.isFile() || header.isEncrypted() || !isSafeName(it->first))
                continue;
            const auto info = infos.find(it->first);
            if (info != infos.end() && (isSymlink(*info->second) || info->second->isEncrypted() ||
                                        info->second->isDirectory()))
                continue;
            usable.emplace(it->first, &header);
        }
        stream->clear();
    }

    template <class Sink> void inflate(std::string_view name, bool mainEntry, Sink&& sink) {
        const auto found = usable.find(name);
        if (found == usable.end())
            throw ZipError("the archive has no entry \"" + std::string(name) + "\"");
        const auto& header = *found->second;
        const std::uint64_t entryLimit =
            mainEntry ? limits.maxMainEntryBytes : limits.maxEntryBytes;
        const std::uint64_t compressed = std::max<std::uint64_t>(header.getCompressedSize(), 1);
        std::uint64_t count = 0;
        try {
            stream->clear();
            Poco::Zip::ZipInputStream in(*stream, header, true);
            in.exceptions(std::ios::badbit);
            std::array<char, CHUNK> buffer{};
            while (in) {
                in.read(buffer.data(), buffer.size());
                const auto got = static_cast<std::uint64_t>(in.gcount());
                if (got == 0)
                    break;
                count += got;
                inflated += got;
                if (count > entryLimit)
                    throw ZipError("the entry \"" + std::string(name) +
                                   "\" is larger than allowed");
                if (inflated > limits.maxTotalBytes)
                    throw ZipError("the archive's entries are larger than allowed together");
                if (count > limits.ratioFloorBytes && count / compressed >= limits.maxRatio)
                    throw ZipError("the entry \"" + std::string(name) +
                                   "\" inflates too much for its size");
                sink(buffer.data(), static_cast<std::size_t>(got));
            }
            if (in.bad())
                throw ZipError("the entry \"" + std::string(name) + "\" cannot be read");
        } catch (const ZipError&) {
            throw;
        } catch (const Poco::Exception& e) {
            throw ZipError("the entry \"" + std::string(name) +
                           "\" is corrupt: " + e.displayText());
        } catch (const std::exception& e) {
            throw ZipError("the entry \"" + std::string(name) + "\" is corrupt: " + e.what());
        }
        stream->clear();
    }
};

ZipEntryReader::ZipEntryReader(const std::filesystem::path& path, ZipLimits limits)
    : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file)
        throw ZipError("the archive cannot be opened");
    impl_->stream = std::move(file);
    impl_->open();
}

ZipEntryReader::ZipEntryReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ZipEntryReader ZipEntryReader::fromBytes(std::string bytes, ZipLimits limits) {
    auto impl = std::make_unique<Impl>();
    impl->limits = limits;
    impl->stream = std::make_unique<std::istringstream>(std::move(bytes), std::ios::binary);
    impl->open();
    return ZipEntryReader(std::move(impl));
}

ZipEntryReader::~ZipEntryReader() = default;
ZipEntryReader::ZipEntryReader(ZipEntryReader&&) noexcept = default;
ZipEntryReader& ZipEntryReader::operator=(ZipEntryReader&&) noexcept = default;

std::vector<std::string> ZipEntryReader::names() const {
    std::vector<std::string> result;
    result.reserve(impl_->usable.size());
    for (const auto& entry : impl_->usable)
        result.push_back(entry.first);
    return result;
}

bool ZipEntryReader::contains(std::string_view name) const {
    return impl_->usable.find(name) != impl_->usable.end();
}

std::optional<std::string> ZipEntryReader::findIgnoringCase(std::string_view name) const {
    if (contains(name))
        return std::string(name);
    for (const auto& entry : impl_->usable)
        if (equalIgnoringCase(entry.first, name))
            return entry.first;
    return std::nullopt;
}

std::string ZipEntryReader::read(std::string_view name, bool mainEntry) {
    std::string result;
    impl_->inflate(name, mainEntry,
                   [&result](const char* data, std::size_t size) { result.append(data, size); });
    return result;
}

void ZipEntryReader::extractTo(std::string_view name, const std::filesystem::path& target,
                               bool mainEntry) {
    try {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out)
            throw ZipError("cannot write " + target.string());
        impl_->inflate(name, mainEntry, [&out](const char* data, std::size_t size) {
            out.write(data, static_cast<std::streamsize>(size));
        });
        out.close();
        if (!out)
            throw ZipError("cannot write " + target.string());
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        throw;
    }
}

std::uint64_t ZipEntryReader::inflatedBytes() const {
    return impl_->inflated;
}

bool ZipEntryReader::isSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    if (name.find('\0') != std::string_view::npos)
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = name.find_first_of("/\\", start);
        const auto segment = name.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (segment == "..")
            return false;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return true;
}
