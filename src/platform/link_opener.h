#pragma once

#include <filesystem>
#include <string>

/// Handing links to the desktop: a web page to the browser, a "mailto:" link to the mail
/// program. Only the two kinds the program produces are passed on; anything else is refused.
namespace platform {

enum class LinkKind {
    REFUSED, ///< not a link this program opens
    WEB,     ///< an "https://" address with a host
    MAIL,    ///< a "mailto:" link
};

/// What kind of link `link` is. The scheme is compared without regard to case; control
/// characters anywhere (line ends, NUL, tab, DEL) and blanks in the host refuse it.
LinkKind classifyLink(const std::string& link);

/// The link with every byte outside the URI grammar's characters (letters, digits,
/// "-._~:/?#[]@!$&'()*+,;=") percent-encoded, blanks, double quotes and bytes beyond ASCII
/// among them; a "%" stays only where two hexadecimal digits follow it (an existing escape).
std::string encodeLink(const std::string& link);

/// Opens the link with the desktop's handler ("xdg-open" for web pages, "xdg-email" for mail
/// links), started without a shell and with the encoded link (`encodeLink`) as its only
/// argument. Waits at most two
/// seconds for the handler; a handler still running then counts as having taken the link and
/// is reaped by a later call once it has ended (no thread waits for it). On failure `error`
/// says why, without repeating the link.
bool openLink(const std::string& link, std::string& error);

/// Whether `file` is a regular file inside `folder` once every symbolic link of both is
/// followed; then `resolved` is its absolute path without links. Otherwise `error` says why.
bool isFileInside(const std::filesystem::path& file, const std::filesystem::path& folder,
                  std::filesystem::path& resolved, std::string& error);

/// Opens a local file with the desktop's handler ("xdg-open"), started without a shell with
/// the file's absolute path (`isFileInside`) as its only argument; anything that is not a
/// regular file inside `folder` is refused before a handler starts. Waits as `openLink` does.
bool openLocalFile(const std::filesystem::path& file, const std::filesystem::path& folder,
                   std::string& error);
/// The "file://" URL of a local folder (RFC 8089: an empty host, the path's bytes
/// percent-encoded except letters, digits, "-._~" and "/"), or "" with `error` saying why
/// the folder is refused: it must be an absolute path without control characters that names
/// an existing directory once "." and ".." are taken out. A relative path is refused rather
/// than read against the working folder.
std::string folderFileUrl(const std::string& folder, std::string& error);

/// Opens the folder in the desktop's file manager: "xdg-open" with the folder's file URL
/// (`folderFileUrl`) as its only argument, started without a shell; waits as `openLink`.
bool openFolder(const std::string& folder, std::string& error);

} // namespace platform
