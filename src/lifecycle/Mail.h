#pragma once

#include <wx/string.h>

#include <cstddef>
#include <filesystem>
#include <string>

/// The receiver of support mails (a build setting).
extern const char* const DEFAULT_MAIL_RECEIVER;
/// The receiver of crash reports (a build setting).
extern const char* const CRASH_REPORT_MAIL_RECEIVER;

/// A mail composed as a "mailto:" link (RFC 6068) and handed to the desktop's mail program
/// through the installed `LinkLauncher`; the program never sends mail itself. The user reviews
/// and sends it. Subject and body are stored encoded. GUI thread only.
class Mail {
public:
    /// At most this many bytes from the end of a log file go into a mail: mail programs and
    /// argument vectors refuse longer links. The body names the log file's full path instead.
    static constexpr std::size_t LOG_TAIL_BYTES = 20 * 1024;
    /// No mail link is longer (the log part is shortened further from its start when needed);
    /// below the 128 KiB a single program argument may have.
    static constexpr std::size_t MAX_LINK_LENGTH = 100 * 1024;

    /// A mail to DEFAULT_MAIL_RECEIVER with the subject and an empty body.
    explicit Mail(const wxString& subject);
    virtual ~Mail() = default;

    void setReceiver(const wxString& receiver) { receiver_ = receiver; }
    /// Appends the encoded text to the body.
    void add(const wxString& text);
    /// Appends an encoded line feed.
    void addNewLine();
    /// A line feed first when the body is not empty, then the encoded text.
    void addLine(const wxString& text);

    /// "mailto:" and the encoded receiver, then "?subject=" and the subject when there is one,
    /// then the body after "&body=" ("?body=" without a subject).
    wxString createMailToString() const;
    /// Hands the link to the launcher; true when it was taken.
    bool launchMailClient() const;

    /// Percent-encodes the UTF-8 form of the text for a mail link: letters, digits and "-_.~"
    /// stay, as do the other characters a link may carry ("/", ":", ";", "@", ...); controls,
    /// blanks, non-ASCII bytes, "%<>{}|\\\"^`!*'()$,[]" and "&+#?=" become "%XX".
    static wxString encode(const wxString& text);

    /// The log text that may go into a mail: e-mail addresses, passwords, tokens and
    /// authorisation values are replaced by "***".
    static std::string maskSecrets(const std::string& text);

    /// Composes the support mail (request lines, program version, the active project's counts,
    /// system and folders, then the end of this run's log file) and opens it. The launcher's
    /// answer.
    static bool createSupportMail(const std::filesystem::path& logFile);
    /// Composes the crash report (the questions to the user, then the end of the crashed run's
    /// log file) to CRASH_REPORT_MAIL_RECEIVER and opens it. The launcher's answer. The log file
    /// comes from a lock file, which anyone who can write the lock folder may have planted:
    /// its end is attached only when it is a log file of this program in this run's log folder
    /// (see isCrashLogFile); otherwise the mail goes without it.
    static bool createCrashReportMail(const std::filesystem::path& logFile);
    /// The same with the log folder given (tests).
    static bool createCrashReportMail(const std::filesystem::path& logFile,
                                      const std::filesystem::path& logFolder);
    /// Whether the file is a regular file (no symbolic link) of this user named
    /// "log_<8 digits>_<6 digits>_<pid>.txt" directly inside the log folder.
    static bool isCrashLogFile(const std::filesystem::path& logFile,
                               const std::filesystem::path& logFolder);

private:
    /// Adds the log section: an empty line, a hyphen line, the marker, the log file's path, the
    /// (masked) end of the file and a hyphen line. Logs `available` or `missing` and adds
    /// nothing else when the file cannot be read.
    void addLogSection(const std::filesystem::path& logFile, const wxString& marker,
                       const char* available, const char* missing);

    wxString receiver_;
    wxString subject_;
    wxString body_;
};
