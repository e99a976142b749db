/*
 * Builds support mails and crash reports as mailto links and passes them to LinkLauncher. Text is
 * encoded as it enters the subject or body, so both are held ready for a link and only the
 * receiver is encoded when the link is put together. Both reports start with fixed lines and may
 * end with a log section, whose text is repaired, masked, split into lines and encoded in that
 * order, then trimmed from its oldest line to fit the link limit. A crash log must first pass
 * isCrashLogFile.
 */
#include "lifecycle/Mail.h"

#include "data/Code.h"
#include "data/DocumentRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "files/FileUtils.h"
#include "lifecycle/EnvironmentInfo.h"
#include "osinfo/OsInfo.h"
#include "platform/process_info.h"
#include "platform/process_resources.h"
#include "uihooks/LinkLauncher.h"
#include "uitexts/UiTexts.h"
#include "utils/LogManager.h"
#include "utils/Version.h"

#include <wx/log.h>

#include <utf8.h>

#include <regex>
#include <vector>

#ifndef KA_SUPPORT_MAIL_RECEIVER
#define KA_SUPPORT_MAIL_RECEIVER "support@ka.example"
#endif
#ifndef KA_CRASH_REPORT_MAIL_RECEIVER
#define KA_CRASH_REPORT_MAIL_RECEIVER "crash-report@ka.example"
#endif

const char* const DEFAULT_MAIL_RECEIVER = KA_SUPPORT_MAIL_RECEIVER;
const char* const CRASH_REPORT_MAIL_RECEIVER = KA_CRASH_REPORT_MAIL_RECEIVER;

namespace {

const char* const HYPHEN_LINE = "---------------------------------";

// Works on single UTF-8 bytes: all bytes from 0x7F up are refused, so every part of a multi-byte
// character gets encoded.
bool staysUnencoded(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F)
        return false;
    static const std::string encoded = "%<>{}|\\\"^`!*'()$,[]&+#?=";
    return encoded.find(static_cast<char>(c)) == std::string::npos;
}

// Valid UTF-8 stays; every invalid sequence becomes U+FFFD, so nothing is dropped silently.
std::string repairUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(out), 0xFFFD);
    return out;
}

// Splits at line feeds and drops one carriage return before each; a final line feed adds no empty
// line, so "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        pos = end + 1;
    }
    return lines;
}

std::size_t countCodings(const std::shared_ptr<Project>& project) {
    std::size_t sum = 0;
    for (const auto& code : project->getCodes())
        sum += PassageRegistry::getCodings(code.get()).size();
    return sum;
}

} // namespace

Mail::Mail(const wxString& subject)
    : receiver_(wxString::FromUTF8(DEFAULT_MAIL_RECEIVER)), subject_(encode(subject)) {}

void Mail::add(const wxString& text) {
    body_ += encode(text);
}

// The text is already encoded, so it must not pass through add, which would turn "%0A" into
// "%250A".
void Mail::addNewLine() {
    body_ += "%0A";
}

void Mail::addLine(const wxString& text) {
    // An addNewLine followed by addLine therefore leaves a blank line in between.
    if (!body_.empty())
        addNewLine();
    add(text);
}

wxString Mail::createMailToString() const {
    wxString link = "mailto:" + encode(receiver_);
    bool first = true;
    if (!subject_.empty()) {
        link += "?subject=" + subject_;
        first = false;
    }
    if (!body_.empty())
        link += (first ? "?body=" : "&body=") + body_;
    return link;
}

bool Mail::launchMailClient() const {
    return LinkLauncher::get().openLink(createMailToString().utf8_string());
}

wxString Mail::encode(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    // A failed conversion to UTF-8 yields no bytes for a text that has characters; the result is
    // then empty.
    if (!text.empty() && utf8.length() == 0)
        return {};
    static const char* const HEX = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.length() * 3);
    for (std::size_t i = 0; i < utf8.length(); ++i) {
        const auto c = static_cast<unsigned char>(utf8.data()[i]);
        if (staysUnencoded(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // The high and low half of the byte pick the two digits: "ä" is the bytes C3 A4, and
            // C3 gives the digits 12 and 3, so the text becomes "%C3%A4".
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 0x0F]);
        }
    }
    return wxString::FromAscii(out.c_str());
}

std::string Mail::maskSecrets(const std::string& text) {
    static const std::regex email(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(\.[A-Za-z0-9\-]+)+)");
    static const std::regex authorization(R"(((?:[Bb]earer|[Bb]asic|[Tt]oken)\s+)\S+)");
    // The lookahead spares a scheme word that the previous pattern has handled: "Authorization:
    // Bearer ***" stays as it is, where otherwise "Bearer" would be taken for the value. The
    // captured key is kept, so "password=abc" becomes "password=***".
    static const std::regex keyValue(
        R"(((?:password|passwd|pwd|token|secret|api[_-]?key|access[_-]?key|session(?:[_-]?id)?|authorization|credentials?)["']?\s*[:=]\s*["']?)(?!(?:bearer|basic|token)\s)[^\s"'&,;]+)",
        std::regex::icase);
    static const std::regex hexRun(R"(\b[0-9A-Fa-f]{32,}\b)");
    static const std::regex webToken(R"(\beyJ[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]+)");
    std::string out = std::regex_replace(text, email, "***");
    out = std::regex_replace(out, authorization, "$1***");
    out = std::regex_replace(out, keyValue, "$1***");
    // Runs before hexRun, because a token part made of 32 or more hex digits would otherwise turn
    // into "***" and the three-part pattern would no longer match.
    out = std::regex_replace(out, webToken, "***");
    out = std::regex_replace(out, hexRun, "***");
    return out;
}

void Mail::addLogSection(const std::filesystem::path& logFile, const wxString& marker,
                         const char* available, const char* missing) {
    bool cut = false;
    // The tail is read before the messages below are logged, so the mail does not contain them.
    const std::optional<std::string> tail =
        FileUtils::isReadableFile(logFile, false)
            ? FileUtils::readFileTail(logFile, LOG_TAIL_BYTES, cut)
            : std::nullopt;
    if (!tail) {
        wxLogMessage("%s", missing);
        return;
    }
    wxLogMessage("%s", available);

    // Repair comes first because FromUTF8 below gives an empty text for invalid bytes; masking
    // must precede encoding, which would rewrite characters such as "=" that the patterns look
    // for.
    std::vector<std::string> lines = splitLines(maskSecrets(repairUtf8(*tail)));
    // A tail that starts inside a line loses that partial line.
    if (cut && !lines.empty())
        lines.erase(lines.begin());

    addNewLine();
    addLine(HYPHEN_LINE);
    addLine(marker);
    addLine("Log file: " + pathToLogText(logFile));
    if (cut)
        addLine(wxString::Format("Only the last %zu KB of the log file follow.",
                                 LOG_TAIL_BYTES / 1024));
    const wxString head = body_;

    // Each line carries its own "%0A", so the lengths add up exactly to what is appended. Encoding
    // can swell the tail far past the limit: one invalid byte becomes U+FFFD, that is "%EF%BF%BD",
    // so 20,480 such bytes would need 184,320 characters against a limit of 102,400.
    std::vector<wxString> encoded;
    encoded.reserve(lines.size());
    for (const auto& line : lines)
        encoded.push_back("%0A" + encode(wxString::FromUTF8(line)));
    const wxString closing = "%0A" + encode(HYPHEN_LINE);

    // Leave out lines from the start until the link fits.
    const std::size_t fixed =
        wxString("mailto:" + encode(receiver_) + "?subject=" + subject_ + "&body=" + head + closing)
            .length();
    std::size_t total = fixed;
    for (const auto& e : encoded)
        total += e.length();
    // With a total of 102,700 and first lines of 200 and 150 characters, the total falls to
    // 102,500 and then 102,350, so output starts at the third line. The closing line is counted in
    // `fixed` and is kept whatever is dropped.
    std::size_t first = 0;
    while (total > MAX_LINK_LENGTH && first < encoded.size())
        total -= encoded[first++].length();
    for (std::size_t i = first; i < encoded.size(); ++i)
        body_ += encoded[i];
    body_ += closing;
}

bool Mail::createSupportMail(const std::filesystem::path& logFile) {
    Mail mail(uiText("SUPPORT_MAIL_SUBJECT"));
    mail.addLine(uiText("SUPPORT_MAIL_SALUTATION"));
    mail.addNewLine();
    mail.addLine(uiText("SUPPORT_MAIL_REQUEST"));
    mail.addNewLine();
    mail.addNewLine();
    mail.addLine(uiText("SUPPORT_MAIL_INFORMATION"));
    mail.addNewLine();
    mail.addLine(wxString("kat ") + VERSION);

    // Without an active project the four counts are zero, and the mail is still composed.
    const std::shared_ptr<Project> project = Project::getActiveProject();
    const std::size_t codes = project ? project->getCodes().size() : 0;
    const std::size_t texts = project ? DocumentRegistry::getAllTexts(project).size() : 0;
    const int comments = project ? PassageRegistry::getCommentCount(project) : 0;
    const std::size_t codings = project ? countCodings(project) : 0;
    mail.addLine(wxString::Format("Codes: %zu", codes));
    mail.addLine(wxString::Format("Texts: %zu", texts));
    mail.addLine(wxString::Format("Comments: %i", comments));
    mail.addLine(wxString::Format("Codings: %zu", codings));
    mail.addLine("Operating system: " + wxString::FromUTF8(OsInfo::getInstance().getFullVersion()));
    mail.addLine("Execution directory: " + EnvironmentInfo::getInstance().getExecDirectory());
    mail.addLine(
        "Preference directory: " +
        EnvironmentInfo::getInstance().getPreferenceDirectory().GetPath(wxPATH_GET_VOLUME));

    const ProcessResources resources = readProcessResources();
    wxLogMessage("Process resources: %lld open descriptors, %lld KiB resident memory",
                 static_cast<long long>(resources.openDescriptors),
                 static_cast<long long>(resources.residentKiB));
    // Messages still held by the active log target go out now, before addLogSection reads the
    // file's tail.
    wxLog::FlushActive();

    mail.addLogSection(logFile, "AUTOMATISCH GENERIERTES PROTOKOLL:", "Actual log file available",
                       "Actual log file not available");
    return mail.launchMailClient();
}

bool Mail::isCrashLogFile(const std::filesystem::path& logFile,
                          const std::filesystem::path& logFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (logFile.empty() || logFolder.empty() ||
        LogManager::extractPidFromLogFilename(logFile.filename().string()) < 0)
        return false;
    // Resolving both folders makes two spellings of one folder compare equal, for example when one
    // goes through a symbolic link. The parent must be the folder itself, so a file in a subfolder
    // is refused.
    const fs::path folder = fs::canonical(logFolder, ec);
    if (ec || fs::canonical(logFile.parent_path(), ec) != folder || ec)
        return false;
    // symlink_status does not follow links, so a symbolic link to a regular file is refused too.
    if (fs::symlink_status(logFile, ec).type() != fs::file_type::regular || ec)
        return false;
    // An owner that cannot be determined gives false as well.
    const auto owner = platform::fileOwner(logFile.string());
    return owner && *owner == platform::currentUserId();
}

bool Mail::createCrashReportMail(const std::filesystem::path& logFile) {
    // The folder comes from this run's own log path, not from the path given, so a log file of
    // another folder is left out.
    return createCrashReportMail(logFile, LogManager::getInstance().getLogFilePath().parent_path());
}

bool Mail::createCrashReportMail(const std::filesystem::path& logFile,
                                 const std::filesystem::path& logFolder) {
    Mail mail(uiText("CRASH_MAIL_SUBJECT"));
    mail.setReceiver(wxString::FromUTF8(CRASH_REPORT_MAIL_RECEIVER));
    mail.addLine(uiText("CRASH_MAIL_SALUTATION"));
    mail.addNewLine();
    mail.addLine(uiText("CRASH_MAIL_THANKS"));
    mail.addNewLine();
    mail.addLine(uiText("CRASH_MAIL_EXPLANATION"));
    mail.addNewLine();
    mail.addLine(uiText("CRASH_MAIL_QUESTION1"));
    mail.addLine(uiText("CRASH_MAIL_QUESTION2"));
    mail.addLine(uiText("CRASH_MAIL_QUESTION3"));
    mail.addNewLine();
    mail.addLine(uiText("CRASH_MAIL_DETAILS"));
    mail.addNewLine();
    mail.addLine(uiText("CRASH_MAIL_LOG_INFO"));
    mail.addNewLine();
    mail.addLine(uiText("CRASH_MAIL_CLOSING"));
    mail.addNewLine();
    mail.addLine(uiText("CRASH_MAIL_SIGNATURE"));
    if (isCrashLogFile(logFile, logFolder))
        mail.addLogSection(logFile, "AUTOMATISCH GENERIERTES FEHLERPROTOKOLL:",
                           "Log file of crash available", "Log file of crash not available");
    else
        wxLogMessage("Log file of crash not available (not a log file of the log folder)");
    return mail.launchMailClient();
}
