/*
 * Replaces files so that a reader finds either the old content or the complete new one, and reads
 * streams, JSON, text lines and file tails. Each replacement follows links to the real target,
 * fills a temporary file beside it, settles the permissions, renames it over the target and syncs
 * the folder. The stream, text, byte and JSON writers share atomicWrite, which logs most failures
 * and returns false, whereas replaceFile and replaceFileWith throw. The temporary name is fixed
 * for each target, so two writes to one target must not overlap.
 */
#include "files/FileUtils.h"

#include "files/CompleteFileSink.h"
#include "files/WriteKillPoint.h"
#include "utils/WorkProgress.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <jansson.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/iostreams/device/file_descriptor.hpp>
#include <boost/iostreams/filter/newline.hpp>
#include <boost/iostreams/stream.hpp>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/textfile.h>

namespace fs = std::filesystem;
namespace io = boost::iostreams;

namespace {

// FromUTF8 gives an empty string for bytes that are not valid UTF-8. The fallback maps each byte
// to one character, so the log line still shows something.
wxString errorText(const std::exception& e) {
    wxString text = wxString::FromUTF8(e.what());
    return text.empty() ? wxString::From8BitData(e.what()) : text;
}

// Makes a finished rename durable: without this a power loss can leave the old directory
// entry (or none) although the call reported success.
void syncFolder(const fs::path& folder) {
    // A bare file name such as "a.txt" has an empty parent path, which stands for the current
    // folder and is opened as ".".
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The caller keeps a share of `failed`, so it can still read the flag after the stream has been
// closed and its sink is gone.
void pushOutputChain(FileUtils::OutStream& stream, const fs::path& path,
                     std::shared_ptr<bool> failed, CompleteFileSink::Open how, unsigned mode,
                     bool dosLineEnds = true) {
    // Larger buffers than the library's defaults: fewer write calls for big project files.
    constexpr std::streamsize kBufferSize = 64 * 1024;
    // The filter must be pushed before the sink, because the sink completes the chain. It turns
    // "a\nb" into "a\r\nb", so exact bytes need `dosLineEnds` false.
    if (dosLineEnds)
        stream.push(io::newline_filter(io::newline::dos), kBufferSize);
    stream.push(CompleteFileSink(path, std::move(failed), how, mode), kBufferSize);
}

// Fills the temporary file of the (resolved) target; false after logging, or silently when
// the writer said false. The stream is closed when this returns.
bool fillTemporary(const fs::path& target, const fs::path& temp,
                   const std::function<bool(FileUtils::OutStream&)>& writer, unsigned mode,
                   bool dosLineEnds) {
    auto failed = std::make_shared<bool>(false);
    FileUtils::OutStream out;
    pushOutputChain(out, temp, failed, CompleteFileSink::Open::CreateNew, mode, dosLineEnds);
    if (!out.good()) {
        wxLogError("Stream error while opening file \"%s\"", pathToLogText(target));
        return false;
    }
    if (!writer(out))
        return false;
    if (!out.good()) {
        wxLogError("Error writing to file \"%s\"", pathToLogText(target));
        return false;
    }
    try {
        out.reset(); // flushes through the filter, fsyncs and closes the file
    } catch (const std::exception&) {
        *failed = true;
    }
    // The flag is read only after the reset, because bytes may wait in the buffers until then and
    // their write errors show up no earlier.
    if (*failed) {
        wxLogError("Error writing to file \"%s\"", pathToLogText(target));
        return false;
    }
    return true;
}

// The target stays untouched until the rename, so each failure before it only costs the temporary
// file. The result is false when the writer declines or a standard exception occurs; other
// exceptions are passed on after the cleanup.
bool atomicWrite(const fs::path& requested,
                 const std::function<bool(FileUtils::OutStream&)>& writer, bool privateFile,
                 bool dosLineEnds = true) {
    fs::path target;
    fs::path temp;
    try {
        target = resolveWriteTarget(requested);
        temp = buildTempPath(target);
        // A leftover temporary file (or anything planted under its name) is replaced, never
        // written through.
        removeQuietly(temp);
        if (!fillTemporary(target, temp, writer, privateFile ? 0600 : 0666, dosLineEnds)) {
            removeQuietly(temp);
            return false;
        }
    } catch (const std::exception& e) {
        // The log names the requested path because `target` is still empty if resolving it threw;
        // `temp` is then empty too and there is nothing to remove.
        wxLogError("Error writing file \"%s\": %s", pathToLogText(requested), errorText(e));
        if (!temp.empty())
            removeQuietly(temp);
        return false;
    } catch (...) {
        if (!temp.empty())
            removeQuietly(temp);
        throw;
    }
    if (privateFile) {
        // A private file gets owner-only rights whatever the old target had, so the permissions of
        // the old file are not inherited here.
        std::error_code ec;
        fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, ec);
    } else {
        inheritPermissions(target, temp);
    }
    // At this point the temporary file is complete and closed while the target still has its old
    // content.
    WriteKillPoint::reached(WriteKillPoint::Phase::BeforeRename);
    std::error_code ec;
    // Both names lie in the same folder and so on one file system, where a rename replaces the
    // target in a single step.
    fs::rename(temp, target, ec);
    if (ec) {
        wxLogError("Error replacing file \"%s\": %s", pathToLogText(target),
                   wxString::FromUTF8(ec.message()));
        removeQuietly(temp);
        return false;
    }
    syncFolder(target.parent_path());
    return true;
}

/// Writes to a file descriptor (which it does not close; seeks as the ZIP writer needs) and has
/// the system start writing every further WRITE_BEHIND bytes to the disk as soon as they are
/// written, so that making a large file durable at its end waits only for its last bytes instead
/// of all of them.
class WriteBehindSink {
public:
    using char_type = char;
    struct category : io::output_seekable, io::device_tag {};

    explicit WriteBehindSink(int fd) : fd_(fd) {}

    // The system may accept fewer bytes than offered: if 600 of 1000 are taken, the next round
    // offers the remaining 400. An interrupted call is simply repeated.
    std::streamsize write(const char* bytes, std::streamsize size) {
        std::streamsize done = 0;
        while (done < size) {
            const ssize_t written =
                ::write(fd_, bytes + done, static_cast<std::size_t>(size - done));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                const int error = errno;
                std::ios_base::failure failure("Cannot write the file",
                                               std::error_code(error, std::generic_category()));
                errno = error; // for the caller's message
                throw failure;
            }
            done += written;
        }
        position_ += static_cast<off_t>(size);
        // The writer may seek back to patch earlier bytes, so the end only moves when the position
        // passes it.
        end_ = std::max(end_, position_);
#ifdef __linux__
        // With full 64 KiB buffers the 128th write reaches 8 MiB and starts the first range, from
        // 0 to 8 MiB; the next range begins there. Bytes patched below `started_` are left to the
        // final fsync.
        if (end_ - started_ >= WRITE_BEHIND) {
            // Only starts the writing; a failure here shows in the fsync at the end.
            ::sync_file_range(fd_, started_, end_ - started_, SYNC_FILE_RANGE_WRITE);
            started_ = end_;
        }
#endif
        return size;
    }

    std::streampos seek(io::stream_offset offset, std::ios_base::seekdir way) {
        const int whence = way == std::ios_base::beg   ? SEEK_SET
                           : way == std::ios_base::cur ? SEEK_CUR
                                                       : SEEK_END;
        const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
        if (position < 0) {
            const int error = errno;
            std::ios_base::failure failure("Cannot seek in the file",
                                           std::error_code(error, std::generic_category()));
            errno = error;
            throw failure;
        }
        // lseek returns the position counted from the start of the file, so this is right for all
        // three directions. The end stays as it is until something is written there.
        position_ = position;
        return static_cast<std::streampos>(position);
    }

private:
    static constexpr off_t WRITE_BEHIND = off_t{8} << 20;

    int fd_;
    off_t position_ = 0; // where the next bytes go
    off_t end_ = 0;      // the file's length so far
    off_t started_ = 0;  // bytes whose writing to the disk was started
};

} // namespace

// The suffix is appended, not swapped for the extension: "song.txt" becomes "song.txt.katmp". The
// file stays in the target's folder, as the later rename needs one file system.
fs::path buildTempPath(const fs::path& target) {
    fs::path temp = target;
    temp += ".katmp";
    return temp;
}

// When `from` does not exist yet, `to` keeps the mode it was created with. Errors are ignored, so
// a write does not fail over permissions.
void inheritPermissions(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::file_status st = fs::status(from, ec);
    if (ec || !fs::exists(st))
        return;
    fs::permissions(to, st.permissions(), ec);
}

// A missing file is no error here. For a symbolic link the link itself is removed, not the file it
// points to.
void removeQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// Renaming over a symbolic link would replace the link and leave the file behind it unchanged, so
// writers need the final path. A path that is not a link, or does not exist, comes back as given.
fs::path resolveWriteTarget(const fs::path& target) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(target, ec)))
        return target;
    // Follow the chain of links by hand: the final file need not exist yet.
    fs::path current = target;
    // The limit ends a ring of links such as a to b to a; a chain of 39 links still resolves.
    for (int depth = 0; depth < 40; ++depth) {
        if (!fs::is_symlink(fs::symlink_status(current, ec)))
            return fs::weakly_canonical(current);
        fs::path next = fs::read_symlink(current);
        // A relative link counts from the folder that holds the link, not from the current folder:
        // "../b" in /x/y leads to /x/b.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    throw fs::filesystem_error("too many levels of symbolic links", target,
                               std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

wxString pathToLogText(const fs::path& path) {
    const std::string& s = path.native();
    wxString text = wxString::FromUTF8(s.data(), s.size());
    if (text.empty() && !s.empty())
        text = wxString::From8BitData(s.data(), s.size());
    return text;
}

bool FileUtils::streamOperation(const fs::path& target, const Writer& writer) {
    return atomicWrite(target, writer, false);
}

bool FileUtils::streamOperation(const fs::path& target, const WriterWithSet& writer,
                                std::set<std::string>& strings) {
    return atomicWrite(
        target, [&](OutStream& out) { return writer(out, strings); }, false);
}

bool FileUtils::streamOperationPrivate(const fs::path& target, const Writer& writer) {
    return atomicWrite(target, writer, true);
}

// The line end filter is off here, since it would alter binary data wherever a line feed byte
// occurs.
bool FileUtils::writeBytesPrivate(const std::string& bytes, const fs::path& target) {
    return atomicWrite(
        target,
        [&](OutStream& out) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            return out.good();
        },
        true, false);
}

bool FileUtils::streamReadOperation(const fs::path& path, const Reader& reader) {
    std::set<std::string> strings;
    return streamReadOperation(
        path, [&](InStream& in, std::set<std::string>&) { return reader(in); }, strings);
}

bool FileUtils::streamReadOperation(const fs::path& path, const ReaderWithSet& reader,
                                    std::set<std::string>& strings) {
    try {
        InStream in;
        initFileInputStream(path, in);
        if (!in.good()) {
            wxLogError("Stream error while opening file \"%s\" for reading", pathToLogText(path));
            return false;
        }
        bool result = reader(in, strings);
        // Closing inside the try block lets an exception from it count as a failed read. When the
        // reader says false, the destructor closes the stream and nothing is logged.
        if (result)
            in.reset();
        return result;
    } catch (const std::exception& e) {
        wxLogError("Error reading file \"%s\": %s", pathToLogText(path), errorText(e));
        return false;
    }
}

bool FileUtils::writeTextFile(const std::string& text, const fs::path& target) {
    // The writer can return true without a check, because fillTemporary tests the stream
    // afterwards.
    return streamOperation(target, [&](OutStream& out) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return true;
    });
}

namespace {

// JSON_ENCODE_ANY also allows a plain string or number at the top level. The dumped text belongs
// to the caller of json_dumps and is released with free; `bytes` only refers to it, so `text` must
// outlive the write.
bool writeJson(const fs::path& target, const json_t* json, bool privateFile) {
    if (json == nullptr) {
        wxLogError("Failed to write JSON to file: JSON object is null");
        return false;
    }
    std::unique_ptr<char, decltype(&free)> text(json_dumps(json, JSON_ENCODE_ANY), &free);
    if (!text) {
        wxLogError("Failed to convert JSON to string for file: %s", pathToLogText(target));
        return false;
    }
    try {
        const std::string_view bytes(text.get());
        const FileUtils::Writer writer = [bytes](FileUtils::OutStream& out) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            return true;
        };
        bool ok = privateFile ? FileUtils::streamOperationPrivate(target, writer)
                              : FileUtils::streamOperation(target, writer);
        if (!ok)
            wxLogError("Failed to write JSON to file: %s", pathToLogText(target));
        return ok;
    } catch (const fs::filesystem_error& e) {
        wxLogError("Filesystem error when writing JSON to file %s: %s", pathToLogText(target),
                   errorText(e));
    } catch (const std::exception& e) {
        wxLogError("Exception when writing JSON to file %s: %s", pathToLogText(target),
                   errorText(e));
    } catch (...) {
        // This catches what atomicWrite rethrows, so callers get false here instead of an
        // exception.
        wxLogError("Unknown exception when writing JSON to file: %s", pathToLogText(target));
    }
    return false;
}

} // namespace

bool FileUtils::writeJsonToFile(const fs::path& target, const json_t* json) {
    return writeJson(target, json, false);
}

bool FileUtils::writeJsonToFilePrivate(const fs::path& target, const json_t* json) {
    return writeJson(target, json, true);
}

// The caller owns the returned value and must release it with json_decref. Parse errors go into
// `error` if one is given and into the log otherwise. After a failed read the result is null and
// `error` is untouched.
json_t* FileUtils::readJsonFromFile(const fs::path& path, json_error_t* error) {
    std::string text;
    bool ok = streamReadOperation(path, [&](InStream& in) {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    });
    if (!ok) {
        wxLogWarning("Could not read file: %s", pathToLogText(path));
        return nullptr;
    }
    json_error_t local;
    json_t* value = json_loadb(text.data(), text.size(), 0, error ? error : &local);
    if (value == nullptr && error == nullptr)
        wxLogWarning("JSON parsing error in file %s: %s (line: %d, column: %d)",
                     pathToLogText(path), wxString::FromUTF8(local.text), local.line, local.column);
    return value;
}

json_t* FileUtils::readJsonFromString(const std::string& text, json_error_t* error) {
    json_error_t local;
    json_t* value = json_loadb(text.data(), text.size(), 0, error ? error : &local);
    if (value == nullptr && error == nullptr)
        wxLogWarning("JSON parsing error: %s (line: %d, column: %d)",
                     wxString::FromUTF8(local.text), local.line, local.column);
    return value;
}

// An empty result stands for an empty file as well as for a failure; only the log tells them
// apart.
std::vector<wxString> FileUtils::readTextFile(const wxString& fileName) {
    std::vector<wxString> lines;
    try {
        wxTextFile file;
        bool opened;
        {
            wxLogNull quiet; // the warning below is the one report
            opened = wxFileName::FileExists(fileName) && file.Open(fileName, wxConvAuto());
        }
        if (!opened) {
            wxLogWarning("Could not open file: %s", fileName);
            return {};
        }
        lines.reserve(file.GetLineCount());
        for (size_t i = 0; i < file.GetLineCount(); ++i)
            lines.push_back(file.GetLine(i));
        return lines;
    } catch (const std::exception& e) {
        wxLogError("Error reading file lines from \"%s\": %s", fileName, errorText(e));
    } catch (...) {
        wxLogError("Unknown error reading file lines from \"%s\"", fileName);
    }
    return {};
}

// Example: with 1000 bytes in the file and `maxBytes` 300, reading starts at 700 and `cut` becomes
// true; a file of 200 bytes is returned whole. Bytes appended after the size was taken are not
// included.
std::optional<std::string> FileUtils::readFileTail(const fs::path& path, std::size_t maxBytes,
                                                   bool& cut) {
    cut = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    // The check uses the open descriptor, so it concerns the very file that is read, even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::size_t start = size > maxBytes ? size - maxBytes : 0;
    std::string bytes(size - start, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(start + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break; // the file shrank meanwhile
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Drops the zero bytes left at the end if the file shrank while it was read.
    bytes.resize(done);
    cut = start > 0;
    return bytes;
}

// The source is copied, not moved, so it stays in place and may lie on another file system.
// Failures are thrown after the temporary file has been removed.
void FileUtils::replaceFile(const fs::path& source, const fs::path& requested) {
    fs::path target = resolveWriteTarget(requested);
    fs::path temp = buildTempPath(target);
    removeQuietly(temp);
    try {
        fs::copy_file(source, temp, fs::copy_options::overwrite_existing);
        // Make the copy durable before it replaces anything.
        int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            int rc = ::fsync(fd);
            // Saved at once, because close may overwrite errno.
            int err = errno;
            ::close(fd);
            if (rc != 0)
                throw fs::filesystem_error("fsync", temp,
                                           std::error_code(err, std::generic_category()));
        }
        // The copy carries the permissions of the source; those of the existing target are put in
        // their place.
        inheritPermissions(target, temp);
        // A stopped work replaces nothing, however far it got.
        WorkProgress::checkCurrentStop();
        fs::rename(temp, target);
    } catch (...) {
        removeQuietly(temp);
        throw;
    }
    syncFolder(target.parent_path());
}

// The caller's function writes straight to the temporary file, without line end conversion, and
// may seek. An exception it throws removes the temporary file, leaves the target as it was and
// reaches the caller.
void FileUtils::replaceFileWith(const fs::path& requested,
                                const std::function<void(std::ostream&)>& write) {
    const fs::path target = resolveWriteTarget(requested);
    const fs::path temp = buildTempPath(target);
    // A leftover temporary file (or anything planted under its name) is replaced, never written
    // through.
    removeQuietly(temp);
    // O_EXCL makes the call fail if the name exists again by now, even as a symbolic link.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw fs::filesystem_error("open", temp, std::error_code(errno, std::generic_category()));
    try {
        {
            // The sink does not own `fd`, so it stays open for the fsync after the stream is gone.
            // The inner block ends the stream first.
            io::stream<WriteBehindSink> out(WriteBehindSink(fd), 64 * 1024);
            out.exceptions(std::ios::failbit | std::ios::badbit);
            write(out);
            // Flushed explicitly so that a write error is thrown here; an error during destruction
            // would not reach the caller.
            out.flush();
        }
        // Durable before it replaces anything.
        if (::fsync(fd) != 0)
            throw fs::filesystem_error("fsync", temp,
                                       std::error_code(errno, std::generic_category()));
        const int closed = ::close(fd);
        // Marked as closed before the result is tested, so that the handler below does not close
        // the descriptor a second time.
        fd = -1;
        if (closed != 0)
            throw fs::filesystem_error("close", temp,
                                       std::error_code(errno, std::generic_category()));
        inheritPermissions(target, temp);
        WorkProgress::checkCurrentStop();
        fs::rename(temp, target);
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        removeQuietly(temp);
        throw;
    }
    syncFolder(target.parent_path());
}

bool FileUtils::tryAndCatchFileOperation(const fs::path& path,
                                         const std::function<bool()>& operation) {
    try {
        return operation();
    } catch (const std::exception& e) {
        wxLogError("Error writing file \"%s\": %s", pathToLogText(path), errorText(e));
        return false;
    }
}

// Looks at existence and type and opens nothing. `log` silences only the three warnings; file
// system errors are logged in any case.
bool FileUtils::isReadableFile(const fs::path& path, bool log) {
    try {
        if (path.empty()) {
            if (log)
                wxLogWarning("Path is empty");
            return false;
        }
        if (!fs::exists(path)) {
            if (log)
                wxLogWarning("File does not exist: %s", pathToLogText(path));
            return false;
        }
        if (!fs::is_regular_file(path)) {
            if (log)
                wxLogWarning("Path is not a regular file: %s", pathToLogText(path));
            return false;
        }
        return true;
    } catch (const fs::filesystem_error& e) {
        wxLogError("Filesystem error: %s", errorText(e));
        return false;
    }
}

// Follows links, so a link to a missing file counts as absent, and so does a path whose status
// cannot be read.
bool FileUtils::fileExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::status(path, ec));
}

// True for whatever exists and is not a directory, so devices and pipes pass as well.
bool FileUtils::isRegularFile(const fs::path& path) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

// Tests by opening for appending: existing content stays, but a missing file is created empty.
bool FileUtils::isFileWritable(const std::string& path) {
    std::ofstream file(path, std::ios::app | std::ios::binary);
    return file.is_open();
}

bool FileUtils::isIllegalFileChar(wchar_t c) {
    switch (c) {
    case L'\\':
    case L'/':
    case L':':
    case L'*':
    case L'?':
    case L'"':
    case L'<':
    case L'>':
    case L'|':
        return true;
    default:
        return false;
    }
}

// Expects a single name, not a path, since separators are replaced too. The length stays the same:
// "a/b: c?" becomes "a_b_ c_".
void FileUtils::normalizeFilename(std::wstring& fileName) {
    for (wchar_t& c : fileName)
        if (isIllegalFileChar(c))
            c = L'_';
}

// Writes directly to the path and truncates it at once, without a temporary file, so the old
// content is gone even if writing fails later.
void FileUtils::initFileOutStream(const fs::path& path, OutStream& stream) {
    pushOutputChain(stream, path, std::make_shared<bool>(false), CompleteFileSink::Open::Truncate,
                    0666);
}

// Nothing is converted on reading, so the CR LF line ends made by the output chain reach the
// reader as they are.
void FileUtils::initFileInputStream(const fs::path& path, InStream& stream) {
    stream.push(
        io::file_descriptor_source(path.string(), std::ios_base::in | std::ios_base::binary));
}
