/*
 * Forwards writing, JSON and file name work to FileUtils unchanged, but runs stream reads itself.
 * Both read overloads end in one function that opens the input chain, calls the reader and turns
 * standard exceptions into a log entry and false. The functions that open streams raise fixed
 * messages, and the read path puts that text into its log entry.
 */
#include "files/StdFileUtils.h"

#include <fstream>
#include <stdexcept>

#include <wx/log.h>

namespace fs = std::filesystem;

bool StdFileUtils::streamOperation(const fs::path& target, const FileUtils::Writer& writer) {
    return FileUtils::streamOperation(target, writer);
}

bool StdFileUtils::streamOperation(const fs::path& target, const FileUtils::WriterWithSet& writer,
                                   std::set<std::string>& strings) {
    return FileUtils::streamOperation(target, writer, strings);
}

// Adapts the plain reader to the overload with a set; the set is a local dummy that the reader
// never sees.
bool StdFileUtils::streamReadOperation(const fs::path& path, const FileUtils::Reader& reader) {
    std::set<std::string> strings;
    return streamReadOperation(
        path, [&](InStream& in, std::set<std::string>&) { return reader(in); }, strings);
}

bool StdFileUtils::streamReadOperation(const fs::path& path, const FileUtils::ReaderWithSet& reader,
                                       std::set<std::string>& strings) {
    // Covers the reader as well as the opening, so a std::exception thrown while parsing is also
    // logged and gives false. Other exception types pass through to the caller. Strings the reader
    // added before failing stay in the set.
    try {
        InStream in;
        initFileInputStream(path, in);
        if (!in.good()) {
            wxLogError("Stream error while opening file \"%s\" for reading", pathToLogText(path));
            return false;
        }
        return reader(in, strings);
    } catch (const std::exception& e) {
        wxLogError("Error reading file \"%s\": %s", pathToLogText(path),
                   wxString::FromUTF8(e.what()));
        return false;
    }
}

bool StdFileUtils::writeTextFile(const std::string& text, const fs::path& target) {
    return FileUtils::writeTextFile(text, target);
}

bool StdFileUtils::writeJsonToFile(const fs::path& target, const json_t* json) {
    return FileUtils::writeJsonToFile(target, json);
}

json_t* StdFileUtils::readJsonFromFile(const fs::path& path, json_error_t* error) {
    return FileUtils::readJsonFromFile(path, error);
}

json_t* StdFileUtils::readJsonFromString(const std::string& text, json_error_t* error) {
    return FileUtils::readJsonFromString(text, error);
}

// Looks at the mode bits, not at the rights of the calling process: a file with mode 0040 gives
// false even to a group member who could read it, and mode 0400 gives true whoever asks. Symbolic
// links are followed, and a failed status query gives false.
bool StdFileUtils::isReadableFile(const fs::path& path) {
    if (path.empty())
        return false;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    return !ec && fs::is_regular_file(st) &&
           (st.permissions() & fs::perms::owner_read) != fs::perms::none;
}

bool StdFileUtils::isFileWritable(const std::string& path) {
    return FileUtils::isFileWritable(path);
}

void StdFileUtils::normalizeFilename(std::wstring& fileName) {
    FileUtils::normalizeFilename(fileName);
}

bool StdFileUtils::isIllegalFileChar(wchar_t c) {
    return FileUtils::isIllegalFileChar(c);
}

void StdFileUtils::initFileOutStream(const fs::path& path, OutStream& stream) {
    try {
        FileUtils::initFileOutStream(path, stream);
    } catch (const std::exception&) {
        throw std::runtime_error("Could not open file");
    }
}

void StdFileUtils::initFileInputStream(const fs::path& path, InStream& stream) {
    // The probe stream is a temporary that closes again before the chain is built; it exists so
    // that a failed open raises this message rather than one from FileUtils.
    if (!std::ifstream(path, std::ios::binary).is_open())
        throw std::runtime_error("Could not open file for reading");
    FileUtils::initFileInputStream(path, stream);
}
