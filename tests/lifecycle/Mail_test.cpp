/*
 * Checks the support and crash mails built by Mail, from the encoding of single characters up to
 * the whole body. A recording launcher is installed in place of the desktop, so a mail ends as a
 * link in a list; the tests take that link, split and decode it with their own small parser, and
 * compare the body line by line. Log files are written to a temporary folder first and must come
 * out masked, shortened or left out, depending on the case. The parser is kept apart from Mail's
 * encoder so that an error there cannot cancel itself out.
 */
#include "lifecycle/Mail.h"

#include "common/recording_launcher.h"
#include "common/test_env.h"
#include "common/wx_log_capture.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "osinfo/OsInfo.h"
#include "prefs/Inits.h"
#include "uihooks/LinkLauncher.h"
#include "uitexts/UiTexts.h"
#include "utils/Version.h"

#include <gtest/gtest.h>

#include <vector>

namespace fs = std::filesystem;

namespace {

// Takes both cases of hex digits; -1 marks a character that is none, which decode reports as a
// failure.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Percent-decoding as a mail program does it; a stray "%" fails the test.
std::string decode(const std::string& text) {
    // "+" is copied as it is, since only form data uses it for a blank; in a mailto link a blank
    // has to come as "%20".
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // An escape needs two more characters. In "a%4" the "%" is at index 1 and 1 + 2 is not
        // below the size 3, so it is cut off. EXPECT only records the failure, so the break below
        // is what keeps the loop from reading past the end.
        EXPECT_LT(i + 2, text.size() + 0) << "cut escape at " << i;
        if (i + 2 >= text.size())
            break;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        EXPECT_GE(hi, 0);
        EXPECT_GE(lo, 0);
        // Puts back one byte, not one character: "%C3" gives 12 * 16 + 3 = 195, and together with
        // the "%A4" after it that forms the UTF-8 bytes of one umlaut.
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Skips the two digits; the loop's own ++i steps over the "%".
        i += 2;
    }
    return out;
}

// Holds decoded text. A field missing from the link stays empty, so it cannot be told from one
// that was sent empty.
struct ParsedLink {
    std::string receiver, subject, body;
};

// Splits "mailto:<to>?subject=..&body=.." (RFC 6068) into its decoded parts.
ParsedLink parseLink(const std::string& link) {
    ParsedLink parsed;
    EXPECT_EQ(link.rfind("mailto:", 0), 0u) << link.substr(0, 80);
    const std::string rest = link.substr(7);
    const std::size_t q = rest.find('?');
    // Without a "?" q is npos, and substr then takes the whole rest as the receiver.
    parsed.receiver = decode(rest.substr(0, q));
    if (q == std::string::npos)
        return parsed;
    std::size_t pos = q + 1;
    // "<=" also examines an empty field after a final "?" or "&", which then fails the check for
    // "=". After the last field pos is size + 1 and the loop ends.
    while (pos <= rest.size()) {
        std::size_t end = rest.find('&', pos);
        if (end == std::string::npos)
            end = rest.size();
        const std::string field = rest.substr(pos, end - pos);
        const std::size_t eq = field.find('=');
        EXPECT_NE(eq, std::string::npos) << field.substr(0, 40);
        const std::string key = field.substr(0, eq);
        // Decoded only after splitting at "&" and "=". Decoding the whole link first would turn an
        // escaped "%26" in the text into a separator and cut the body there.
        const std::string value = decode(field.substr(eq + 1));
        if (key == "subject")
            parsed.subject = value;
        else if (key == "body")
            parsed.body = value;
        else
            ADD_FAILURE() << "unexpected field " << key;
        pos = end + 1;
    }
    return parsed;
}

// Keeps empty lines, also the one after a final line feed: "a\nb" gives two entries, "a\n" gives
// "a" and "", and an empty text gives one empty entry. Comparisons therefore notice a surplus line
// feed at the end of a body.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t end = text.find('\n', pos);
        out.push_back(text.substr(pos, end == std::string::npos ? end : end - pos));
        if (end == std::string::npos)
            return out;
        pos = end + 1;
    }
}

// The parentheses matter: with braces the string would consist of the two characters with the
// codes 33 and '-'.
const std::string HYPHENS(33, '-');

// Installs a launcher that records links for the length of one test. A test that needs a project
// stores it in the member, so that TearDown removes it even when an ASSERT has ended the test
// early.
class MailTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerUiTextTables();
        Inits::setLanguage();
        previous_ = LinkLauncher::install(&launcher);
    }
    void TearDown() override {
        // Done before the fixture is destroyed, as the installed pointer refers to its member
        // launcher.
        LinkLauncher::install(previous_);
        if (project) {
            // The active project is cleared first, so that it never refers to a project already
            // removed from the registry.
            Project::setActiveProject(nullptr);
            ProjectRegistry::remove(project);
        }
    }

    // Expects exactly one link since the list was last cleared. EXPECT does not stop the test, and
    // front() on an empty vector is undefined, hence the empty string as a substitute.
    std::string onlyLink() {
        EXPECT_EQ(launcher.links.size(), 1u);
        return launcher.links.empty() ? std::string() : launcher.links.front();
    }

    // Tests read the collected links here, and set answer to false to play a desktop that did not
    // take the link.
    katest::RecordingLauncher launcher;
    katest::TempDir dir;
    std::shared_ptr<Project> project;

private:
    LinkLauncher* previous_ = nullptr;
};

} // namespace

TEST(MailEncodingTest, Table) {
    struct Case {
        const wchar_t* text;
        const char* encoded;
    };
    // Text is encoded as UTF-8 byte by byte: the euro sign gives three escapes and the emoji four.
    // "/", ":", ";" and "@" stay readable, while "&", "=", "?", "#" and "%" must be escaped
    // because they would change how the link is split.
    const Case cases[] = {
        {L"&", "%26"},
        {L"+", "%2B"},
        {L"#", "%23"},
        {L"?", "%3F"},
        {L"=", "%3D"},
        {L"\u00e4\u00f6\u00fc\u00df", "%C3%A4%C3%B6%C3%BC%C3%9F"},
        {L"a b", "a%20b"},
        {L"a\nb", "a%0Ab"},
        {L"\t\r", "%09%0D"},
        {L"AZaz09-_.~", "AZaz09-_.~"},
        {L"/:;@", "/:;@"},
        {L"%<>{}|\\\"^`!*'()$,[]", "%25%3C%3E%7B%7D%7C%5C%22%5E%60%21%2A%27%28%29%24%2C%5B%5D"},
        {L"\u20ac", "%E2%82%AC"},
        {L"\U0001F600", "%F0%9F%98%80"},
        {L"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mail::encode(wxString(c.text)), c.encoded) << c.encoded;
}

TEST(MailEncodingTest, LinkForms) {
    struct Case {
        const char* receiver;
        const char* subject;
        std::vector<const char*> lines;
        const char* link;
    };
    // An empty subject or a mail without lines leaves its field out entirely, along with the "?"
    // or "&" before it; with neither, only the address remains. The "+" in an address is escaped,
    // but the "@" is not.
    const Case cases[] = {
        {"first.last@mail.ka.example",
         "Hi & bye",
         {"a=b", "c"},
         "mailto:first.last@mail.ka.example?subject=Hi%20%26%20bye&body=a%3Db%0Ac"},
        {"x@y.example", "", {"only body"}, "mailto:x@y.example?body=only%20body"},
        {"x@y.example", "S", {}, "mailto:x@y.example?subject=S"},
        {"x+tag@y.example", "", {}, "mailto:x%2Btag@y.example"},
    };
    for (const auto& c : cases) {
        Mail mail(c.subject);
        mail.setReceiver(c.receiver);
        for (const char* line : c.lines)
            mail.addLine(line);
        EXPECT_EQ(mail.createMailToString(), c.link);
    }

    // addNewLine after a line makes one empty line; the first addLine adds no line feed.
    Mail mail("s");
    mail.addLine("a");
    mail.addNewLine();
    mail.addLine("b");
    mail.add("c");
    // The body grows from "a" to "a\n", then "a\n\nb", then "a\n\nbc": addLine starts a new line
    // before its text, while add continues the current one. AfterFirst('&') cuts off the address
    // and the subject.
    EXPECT_EQ(mail.createMailToString().AfterFirst('&'), "body=a%0A%0Abc");
    // A new mail goes to the support receiver.
    EXPECT_EQ(Mail("s").createMailToString(),
              "mailto:" + Mail::encode(DEFAULT_MAIL_RECEIVER) + "?subject=s");
}

TEST(MailMaskingTest, SecretsInTheMailedLog) {
    struct Case {
        const char* line;
        const char* masked;
    };
    // A null in the second column means that the line must come back unchanged. Those rows are
    // what a crash log is needed for: a log path with many digits, the signal line and a stack
    // frame with its addresses. Masking must catch the run of 32 hex digits but spare the shorter
    // address in the frame.
    const Case cases[] = {
        {"login of anna.berg@uni-x.example ok", "login of *** ok"},
        {"Authorization: Bearer abc.def-123", "Authorization: Bearer ***"},
        {"password=hunter2&user=x", "password=***&user=x"},
        {"{\"token\": \"s3cr3t\"}", "{\"token\": \"***\"}"},
        {"api_key: 12ab", "api_key: ***"},
        {"key 0123456789abcdef0123456789abcdef end", "key *** end"},
        {"jwt eyJhbGciOi.eyJzdWIiOi.c2lnbmF0dXJl", "jwt ***"},
        {"/home/anna/.config/ka/logs/log_20261217_101010_42.txt", nullptr},
        {"Unhandled signal SIGSEGV in thread 'MainThread'", nullptr},
        {"  [03] (kat+0x55d0c0a01234, offset 0x1234)", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mail::maskSecrets(c.line), c.masked ? c.masked : c.line) << c.line;
}

TEST_F(MailTest, SupportMailBody) {
    project = ProjectRegistry::create();
    Project::setActiveProject(project);
    auto codeA = CodeRegistry::create(project->getRootCode(), u"A", -1, false);
    auto codeB = CodeRegistry::create(project->getRootCode(), u"B", -1, false);
    const kastr content = u"one two three";
    auto text =
        DocumentRegistry::createText(u"T", content, Document::computeParaStarts(content), project);
    DocumentRegistry::insert(text, -1, project, false);
    // codeB is attached twice to the same range and counts twice, so two codes give three codings.
    for (const auto& code : {codeA, codeB, codeB})
        PassageRegistry::insert(PassageRegistry::create(text, Range(0, 3), code), false);
    // A passage without a code is counted as a comment and not as a coding.
    PassageRegistry::insert(PassageRegistry::create(text, Range(4, 3)), false);

    const fs::path log = dir / "log_20261217_101010_42.txt";
    // The empty first line must survive in the mail, whereas the final line feed must not add an
    // empty line before the closing hyphens. The address in the last line has to arrive masked.
    katest::writeFile(log, "\n2026-12-17 10:10:10: Start\nsecond line for anna@x.example\n");

    katest::WxLogCapture capture;
    ASSERT_TRUE(Mail::createSupportMail(log));
    const ParsedLink mail = parseLink(onlyLink());
    EXPECT_EQ(mail.receiver, DEFAULT_MAIL_RECEIVER);
    EXPECT_EQ(mail.subject, "kat - support request");
    const std::vector<std::string> expected = {
        "Dear Sir or Madam,",
        "",
        "Your request (please write in English):",
        "",
        "",
        "Necessary information:",
        "",
        std::string("kat ") + VERSION,
        "Codes: 2",
        "Texts: 1",
        "Comments: 1",
        "Codings: 3",
        "Operating system: " + OsInfo::getInstance().getFullVersion(),
    };
    const auto body = lines(mail.body);
    // Guards the fixed indexes below: 13 expected lines, 2 lines with directories and 8 lines of
    // the log part make 23, and EXPECT alone would let the test read beyond a shorter body.
    ASSERT_GE(body.size(), expected.size() + 10);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(body[i], expected[i]) << i;
    // The directory differs between machines, so only its form is checked: absolute and with a
    // slash at the end.
    EXPECT_EQ(body[13].rfind("Execution directory: /", 0), 0u) << body[13];
    EXPECT_EQ(body[13].back(), '/');
    const std::string prefs =
        "Preference directory: " + (katest::processHome() / "config" / "ka").string();
    EXPECT_EQ(body[14], prefs);
    const std::vector<std::string> logPart = {
        "",
        HYPHENS,
        "AUTOMATISCH GENERIERTES PROTOKOLL:",
        "Log file: " + log.string(),
        "",
        "2026-12-17 10:10:10: Start",
        "second line for ***",
        HYPHENS,
    };
    // Checks the exact length, so nothing may follow the closing hyphens.
    ASSERT_EQ(body.size(), 15 + logPart.size()) << mail.body;
    for (std::size_t i = 0; i < logPart.size(); ++i)
        EXPECT_EQ(body[15 + i], logPart[i]) << i;
    EXPECT_TRUE(capture.contains("Actual log file available"));
}

TEST_F(MailTest, SupportMailWithoutProjectOrLog) {
    katest::WxLogCapture capture;
    // The result of createSupportMail is the launcher's answer. The link is still recorded, so its
    // content can be checked although the call reports failure.
    launcher.answer = false;
    EXPECT_FALSE(Mail::createSupportMail(dir / "missing.txt"));
    const ParsedLink mail = parseLink(onlyLink());
    const auto body = lines(mail.body);
    // The same 15 lines as with a project, only with counts of zero. Without a log the mail ends
    // after the preference directory, with no hyphens and no heading.
    ASSERT_EQ(body.size(), 15u) << mail.body;
    EXPECT_EQ(body[8], "Codes: 0");
    EXPECT_EQ(body[11], "Codings: 0");
    EXPECT_EQ(body.back().rfind("Preference directory: ", 0), 0u);
    EXPECT_TRUE(capture.contains("Actual log file not available"));
}

TEST_F(MailTest, CrashReportBody) {
    const fs::path log = dir / "log_20261217_101010_1.txt";
    // The first line ends with a carriage return and line feed, the second with a line feed only;
    // both must arrive as clean "a" and "b".
    katest::writeFile(log, "a\r\nb\n");
    ASSERT_TRUE(Mail::createCrashReportMail(log, dir.path()));
    const ParsedLink mail = parseLink(onlyLink());
    EXPECT_EQ(mail.receiver, CRASH_REPORT_MAIL_RECEIVER);
    EXPECT_EQ(mail.subject, "Crash report: kat crashed");
    const std::vector<std::string> expected = {
        "Hello,",
        "",
        "thank you for helping us troubleshoot!",
        "",
        "Unfortunately, kat crashed during your last session. To help us fix the problem, please "
        "briefly describe:",
        "",
        "- What were you doing just before kat crashed?",
        "- Were you using a specific feature or doing something in particular?",
        "- Did you notice anything unusual before the crash?",
        "",
        "Every detail can help us find and fix the error.",
        "",
        "Below is technical information about the crash that kat generated automatically. You "
        "don't need to understand it. It helps our development team find the cause.",
        "",
        "Thank you for your support!",
        "",
        "The kat team",
        "",
        HYPHENS,
        "AUTOMATISCH GENERIERTES FEHLERPROTOKOLL:",
        "Log file: " + log.string(),
        "a",
        "b",
        HYPHENS,
    };
    EXPECT_EQ(lines(mail.body), expected);

    // onlyLink accepts a single link, so the one from the first mail has to go.
    launcher.links.clear();
    katest::WxLogCapture capture;
    // The file name has the right form, but no such file exists. The mail is sent all the same and
    // ends with the greeting.
    ASSERT_TRUE(Mail::createCrashReportMail(dir / "log_20261217_101010_9.txt", dir.path()));
    EXPECT_EQ(lines(parseLink(onlyLink()).body).back(), "The kat team");
    EXPECT_TRUE(capture.contains("Log file of crash not available"));
}

TEST_F(MailTest, CrashReportAttachesOnlyALogFileOfTheLogFolder) {
    const fs::path logs = dir / "logs";
    const fs::path other = dir / "elsewhere";
    const fs::path log = logs / "log_20261217_101010_1.txt";
    katest::writeFile(log, "crash entry\n");
    katest::writeFile(logs / "secrets.txt", "password=x\n");
    katest::writeFile(other / "log_20261217_101010_2.txt", "other folder\n");
    katest::writeFile(logs / "sub" / "log_20261217_101010_3.txt", "sub folder\n");
    fs::create_symlink(dir / "secrets.txt", logs / "log_20261217_101010_4.txt");
    struct Case {
        fs::path file;
        bool attached;
    };
    // Name, folder and kind of file must all fit. The path through ".." is accepted because it
    // leads back to a file directly in the log folder, while a sub folder of it is already too
    // deep.
    const Case cases[] = {
        {log, true},
        {logs / "secrets.txt", false},
        {other / "log_20261217_101010_2.txt", false},
        {logs / "sub" / "log_20261217_101010_3.txt", false},
        {logs / "log_20261217_101010_4.txt", false}, // a symbolic link
        {logs / ".." / "logs" / "log_20261217_101010_1.txt", true},
        {fs::path(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        EXPECT_EQ(Mail::isCrashLogFile(c.file, logs), c.attached);
        launcher.links.clear();
        // A refused file never stops the mail; only the log part is left out.
        ASSERT_TRUE(Mail::createCrashReportMail(c.file, logs));
        const auto body = lines(parseLink(onlyLink()).body);
        // The closing hyphens belong to the log part, so they end the body exactly when a log was
        // attached.
        EXPECT_EQ(body.back() == HYPHENS, c.attached);
        EXPECT_EQ(std::find(body.begin(), body.end(), "crash entry") != body.end(), c.attached);
    }
}

TEST_F(MailTest, LargeLogGivesItsEndUnderTheCap) {
    const fs::path log = dir / "log_20261217_101010_2.txt";
    std::string content;
    int n = 0;
    // The numbered lines let the test predict the end of the log: n is raised after each use, so
    // the last line carries n - 1. Each umlaut takes two bytes in the file but six characters in
    // the link, so the text grows when it is encoded.
    while (content.size() < 5 * 1024 * 1024)
        content +=
            "2026-12-17 10:10:10: line " + std::to_string(n++) + " \xc3\xa4\xc3\xb6\xc3\xbc\n";
    katest::writeFile(log, content);

    ASSERT_TRUE(Mail::createCrashReportMail(log, dir.path()));
    const std::string link = onlyLink();
    // The cap applies to the finished, encoded link and not to the log text put into it.
    EXPECT_LE(link.size(), Mail::MAX_LINK_LENGTH);
    const auto body = lines(parseLink(link).body);
    ASSERT_GE(body.size(), 4u);
    EXPECT_EQ(body[body.size() - 1], HYPHENS);
    EXPECT_EQ(body[body.size() - 2],
              "2026-12-17 10:10:10: line " + std::to_string(n - 1) + " \xc3\xa4\xc3\xb6\xc3\xbc");
    EXPECT_EQ(body[body.size() - 3],
              "2026-12-17 10:10:10: line " + std::to_string(n - 2) + " \xc3\xa4\xc3\xb6\xc3\xbc");
    bool noted = false;
    for (const auto& line : body) {
        noted = noted || line == "Only the last 20 KB of the log file follow.";
        // Only whole lines: the partial first line of the tail is left out.
        if (line.rfind("2026", 0) != 0 && line.find("line ") != std::string::npos)
            ADD_FAILURE() << "partial line: " << line;
    }
    EXPECT_TRUE(noted);
}

TEST_F(MailTest, InvalidUtf8IsReplacedNotDropped) {
    const fs::path log = dir / "log_20261217_101010_3.txt";
    // The bytes ff and fe cannot occur in valid UTF-8. Each is replaced by its own U+FFFD, encoded
    // as ef bf bd, so the two bytes give two replacement characters and the text around them
    // stays.
    katest::writeFile(log, "before\nbad \xff\xfe bytes\nafter\n");
    ASSERT_TRUE(Mail::createCrashReportMail(log, dir.path()));
    const auto body = lines(parseLink(onlyLink()).body);
    ASSERT_GE(body.size(), 4u);
    // Counted from the end, where the hyphens are the last line, because the text before the log
    // is of no interest here.
    EXPECT_EQ(body[body.size() - 4], "before");
    EXPECT_EQ(body[body.size() - 3], "bad \xef\xbf\xbd\xef\xbf\xbd bytes");
    EXPECT_EQ(body[body.size() - 2], "after");
}
