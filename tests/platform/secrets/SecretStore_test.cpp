// The system keyring on a private session bus with a keyring of its own (the test program runs
// through tests/common/run-with-keyring.sh), and the same store without any session bus.
#include "platform/secret_store.h"
#include "prefs/CredentialKeeper.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include "common/test_env.h"
#include "common/wx_log_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Every run of this program (ctest's listing included) happens on a private bus with a keyring
// of its own: started outside the wrapper, the program starts itself again inside it.
const bool onPrivateBus = [] {
    // This variable ends the restart: a process that finds it set goes on as it is. Were it unset
    // inside the wrapper too, each start would exec the wrapper again.
    if (std::getenv("KA_TEST_PRIVATE_BUS") != nullptr)
        return true;
    // A static initializer gets no argc or argv, so the arguments come from /proc, where a NUL
    // byte ends each one. "prog\0--gtest_list_tests\0" gives two parts, hence the binary mode and
    // the NUL as line delimiter.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> parts;
    for (std::string part; std::getline(in, part, '\0');)
        parts.push_back(part);
    // Holds bare pointers into wrapper, self and parts, so these strings must stay alive and
    // unmoved until execv.
    std::vector<char*> argv;
    std::string wrapper = KA_KEYRING_WRAPPER;
    argv.push_back(wrapper.data());
    // The resolved path of the running binary replaces parts[0], which may be relative or a bare
    // name. That is why the loop below starts at 1.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    argv.push_back(self.data());
    for (size_t i = 1; i < parts.size(); ++i)
        argv.push_back(parts[i].data());
    // execv finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    ::execv(wrapper.c_str(), argv.data());
    // execv returns only when it failed. Leaving with status 3 here keeps the tests from running
    // on the bus the program was started with.
    std::perror("cannot start the private keyring");
    std::_Exit(3);
}();

// Umlauts and other letters outside ASCII show whether the text survives the way into the keyring
// and back as UTF-8.
const std::string kEmail = "jürgen.größe-çağrı@example.org";
const std::string kPassword = "Pässwört 🔑 \"quoted\" 'and' \\ more";
const wxString kAccount(SECRET_KA);
// Built from kAccount, so it must stay below it: globals of one source file are initialized in the
// order they are written.
const wxString kProxyTarget = kAccount + "/proxy";

// Runs the command through the shell and returns its standard output; a caller that wants the
// error output too adds 2>&1. If popen fails, the result is empty and *status keeps the caller's
// value.
std::string run(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 4096> buffer;
    size_t n;
    // Appending by byte count keeps NUL bytes in the output, which the proxy tests need to compare
    // "u\0p".
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    // This is a wait status, not the bare exit code: 0 still means success, but exit code 1
    // arrives as 256.
    const int rc = ::pclose(pipe);
    if (status != nullptr)
        *status = rc;
    return output;
}

// Makes one shell word of any text without NUL. Inside single quotes only the quote itself is
// special, so it closes the quoting, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// One entry of `secret-tool search --all`: what anyone can read without unlocking (label,
// schema, attributes) and the secret.
struct ListedEntry {
    std::vector<std::string> publicLines;
    std::string secret;
};

// A line starting with '[' opens a new entry and the lines after it belong to that entry. Text
// before the first such line, an error message for instance, is dropped, so a search without hits
// gives an empty vector.
std::vector<ListedEntry> searchEntries(const std::string& attribute, const std::string& value) {
    const std::string text =
        run("secret-tool search --all " + quoted(attribute) + " " + quoted(value) + " 2>&1");
    std::vector<ListedEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.front() == '[') {
            entries.emplace_back();
        } else if (!entries.empty()) {
            // rfind with position 0 tests only the start of the line; 9 is the length of "secret =
            // ".
            if (line.rfind("secret = ", 0) == 0)
                entries.back().secret = line.substr(9);
            else
                entries.back().publicLines.push_back(line);
        }
    }
    return entries;
}

// Useful only as a before and after comparison, since entries of other tests can still be there:
// the first test leaves "other/target" behind.
size_t ourEntries() {
    return searchEntries("xdg:schema", "org.kat.Secret").size();
}

Secret account(const std::string& password = kPassword) {
    return Secret(kEmail, SecretValue(password));
}

TEST(SecretStoreKeyring, StoreSearchLoadReplaceAndDelete) {
    SecretStore& store = SecretStore::getInstance();
    ASSERT_TRUE(store.isAvailable()) << "the private keyring did not start";
    // A second entry that stays throughout; the end of the test reads it back to show that
    // replacing and deleting kAccount touched that target alone.
    ASSERT_TRUE(store.storeSecret("other/target", Secret("someone", SecretValue("other"))));

    ASSERT_TRUE(store.storeSecret(kAccount, account()));
    std::vector<ListedEntry> listed = searchEntries("target", kAccount.utf8_string());
    ASSERT_EQ(listed.size(), 1u);
    bool sawTarget = false;
    for (const std::string& line : listed[0].publicLines) {
        // Parts of the address are searched rather than all of kEmail, so a label or attribute
        // holding just the name or just the domain fails too.
        EXPECT_EQ(line.find("jürgen"), std::string::npos) << line;
        EXPECT_EQ(line.find("example.org"), std::string::npos) << line;
        EXPECT_EQ(line.find("Pässwört"), std::string::npos) << line;
        sawTarget = sawTarget || line == "attribute.target = " + kAccount.utf8_string();
    }
    EXPECT_TRUE(sawTarget);

    std::optional<Secret> loaded = store.loadSecret(kAccount);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getUser(), kEmail);
    EXPECT_EQ(loaded->getPassword().view(), kPassword);

    // Storing under a target already in use must replace the entry. A second one beside it would
    // make the count below 2.
    ASSERT_TRUE(store.storeSecret(kAccount, account("second password")));
    EXPECT_EQ(searchEntries("target", kAccount.utf8_string()).size(), 1u);
    loaded = store.loadSecret(kAccount);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getPassword().view(), "second password");

    EXPECT_TRUE(store.deleteSecret(kAccount));
    EXPECT_FALSE(store.loadSecret(kAccount));
    EXPECT_TRUE(searchEntries("target", kAccount.utf8_string()).empty());
    EXPECT_TRUE(store.deleteSecret(kAccount)) << "nothing left to delete is no failure";
    EXPECT_FALSE(store.loadSecret("never/written"));

    loaded = store.loadSecret("other/target");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getUser(), "someone");
    EXPECT_EQ(loaded->getPassword().view(), "other");
}

TEST(SecretStoreKeyring, RefusedInputLeavesTheStoreUntouched) {
    SecretStore& store = SecretStore::getInstance();
    ASSERT_TRUE(store.isAvailable());
    ASSERT_TRUE(store.storeSecret(kAccount, account()));
    const size_t before = ourEntries();

    struct Case {
        const char* name;
        wxString target;
        Secret secret;
        const char* logged; // the log line of a refusal names the target; null: no line
    };
    // The explicit lengths carry a NUL into the strings: "bad\0target" has 10 characters, "a\0b"
    // has 3. For the target with a NUL only the text up to it is expected in the log. The default
    // Secret is the one case refused without a log line.
    Case cases[] = {
        {"empty secret", "refused/empty", Secret(), nullptr},
        {"empty password", "refused/nopassword", Secret(kEmail, SecretValue("", 0)),
         "\"refused/nopassword\""},
        {"unset password", "refused/unset", Secret(kEmail, SecretValue()), "\"refused/unset\""},
        {"empty target", "", account(), "\"\""},
        {"target with NUL", wxString("bad\0target", 10), account(), "\"bad"},
        {"user with NUL", "refused/user", Secret(std::string("a\0b", 3), SecretValue("pw")),
         "\"refused/user\""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the count of 1 below cannot include a warning from the
        // case before.
        katest::WxLogCapture log;
        EXPECT_FALSE(store.storeSecret(c.target, c.secret));
        EXPECT_EQ(ourEntries(), before);
        if (c.logged != nullptr)
            EXPECT_EQ(log.count(c.logged, wxLOG_Warning), 1);
        else
            EXPECT_TRUE(log.entries().empty());
        for (const auto& entry : log.entries()) {
            EXPECT_EQ(entry.text.find(kEmail), std::string::npos);
            EXPECT_EQ(entry.text.find(kPassword), std::string::npos);
        }
    }
    // An equal entry count would not reveal an overwritten secret, so the one stored at the start
    // is read back as well.
    std::optional<Secret> loaded = store.loadSecret(kAccount);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getPassword().view(), kPassword);
    EXPECT_TRUE(store.deleteSecret(kAccount));
}

TEST(SecretStoreKeyring, ProxyPasswordLivesInTheKeyringOnly) {
    ASSERT_TRUE(SecretStore::getInstance().isAvailable());
    katest::TempDir dir;
    const wxString configDir = wxString::FromUTF8((dir.path().string() + "/"));
    const std::string file = dir.path().string() + "/prefs.pref";

    Inits::setMainPrefs(configDir);
    mainPrefs->ChangePref(PREFID_PROXY, "u:p@127.0.0.1:3128");
    EXPECT_EQ(mainPrefs->GetPref(PREFID_PROXY), "u:p@127.0.0.1:3128");
    // Read straight after ChangePref with no save in between: the change must already be on disk,
    // with the user name but not the password.
    const std::string text = katest::readFile(file);
    EXPECT_NE(text.find("PROXY=u@127.0.0.1:3128\r\n"), std::string::npos);
    EXPECT_EQ(text.find("u:p@"), std::string::npos);

    std::vector<ListedEntry> listed = searchEntries("target", kProxyTarget.utf8_string());
    ASSERT_EQ(listed.size(), 1u);
    for (const std::string& line : listed[0].publicLines)
        EXPECT_EQ(line.find("3128"), std::string::npos) << line;
    int status = 0;
    const std::string secret =
        run("secret-tool lookup target " + quoted(kProxyTarget.utf8_string()), &status);
    EXPECT_EQ(status, 0);
    // The keyring holds user and password in one secret with a NUL between them. The length 3 is
    // needed because a plain literal would end at the NUL, after "u".
    EXPECT_EQ(secret, std::string("u\0p", 3));

    // A fresh store reads the file and takes the password from the keyring.
    Inits::setMainPrefs(configDir);
    EXPECT_EQ(mainPrefs->GetPref(PREFID_PROXY), "u:p@127.0.0.1:3128");

    // A password kept for another proxy user is not handed out.
    mainPrefs->ChangePref(PREFID_PROXY, "u:p@127.0.0.1:3128");
    // Changes the user in the file alone, while the keyring still holds the entry for u. After
    // loading, the two names differ, so the value comes back without a password.
    katest::writeFile(file, "PROXY=someone-else@127.0.0.1:3128\r\n");
    Inits::setMainPrefs(configDir);
    EXPECT_EQ(mainPrefs->GetPref(PREFID_PROXY), "someone-else@127.0.0.1:3128");

    // A proxy without a password drops the kept one.
    mainPrefs->ChangePref(PREFID_PROXY, "127.0.0.1:3128");
    EXPECT_TRUE(searchEntries("target", kProxyTarget.utf8_string()).empty());
    delete mainPrefs;
    mainPrefs = nullptr;
}

// A preference file of an older version holds the proxy password in the clear: loading it
// moves the password into the keyring and writes the file again without it.
TEST(SecretStoreKeyring, ProxyPasswordOfAnOlderFileMovesIntoTheKeyring) {
    ASSERT_TRUE(SecretStore::getInstance().isAvailable());
    katest::TempDir dir;
    const wxString configDir = wxString::FromUTF8((dir.path().string() + "/"));
    const std::string file = dir.path().string() + "/prefs.pref";
    katest::writeFile(file, "LAST_PATH=/home/u\r\nPROXY=u:old-word@127.0.0.1:3128\r\n");

    // Set up before the file is loaded, because the password is moved during loading.
    katest::WxLogCapture log;
    Inits::setMainPrefs(configDir);
    EXPECT_EQ(mainPrefs->GetPref(PREFID_PROXY), "u:old-word@127.0.0.1:3128");
    const std::string text = katest::readFile(file);
    EXPECT_NE(text.find("PROXY=u@127.0.0.1:3128\r\n"), std::string::npos);
    // Writing the file again must not lose the other preferences.
    EXPECT_NE(text.find("LAST_PATH=/home/u\r\n"), std::string::npos);
    EXPECT_EQ(text.find("old-word"), std::string::npos);
    int status = 0;
    const std::string secret =
        run("secret-tool lookup target " + quoted(kProxyTarget.utf8_string()), &status);
    EXPECT_EQ(status, 0);
    // 10 bytes: "u", the NUL and the 8 characters of "old-word".
    EXPECT_EQ(secret, std::string("u\0old-word", 10));
    for (const auto& entry : log.entries())
        EXPECT_EQ(entry.text.find("old-word"), std::string::npos) << entry.text;

    // The next start reads the file without the password and takes it from the keyring.
    Inits::setMainPrefs(configDir);
    EXPECT_EQ(mainPrefs->GetPref(PREFID_PROXY), "u:old-word@127.0.0.1:3128");
    mainPrefs->ChangePref(PREFID_PROXY, "127.0.0.1:3128");
    EXPECT_TRUE(searchEntries("target", kProxyTarget.utf8_string()).empty());
    delete mainPrefs;
    mainPrefs = nullptr;
}

// Runs the checks of noBusChecks in a process of their own whose bus address names
// a missing socket (the store decides its availability once per process).
TEST(SecretStoreNoBus, AnswersAtOnceAndKeepsTheProxyPasswordForTheRun) {
    katest::TempDir dir;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The child inherits KA_TEST_PRIVATE_BUS from this process, so it does not restart inside the
    // wrapper and keeps the bus address given here.
    const std::string command = "KA_SECRETS_NO_BUS=1 DBUS_SESSION_BUS_ADDRESS=" +
                                quoted("unix:path=" + (dir.path() / "missing").string()) + " " +
                                quoted(self) + " --gtest_filter=SecretStoreNoBus.Checks 2>&1";
    // Starts at -1 because run leaves it alone when popen fails; 0 would look like success.
    int status = -1;
    const std::string output = run(command, &status);
    EXPECT_EQ(status, 0) << output;
    // A filter that matches nothing can also end with status 0, so this line proves that the one
    // check really ran.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// Run only in the child process of the test above (registered only there).
void noBusChecks() {
    SecretStore& store = SecretStore::getInstance();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(store.isAvailable());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(store.storeSecret(kAccount, account()));
    EXPECT_FALSE(store.deleteSecret(kAccount));
    EXPECT_FALSE(store.loadSecret(kAccount));

    katest::TempDir dir;
    const wxString configDir = wxString::FromUTF8((dir.path().string() + "/"));
    katest::WxLogCapture log;
    Inits::setMainPrefs(configDir);
    mainPrefs->ChangePref(PREFID_PROXY, "u:secret-word@127.0.0.1:3128");
    mainPrefs->ChangePref(PREFID_PROXY, "u:secret-word2@127.0.0.1:3128");
    EXPECT_EQ(mainPrefs->GetPref(PREFID_PROXY), "u:secret-word2@127.0.0.1:3128");
    const std::string text = katest::readFile(dir.path() / "prefs.pref");
    EXPECT_NE(text.find("PROXY=u@127.0.0.1:3128\r\n"), std::string::npos);
    // "secret-word" is also the start of "secret-word2", so one search covers both passwords.
    EXPECT_EQ(text.find("secret-word"), std::string::npos);
    // Two passwords were set but one notice is expected: it comes once, not with each change.
    EXPECT_EQ(log.count("kept for this run only"), 1);
    for (const auto& entry : log.entries())
        EXPECT_EQ(entry.text.find("secret-word"), std::string::npos) << entry.text;

    // Loading anew ends what was kept in memory. Neither file nor keyring has the password, so
    // only the user name is left.
    Inits::setMainPrefs(configDir);
    EXPECT_EQ(mainPrefs->GetPref(PREFID_PROXY), "u@127.0.0.1:3128");

    // An older file with the password in the clear keeps it while the keyring cannot take it,
    // also when the file is saved again; one log line says why, never with the password.
    const std::string oldFile = "PROXY=u:old-word@127.0.0.1:3128\r\n";
    katest::writeFile(dir.path() / "prefs.pref", oldFile);
    katest::WxLogCapture oldLog;
    Inits::setMainPrefs(configDir);
    EXPECT_EQ(katest::readFile(dir.path() / "prefs.pref"), oldFile);
    EXPECT_EQ(mainPrefs->GetPref(PREFID_PROXY), "u:old-word@127.0.0.1:3128");
    EXPECT_EQ(oldLog.count("stays in the preference file"), 1);
    // Changing an unrelated preference makes the file be written again. It then holds more than
    // oldFile, hence a search instead of a comparison for equality.
    mainPrefs->ChangePref(PREFID_LAST_PATH, "/home/u");
    EXPECT_NE(katest::readFile(dir.path() / "prefs.pref").find(oldFile), std::string::npos);
    for (const auto& entry : oldLog.entries())
        EXPECT_EQ(entry.text.find("old-word"), std::string::npos) << entry.text;
    delete mainPrefs;
    mainPrefs = nullptr;
}

// Written by hand instead of with TEST, which would register the checks in every run and not just
// in the child.
class NoBusChecks : public ::testing::Test {
public:
    void TestBody() override { noBusChecks(); }
};

// Runs during static initialization, since tests must be registered before RUN_ALL_TESTS. The
// factory returns ::testing::Test* and not NoBusChecks*, because googletest takes the fixture type
// from it and wants the same one throughout a suite; the TEST in SecretStoreNoBus uses
// ::testing::Test.
const bool noBusChecksRegistered = [] {
    if (std::getenv("KA_SECRETS_NO_BUS") == nullptr)
        return false;
    ::testing::RegisterTest("SecretStoreNoBus", "Checks", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new NoBusChecks; });
    return true;
}();

} // namespace
