#pragma once

#include <filesystem>
#include <ios>
#include <memory>

#include <boost/iostreams/categories.hpp>

/// The output device at the end of every file write: writes until all bytes are out, and on
/// close flushes the file to disk (fsync) before closing it. Copies share the file and the
/// `failed` flag. The stream library swallows errors raised while it flushes and closes during
/// clean-up, so every error also sets `failed`, which the writing operation reads after the
/// close.
class CompleteFileSink {
public:
    typedef char char_type;
    struct category : boost::iostreams::sink_tag, boost::iostreams::closable_tag {};

    enum class Open {
        Truncate,  ///< create or truncate the file (follows a symbolic link)
        CreateNew, ///< create a new file; fails when anything stands at the path
    };

    /// Opens the file; raises std::ios_base::failure with the system's text when it can't.
    /// `mode` is the permission of a newly created file (before the umask).
    CompleteFileSink(const std::filesystem::path& path, std::shared_ptr<bool> failed, Open how,
                     unsigned mode = 0666);

    /// Raises std::runtime_error("incomplete write") when a pass makes no progress.
    std::streamsize write(const char* s, std::streamsize n);
    /// fsync and close; raises on failure.
    void close();

private:
    struct File;
    std::shared_ptr<File> file_;
    std::shared_ptr<bool> failed_;
};
