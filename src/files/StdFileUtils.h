#pragma once

#include "files/FileUtils.h"

/// The twin of FileUtils for callers that hold standard filesystem paths. Writes go through the
/// same temporary-file path as FileUtils (never in place: a failed write, a full disk included,
/// gives false and leaves the target as it was). Reading a file that can't be opened is logged
/// as "Error reading file \"<path>\": Could not open file for reading".
class StdFileUtils {
public:
    using OutStream = FileUtils::OutStream;
    using InStream = FileUtils::InStream;

    static bool streamOperation(const std::filesystem::path& target,
                                const FileUtils::Writer& writer);
    static bool streamOperation(const std::filesystem::path& target,
                                const FileUtils::WriterWithSet& writer,
                                std::set<std::string>& strings);
    static bool streamReadOperation(const std::filesystem::path& path,
                                    const FileUtils::Reader& reader);
    static bool streamReadOperation(const std::filesystem::path& path,
                                    const FileUtils::ReaderWithSet& reader,
                                    std::set<std::string>& strings);
    static bool writeTextFile(const std::string& text, const std::filesystem::path& target);
    static bool writeJsonToFile(const std::filesystem::path& target, const json_t* json);
    static json_t* readJsonFromFile(const std::filesystem::path& path,
                                    json_error_t* error = nullptr);
    static json_t* readJsonFromString(const std::string& text, json_error_t* error = nullptr);
    /// True for a regular file whose owner-read permission bit is set; never logs.
    static bool isReadableFile(const std::filesystem::path& path);
    static bool isFileWritable(const std::string& path);
    static void normalizeFilename(std::wstring& fileName);
    static bool isIllegalFileChar(wchar_t c);
    /// Pushes the output chain on the path itself; raises "Could not open file" on failure.
    static void initFileOutStream(const std::filesystem::path& path, OutStream& stream);
    /// Pushes the input chain; raises "Could not open file for reading" on failure.
    static void initFileInputStream(const std::filesystem::path& path, InStream& stream);
};
