#pragma once

#include <filesystem>
#include <string>

/// A unique file name in the program's private temporary folder; the file, if one was made
/// there, is removed when the object goes. Two objects never share a name, whether they live in
/// one thread, two threads or two processes.
class ExportTempFile {
public:
    /// `extension` with its dot, or empty.
    explicit ExportTempFile(const std::string& extension = std::string());
    ~ExportTempFile();
    ExportTempFile(const ExportTempFile&) = delete;
    ExportTempFile& operator=(const ExportTempFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
