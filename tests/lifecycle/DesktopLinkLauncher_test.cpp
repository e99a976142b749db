/*
 * Runs a DesktopLinkLauncher against fake handler scripts in a temporary folder and checks what
 * reaches them and what is logged. The fixture puts the scripts first on PATH; a launcher call
 * starts one, the script records its pid and arguments in a file, and the test reads that file
 * back. Environment variables set before a call steer the script's exit status and how long it
 * runs. PATH, these variables, the working directory and the installed LinkLauncher belong to the
 * whole process, so whoever changes them puts them back.
 */
#include "lifecycle/DesktopLinkLauncher.h"

#include "common/test_env.h"
#include "common/wx_log_capture.h"
#include "lifecycle/Mail.h"
#include "platform/link_opener.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::LinkKind;

namespace {

// Fixes where a blank is tolerated: after the host of a web link or in a mail subject it is
// accepted, but inside the host or directly after "mailto:" it refuses the link. The control
// characters listed (line feed, carriage return, tab, NUL, DEL) refuse it even behind a valid
// start. The NUL case passes the length 20 explicitly, since a plain literal would end at the NUL
// and look like a valid mail link.
TEST(LinkClassificationTest, Table) {
    const struct {
        std::string link;
        LinkKind kind;
    } cases[] = {
        {"https://example.org", LinkKind::WEB},
        {"https://example.org/path?q=1#x", LinkKind::WEB},
        {"HTTPS://Example.org/", LinkKind::WEB},
        {"https://user@example.org:8443/", LinkKind::WEB},
        {"mailto:support@ka.example?subject=a%20b", LinkKind::MAIL},
        {"MailTo:someone@x.example", LinkKind::MAIL},
        {"mailto:", LinkKind::REFUSED},
        {"https://", LinkKind::REFUSED},
        {"https:///etc/passwd", LinkKind::REFUSED},
        {"https://:443/", LinkKind::REFUSED},
        {"http://example.org", LinkKind::REFUSED},
        {"file:///etc/passwd", LinkKind::REFUSED},
        {"javascript:alert(1)", LinkKind::REFUSED},
        {"/usr/bin/xterm", LinkKind::REFUSED},
        {"--help", LinkKind::REFUSED},
        {"", LinkKind::REFUSED},
        {"https://example.org/a b", LinkKind::WEB},
        {"https://example.org/?q=\"two words\" 'x'", LinkKind::WEB},
        {"mailto:a@b.example?subject=two words", LinkKind::MAIL},
        {"https://exa mple.org/", LinkKind::REFUSED},
        {"https:// example.org/", LinkKind::REFUSED},
        {"mailto: a@b.example", LinkKind::REFUSED},
        {"https://example.org/\n--x", LinkKind::REFUSED},
        {"https://example.org/\r\nx", LinkKind::REFUSED},
        {"https://example.org/\tx", LinkKind::REFUSED},
        {std::string("mailto:a@b.example\0x", 20), LinkKind::REFUSED},
        {"mailto:a@b.example\x7f", LinkKind::REFUSED},
    };
    // EXPECT instead of ASSERT, so one wrong row does not hide the rows after it.
    for (const auto& c : cases)
        EXPECT_EQ(platform::classifyLink(c.link), c.kind) << c.link;
}

// Puts recording "xdg-open" and "xdg-email" first on PATH. Each writes its pid, then its
// arguments, each ended by a NUL byte, to a file named after it, waits until the file
// $KA_FAKE_WAIT_FOR exists (when set) and exits with $KA_FAKE_STATUS.
class DesktopLinkLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // getenv gives null for an unset variable, and a std::string must not be built from null.
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        fs::create_directories(bin_);
        for (const std::string name : {"xdg-open", "xdg-email"}) {
            const fs::path script = bin_ / name;
            // The record is written under a temporary name and then moved into place, so a reader
            // finds either no record or a whole one. It is also written before the waiting loop,
            // which lets a test read the pid while the script still runs. "$$" is the pid of the
            // shell that runs the script.
            katest::writeFile(script, "#!/bin/sh\n"
                                      "out=\"" +
                                          (dir_.path() / (name + ".args")).string() +
                                          "\"\n"
                                          "printf '%s\\0' \"$$\" \"$@\" > \"$out.tmp\"\n"
                                          "mv \"$out.tmp\" \"$out\"\n"
                                          "while [ -n \"$KA_FAKE_WAIT_FOR\" ] && "
                                          "[ ! -e \"$KA_FAKE_WAIT_FOR\" ]; do sleep 0.05; done\n"
                                          "exit \"${KA_FAKE_STATUS:-0}\"\n");
            // Without the execute permission the scripts could not be started by name through
            // PATH.
            fs::permissions(script, fs::perms::owner_all);
        }
        // The old PATH stays behind the fakes because the scripts themselves need tools such as mv
        // and sleep.
        setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
        // Values inherited from the surrounding environment would otherwise change the exit status
        // or make a script wait.
        unsetenv("KA_FAKE_WAIT_FOR");
        unsetenv("KA_FAKE_STATUS");
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        unsetenv("KA_FAKE_WAIT_FOR");
        unsetenv("KA_FAKE_STATUS");
    }

    // The recorded call of a handler: its pid first, then its arguments.
    std::vector<std::string> recorded(const std::string& name) {
        // A handler that was not started leaves no record, and the tests then expect an empty
        // vector. A later call replaces the record of the earlier one, so the file describes the
        // latest call of that handler.
        const std::string bytes = katest::readFile(dir_.path() / (name + ".args"));
        std::vector<std::string> parts;
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            const std::size_t end = bytes.find('\0', pos);
            parts.push_back(bytes.substr(pos, end - pos));
            pos = end + 1;
        }
        return parts;
    }

    // Must stay declared before bin_, whose initializer calls dir_.path(); members are initialized
    // in the order of their declaration.
    katest::TempDir dir_;
    fs::path bin_ = dir_.path() / "bin";
    std::string oldPath_;
    DesktopLinkLauncher launcher_;
};

TEST_F(DesktopLinkLauncherTest, HandsEachKindToItsHandlerAsOneArgument) {
    // For a shell, "$(...)", backquotes and ";" would run commands, and ${IFS} would stand for a
    // blank. A handler started through a shell command line would therefore create "pwned".
    const std::string web = "https://example.org/help?topic=a&b=$(touch${IFS}pwned)`id`;x";
    ASSERT_TRUE(launcher_.openLink(web));
    const auto openCall = recorded("xdg-open");
    // Two parts mean the pid and exactly one argument. A link split at "&" or ";" would change the
    // count or the text.
    ASSERT_EQ(openCall.size(), 2u);
    // Only the braces and the backquotes are encoded here; "$", "(", ")", "&" and ";" may stand in
    // a URL and stay as they are.
    EXPECT_EQ(openCall[1], "https://example.org/help?topic=a&b=$(touch$%7BIFS%7Dpwned)%60id%60;x");
    EXPECT_TRUE(recorded("xdg-email").empty());

    // Mixes finished escapes with a raw "|". The escapes must not be encoded a second time ("%22"
    // would turn into "%2522"), while "|" becomes "%7C".
    const std::string mail = "mailto:support@ka.example?subject=ka&body=%22'%3B|%26";
    ASSERT_TRUE(launcher_.openLink(mail));
    const auto emailCall = recorded("xdg-email");
    ASSERT_EQ(emailCall.size(), 2u);
    EXPECT_EQ(emailCall[1], "mailto:support@ka.example?subject=ka&body=%22'%3B%7C%26");

    // Nothing of the link ran as shell syntax.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(dir_.path() / "pwned"));
}

TEST_F(DesktopLinkLauncherTest, LinkWithQuotesAndBlanksArrivesEncodedAsOneArgument) {
    struct Case {
        const char* handler;
        std::string link;
        std::string handedOn;
    };
    // In "%41%zz" the first "%" is followed by two hex digits and stays, the second is not and
    // becomes "%25", giving "%41%25zz". The two bytes of the accented letter become "%C3%A9".
    // Single quotes pass unchanged, double quotes become "%22".
    const std::vector<Case> cases = {
        {"xdg-open", "https://example.org/find?q=\"two words\" and 'three more'&x=a;b|c",
         "https://example.org/find?q=%22two%20words%22%20and%20'three%20more'&x=a;b%7Cc"},
        {"xdg-open", "https://example.org/a b/--help \"$HOME\"",
         "https://example.org/a%20b/--help%20%22$HOME%22"},
        // Existing escapes stay; a "%" that starts none, and bytes beyond ASCII, are encoded.
        {"xdg-open", "https://example.org/%41%zz/caf\xc3\xa9/100%",
         "https://example.org/%41%25zz/caf%C3%A9/100%25"},
        {"xdg-email", "mailto:support@ka.example?subject=ka \"it's\" broken&body=a b",
         "mailto:support@ka.example?subject=ka%20%22it's%22%20broken&body=a%20b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_TRUE(launcher_.openLink(c.link));
        // The rounds share the record file of a handler, so a call that did not reach it would
        // leave an older link here and fail the comparison.
        const auto call = recorded(c.handler);
        ASSERT_EQ(call.size(), 2u);
        EXPECT_EQ(call[1], c.handedOn);
    }
}

TEST_F(DesktopLinkLauncherTest, RefusedLinksReachNoHandler) {
    // Has to exist before the first call, as the entries are counted afterwards.
    katest::WxLogCapture capture;
    for (const char* link : {"http://example.org/", "file:///etc/passwd", "javascript:alert(1)",
                             "JavaScript:alert(document.cookie)", "ftp://example.org/x",
                             "https://example.org/\n--x"}) {
        EXPECT_FALSE(launcher_.openLink(link)) << link;
    }
    EXPECT_TRUE(recorded("xdg-open").empty());
    EXPECT_TRUE(recorded("xdg-email").empty());
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 6u) << "each refused link is logged";
    for (const auto& e : entries) {
        EXPECT_EQ(e.level, wxLOG_Warning);
        EXPECT_NE(e.text.find("not a web or mail link"), std::string::npos) << e.text;
        // The log may say that a link was refused but not repeat its content, which can be
        // private. "example" and "alert" are pieces of the links above.
        EXPECT_EQ(e.text.find("example"), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find("alert"), std::string::npos) << e.text;
    }
}

// Three ways to fail, in this order: refused before any handler starts, handler reports a failed
// action (status 4), handler reports a missing tool (status 3). The entries are checked by index,
// so the calls must keep this order.
TEST_F(DesktopLinkLauncherTest, RefusedAndFailedLinksAreLoggedWithoutTheLink) {
    katest::WxLogCapture capture;
    EXPECT_FALSE(launcher_.openLink("file:///etc/secret-place"));
    EXPECT_TRUE(recorded("xdg-open").empty());

    setenv("KA_FAKE_STATUS", "4", 1);
    EXPECT_FALSE(launcher_.openLink("mailto:anna@x.example?body=token%3Dabc123"));
    // The handler did get the link, yet openLink returned false: the exit status decides, not the
    // mere start.
    EXPECT_EQ(recorded("xdg-email").size(), 2u);

    setenv("KA_FAKE_STATUS", "3", 1);
    EXPECT_FALSE(launcher_.openLink("https://example.org/private-page"));

    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_NE(entries[0].text.find("file"), std::string::npos);
    EXPECT_NE(entries[1].text.find("mailto"), std::string::npos);
    EXPECT_NE(entries[1].text.find("failed"), std::string::npos);
    EXPECT_NE(entries[2].text.find("missing"), std::string::npos);
    for (const auto& e : entries) {
        EXPECT_EQ(e.level, wxLOG_Warning);
        // Each word comes from one of the three links; the scheme may be logged, address, query
        // and path may not.
        for (const char* secret : {"secret-place", "anna", "abc123", "private-page", "example"})
            EXPECT_EQ(e.text.find(secret), std::string::npos) << e.text;
    }
}

TEST_F(DesktopLinkLauncherTest, MissingHandlerIsAFailure) {
    fs::remove(bin_ / "xdg-open");
    // PATH now holds the fake folder alone, otherwise an xdg-open installed on the machine would
    // be found and really open the page.
    setenv("PATH", bin_.c_str(), 1);
    katest::WxLogCapture capture;
    EXPECT_FALSE(launcher_.openLink("https://example.org/"));
    EXPECT_TRUE(capture.contains("xdg-open"));
}

TEST_F(DesktopLinkLauncherTest, HandlerThatStaysTakesTheLinkAndIsReaped) {
    const fs::path release = dir_.path() / "release";
    // The script inherits the environment when it is started, so the variable has to be set before
    // the call. The release file does not exist yet, which keeps the handler running.
    setenv("KA_FAKE_WAIT_FOR", release.c_str(), 1);
    ASSERT_TRUE(launcher_.openLink("https://example.org/"));
    const auto call = recorded("xdg-open");
    ASSERT_EQ(call.size(), 2u);
    const int pid = std::stoi(call[0]);
    ASSERT_GT(pid, 0);

    // The call came back while the handler still runs.
    const fs::path proc = "/proc/" + std::to_string(pid);
    // In /proc/<pid>/stat the state letter follows the command name in parentheses, so ") Z "
    // would mean the process has already ended and is waiting to be reaped.
    const std::string stat = katest::readFile(proc / "stat");
    ASSERT_FALSE(stat.empty());
    EXPECT_EQ(stat.find(") Z "), std::string::npos) << stat;

    // Once it has ended, the next opening reaps it (no thread waits for it): no zombie stays.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    ASSERT_GE(pidfd, 0);
    katest::writeFile(release, "");
    // The 30 seconds are only an upper bound; poll returns as soon as the handler ends.
    pollfd ended{pidfd, POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 30000), 1) << "the handler did not end";
    ::close(pidfd);
    unsetenv("KA_FAKE_WAIT_FOR");
    ASSERT_TRUE(launcher_.openLink("https://example.org/next"));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A zombie keeps its /proc entry until its parent reaps it, so the vanished folder is the
    // proof. The time limit turns a missing reap into a failed check instead of an endless loop.
    while (fs::exists(proc) && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    EXPECT_FALSE(fs::exists(proc));
}

TEST_F(DesktopLinkLauncherTest, SupportMailReachesTheMailHandler) {
    registerUiTextTables();
    Inits::setLanguage();
    // Mail reaches the desktop through the installed launcher. The previous one is put back before
    // the first ASSERT, because a failing ASSERT leaves the test at once and would leave a pointer
    // to a destroyed fixture member installed.
    LinkLauncher* previous = LinkLauncher::install(&launcher_);
    const fs::path log = dir_.path() / "log.txt";
    katest::writeFile(log, "2026-12-17 10:10:10: Start\nsecond line\n");
    const bool sent = Mail::createSupportMail(log);
    LinkLauncher::install(previous);

    ASSERT_TRUE(sent);
    const auto call = recorded("xdg-email");
    ASSERT_EQ(call.size(), 2u);
    EXPECT_EQ(call[1].rfind("mailto:", 0), 0u);
    // Also shows that the escapes made by Mail pass unchanged; encoded twice, the blank would
    // arrive as "%2520".
    EXPECT_NE(call[1].find("second%20line"), std::string::npos);
    EXPECT_TRUE(recorded("xdg-open").empty());
}

TEST_F(DesktopLinkLauncherTest, LocalFilesOnlyInsideTheirFolder) {
    const fs::path folder = dir_.path() / "private";
    const fs::path outside = dir_.path() / "outside";
    fs::create_directories(folder / "sub");
    fs::create_directories(outside);
    katest::writeFile(outside / "page.html", "x");
    katest::writeFile(folder / "sub" / "inner.html", "x");
    fs::create_symlink(outside / "page.html", folder / "link.html");
    fs::create_directory_symlink(outside, folder / "linked-folder");
    katest::WxLogCapture capture;
    // The paths through links start inside the folder by name but lead outside, so the resolved
    // location has to count. "private-not" begins with the same letters as "private", which would
    // fool a plain comparison of string beginnings.
    const struct {
        const char* name;
        fs::path file;
    } refused[] = {
        {"a folder", folder / "sub"},
        {"the folder itself", folder},
        {"a missing file", folder / "missing.html"},
        {"a file outside", outside / "page.html"},
        {"a path that climbs out", folder / ".." / "outside" / "page.html"},
        {"a link inside that points outside", folder / "link.html"},
        {"a file behind a linked folder", folder / "linked-folder" / "page.html"},
        {"a file in a folder of a similar name", dir_.path() / "private-not" / "x.html"},
    };
    // Created after the table but before the loop, so that the file exists and only its location
    // can be the reason for the refusal.
    fs::create_directories(dir_.path() / "private-not");
    katest::writeFile(dir_.path() / "private-not" / "x.html", "x");
    for (const auto& c : refused)
        EXPECT_FALSE(launcher_.openLocalFile(c.file, folder)) << c.name;
    // The file is real, but the folder that should contain it does not exist, so nothing can lie
    // inside it.
    EXPECT_FALSE(launcher_.openLocalFile(folder / "sub" / "inner.html", dir_.path() / "none"));
    EXPECT_TRUE(recorded("xdg-open").empty());
    // One entry for each of the eight rows plus one for the call with the missing folder, nine in
    // all.
    EXPECT_EQ(capture.entries().size(), std::size(refused) + 1);

    // Blanks, quotes, "#" and a leading dash in the name arrive whole as the one argument.
    const fs::path odd = folder / "sub" / "-a b \"c\" 'd' #e $(x).html";
    katest::writeFile(odd, "page");
    ASSERT_TRUE(launcher_.openLocalFile(odd, folder));
    auto call = recorded("xdg-open");
    ASSERT_EQ(call.size(), 2u);
    // Local files are handed over as a plain path, not as an encoded URL. The path is absolute and
    // begins with "/", so the leading dash of the name cannot be taken for an option.
    EXPECT_EQ(call[1], fs::canonical(odd).string());
    // A relative path is handed on as the absolute one.
    fs::remove(dir_.path() / "xdg-open.args");
    const fs::path cwd = fs::current_path();
    // The working directory counts for the whole process. It is changed around this one call and
    // restored before the ASSERT, which could leave the test early.
    fs::current_path(folder);
    const bool relative = launcher_.openLocalFile("sub/inner.html", folder);
    fs::current_path(cwd);
    ASSERT_TRUE(relative);
    call = recorded("xdg-open");
    ASSERT_EQ(call.size(), 2u);
    EXPECT_EQ(call[1], fs::canonical(folder / "sub" / "inner.html").string());

    // The handler's answer stands: a refusing or missing handler is a failure.
    setenv("KA_FAKE_STATUS", "2", 1);
    EXPECT_FALSE(launcher_.openLocalFile(odd, folder));
    unsetenv("KA_FAKE_STATUS");
    fs::remove(bin_ / "xdg-open");
    setenv("PATH", bin_.c_str(), 1);
    EXPECT_FALSE(launcher_.openLocalFile(odd, folder));
}

TEST_F(DesktopLinkLauncherTest, AFolderGoesToTheFileManagerAsOneFileUrlThatDecodesToIt) {
    // "#" and "?" end the path of a URL and "%" starts an escape, so each must be encoded for the
    // folder to survive the trip.
    const std::vector<std::string> names = {"with blank", "hash#mark",    "100% done",
                                            "what?",      "Übersicht çğ", "a&b;c$(x)"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path folder = dir_.path() / "autosave" / name;
        fs::create_directories(folder);
        ASSERT_TRUE(launcher_.openFolder(folder.string()));
        const auto call = recorded("xdg-open");
        ASSERT_EQ(call.size(), 2u) << "one argument";
        EXPECT_EQ(call[1].rfind("file:///", 0), 0u) << call[1];
        // What a reader of file URLs makes of it: python3's own decoding.
        const fs::path url = dir_.path() / "url.txt";
        // The URL goes to python3 through a file, so no quoting for the shell can alter it.
        // urlparse cuts the path at a raw "#" or "?": an unencoded "hash#mark" would come back as
        // "hash" and fail the comparison.
        katest::writeFile(url, call[1]);
        const auto decoded =
            katest::runCommand("python3 -c 'import sys, urllib.parse; u = "
                               "urllib.parse.urlparse(open(sys.argv[1]).read()); "
                               "assert u.scheme == \"file\" and u.netloc == \"\"; "
                               "sys.stdout.write(urllib.parse.unquote(u.path))' '" +
                               url.string() + "'");
        ASSERT_EQ(decoded.status, 0) << decoded.output;
        EXPECT_EQ(decoded.output, folder.string());
        // Without this, a later round in which no handler ran would read the record of this one.
        fs::remove(dir_.path() / "xdg-open.args");
    }
    // "." and ".." are taken out before the URL is built.
    ASSERT_TRUE(launcher_.openFolder(
        (dir_.path() / "autosave" / "." / "x" / ".." / "with blank").string() + "/"));
    // The folder "x" was never created, so "x/.." has to be removed from the text of the path
    // before the folder is looked up. at(1) skips the pid.
    EXPECT_EQ(recorded("xdg-open").at(1).find(".."), std::string::npos);
    EXPECT_NE(recorded("xdg-open").at(1).find("with%20blank"), std::string::npos);
}

TEST_F(DesktopLinkLauncherTest, AFolderThatIsNoExistingAbsoluteDirectoryOpensNothing) {
    const fs::path file = dir_.path() / "plain.txt";
    katest::writeFile(file, "x");
    katest::WxLogCapture capture;
    // The last entry is a single name of 4000 characters, longer than Linux file systems usually
    // allow. Looking it up is an error of its own kind and must end as an ordinary refusal too.
    const std::vector<std::string> refused = {
        "",
        "relative/folder",
        "./autosave",
        (dir_.path() / "missing").string(),
        file.string(),
        (dir_.path() / "line\nbreak").string(),
        dir_.path().string() + "/tab\there",
        "/" + std::string(4000, 'x'),
    };
    for (const std::string& folder : refused) {
        // Shortens the 4001-character path in failure messages.
        SCOPED_TRACE(folder.substr(0, 60));
        EXPECT_FALSE(launcher_.openFolder(folder));
        // folderFileUrl reports a refusal by an empty URL together with a reason. The string is
        // new in each round, so a reason left from an earlier one cannot satisfy the check. The
        // direct call logs nothing, as the count of entries below shows.
        std::string error;
        EXPECT_EQ(platform::folderFileUrl(folder, error), "");
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(recorded("xdg-open").empty());
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), refused.size()) << "each refusal is logged";
    for (const auto& e : entries) {
        EXPECT_EQ(e.level, wxLOG_Warning);
        EXPECT_EQ(e.text.find("plain.txt"), std::string::npos) << "without the folder's name";
    }
}

} // namespace
