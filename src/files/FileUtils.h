#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/iostreams/filtering_stream.hpp>
#include <wx/string.h>

struct json_t;
struct json_error_t;

/// Writes and reads the program's files. Every write goes to a temporary file beside the
/// target (the target's path with ".katmp" appended); only a completely written, flushed to
/// disk and closed temporary file replaces the target, which keeps the permissions of the file
/// it replaced. A write that fails in any way (writer returns false, throws, the disk is
/// full, the process dies) leaves the target byte-identical; apart from a killed process, no
/// temporary file stays behind. A target that is a symbolic link is resolved first, so the
/// link survives and the file it points at is replaced.
///
/// Failures are reported by the result and one log entry; only replaceFile raises. Text
/// written through the output streams gets CR LF line ends; reading converts nothing. No
/// shared state: calls may run on any thread, but two writes of one target must not overlap.
class FileUtils {
public:
    using OutStream = boost::iostreams::filtering_ostream;
    using InStream = boost::iostreams::filtering_istream;
    using Writer = std::function<bool(OutStream&)>;
    using WriterWithSet = std::function<bool(OutStream&, std::set<std::string>&)>;
    using Reader = std::function<bool(InStream&)>;
    using ReaderWithSet = std::function<bool(InStream&, std::set<std::string>&)>;

    /// True when the target was replaced by the complete new content.
    static bool streamOperation(const std::filesystem::path& target, const Writer& writer);
    static bool streamOperation(const std::filesystem::path& target, const WriterWithSet& writer,
                                std::set<std::string>& strings);
    /// Like streamOperation, for files that only the user may read: the temporary file is
    /// created with mode 0600 and the target ends up 0600 whatever it had before.
    static bool streamOperationPrivate(const std::filesystem::path& target, const Writer& writer);

    /// Writes the bytes exactly as given (no line-end translation) to a file only the user may
    /// read (0600), through the same temporary file and replacement.
    static bool writeBytesPrivate(const std::string& bytes, const std::filesystem::path& target);

    /// The reader's result; false on any failure to open or read.
    static bool streamReadOperation(const std::filesystem::path& path, const Reader& reader);
    static bool streamReadOperation(const std::filesystem::path& path, const ReaderWithSet& reader,
                                    std::set<std::string>& strings);

    /// Writes the bytes (normally UTF-8) with CR LF line ends.
    static bool writeTextFile(const std::string& text, const std::filesystem::path& target);
    /// Writes a JSON value on one line; false (and nothing touched) for a null value.
    static bool writeJsonToFile(const std::filesystem::path& target, const json_t* json);
    /// The same for a settings file only the user may read: the target ends up 0600.
    static bool writeJsonToFilePrivate(const std::filesystem::path& target, const json_t* json);
    /// A new JSON value owned by the caller, or null. Without an error record a parse error is
    /// logged with line and column. The top level must be an object or an array.
    static json_t* readJsonFromFile(const std::filesystem::path& path,
                                    json_error_t* error = nullptr);
    static json_t* readJsonFromString(const std::string& text, json_error_t* error = nullptr);
    /// The lines of a text file (BOM selects UTF-8/16/32; else UTF-8, or ISO 8859-1 where the
    /// bytes are not UTF-8), without line ends; empty on failure.
    static std::vector<wxString> readTextFile(const wxString& fileName);
    /// The last `maxBytes` bytes of a file as they are (the whole file when it is smaller);
    /// `cut` tells whether bytes before them were left out. Nothing on failure (with `cut`
    /// false); no log entry. Reads only the tail, however large the file.
    static std::optional<std::string> readFileTail(const std::filesystem::path& path,
                                                   std::size_t maxBytes, bool& cut);

    /// Copies a finished file over the target through a temporary file in the target's folder
    /// (so it works across file systems). Raises std::filesystem::filesystem_error on failure;
    /// the source always stays. Both replace functions raise `WorkProgress::Stopped` instead of
    /// replacing the target when the thread's work progress was asked to stop.
    static void replaceFile(const std::filesystem::path& source,
                            const std::filesystem::path& target);
    /// Writes the bytes the function gives exactly as given (no line-end translation) into the
    /// temporary file beside the target and replaces the target with it, without a copy: for
    /// large binary files. Raises on failure (what the function raises, or
    /// std::filesystem::filesystem_error; a write error as std::ios_base::failure); the target
    /// then stays as it was and the temporary file is removed.
    static void replaceFileWith(const std::filesystem::path& target,
                                const std::function<void(std::ostream&)>& write);
    /// Runs the operation; a standard exception is logged and gives false.
    static bool tryAndCatchFileOperation(const std::filesystem::path& path,
                                         const std::function<bool()>& operation);

    static bool isReadableFile(const std::filesystem::path& path, bool log);
    static bool fileExists(const std::filesystem::path& path);
    static bool isRegularFile(const std::filesystem::path& path);
    /// Opens the file for appending (creating a missing file empty) and closes it again.
    static bool isFileWritable(const std::string& path);
    /// Replaces each of \ / : * ? " < > | by "_" in place.
    static void normalizeFilename(std::wstring& fileName);
    static bool isIllegalFileChar(wchar_t c);

    /// Pushes the output chain for the path itself (no temporary file).
    static void initFileOutStream(const std::filesystem::path& path, OutStream& stream);
    /// Pushes the input chain for the path; raises when the file can't be opened.
    static void initFileInputStream(const std::filesystem::path& path, InStream& stream);
};

/// The target's path with ".katmp" appended.
std::filesystem::path buildTempPath(const std::filesystem::path& target);
/// Gives `to` the permissions of `from` when `from` exists; errors are ignored.
void inheritPermissions(const std::filesystem::path& from, const std::filesystem::path& to);
/// Removes a file, ignoring every error.
void removeQuietly(const std::filesystem::path& path);
/// The path a write of `target` really replaces: a symbolic link is followed to its file.
std::filesystem::path resolveWriteTarget(const std::filesystem::path& target);
/// Path text for messages (UTF-8 names as they are; other bytes as ISO 8859-1).
wxString pathToLogText(const std::filesystem::path& path);
