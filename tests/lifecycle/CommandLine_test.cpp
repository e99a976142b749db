/*
 * Follows the command line from raw text to enabled features: server strings are split into
 * credentials, host and port, arguments become a settings object, and its switches set the
 * conditions that a feature controller evaluates. The parse helper supplies the program name and
 * the default servers and sends usage output to a temporary stream, while a log capture picks up
 * what parsing reports. Throughout, a value that cannot be used must leave the default in place.
 */
#include "lifecycle/CommandLine.h"
#include "lifecycle/ParseUtils.h"
#include "prefs/FeatureController.h"

#include "common/wx_log_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

struct TempStream {
    // A temporary file that vanishes when it is closed, so usage output can be read back and
    // nothing is left on disk.
    std::FILE* file = std::tmpfile();
    ~TempStream() { std::fclose(file); }
    std::string text() const {
        // A stream opened for both must be flushed or repositioned between writing and reading;
        // rewinding also makes the read start at the first byte.
        std::fflush(file);
        std::rewind(file);
        std::string out;
        char buffer[4096];
        std::size_t n;
        // Reads in blocks until nothing more comes, so the text may be longer than the buffer.
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            out.append(buffer, n);
        return out;
    }
};

const CommandLineDefaults DEFAULTS{"primary.ka.example:443", "fallback.ka.example:443",
                                   "update.ka.example:443"};

// Takes the arguments by value because it puts the program name in front, where a real command
// line has it.
CommandLineSettings parse(std::vector<wxString> args, TempStream& usage) {
    args.insert(args.begin(), "kat");
    return CommandLine::parse(args, DEFAULTS, usage.file);
}

} // namespace

TEST(ParseUtilsTest, ServerStrings) {
    struct Case {
        std::string input;
        bool valid;
        // Absent and empty are different results: "@host:5" has no credentials, while ":@host:5"
        // has a user and a password that are both empty.
        std::optional<std::string> user, password;
        std::string host;
        // A port is made of digits alone and lies between 1 and 65535. Leading zeros are accepted,
        // a sign or a space is not, and a port of 100000 nines must be refused instead of
        // overflowing.
        int port;
    };
    const Case cases[] = {
        {"example.org:8080", true, {}, {}, "example.org", 8080},
        {"https://example.org:443", true, {}, {}, "https://example.org", 443},
        {"me@mail.example:pa:ss@host:9", true, "me@mail.example", "pa:ss", "host", 9},
        {"user:secret@host:1", true, "user", "secret", "host", 1},
        {"user:p@ss@host:2", true, "user", "p@ss", "host", 2},
        {"useronly@host:80", false, {}, {}, "", 0},
        {"host:0", false, {}, {}, "", 0},
        {"host:1", true, {}, {}, "host", 1},
        {"host:65535", true, {}, {}, "host", 65535},
        {"host:65536", false, {}, {}, "", 0},
        {"host:", false, {}, {}, "", 0},
        {"host:80a", false, {}, {}, "", 0},
        {"host:+80", false, {}, {}, "", 0},
        {"host: 80", false, {}, {}, "", 0},
        {"host", false, {}, {}, "", 0},
        {":8080", true, {}, {}, "", 8080},
        {":@host:5", true, "", "", "host", 5},
        {"[::1]:443", true, {}, {}, "[::1]", 443},
        {"", false, {}, {}, "", 0},
        {"@host:5", true, {}, {}, "host", 5},
        {"u:p@", false, {}, {}, "", 0},
        {"host:000080", true, {}, {}, "host", 80},
        {"host:" + std::string(100000, '9'), false, {}, {}, "", 0},
    };
    for (const auto& c : cases) {
        const auto info = ParseUtils::parseServerString(c.input);
        ASSERT_EQ(info.has_value(), c.valid) << c.input;
        // A refused string has no parts to compare.
        if (!info)
            continue;
        EXPECT_EQ(info->user, c.user) << c.input;
        EXPECT_EQ(info->password, c.password) << c.input;
        // User and password come as a pair, which is why "useronly@host:80" is refused as a whole.
        EXPECT_EQ(info->user.has_value(), info->password.has_value()) << c.input;
        EXPECT_EQ(info->host, c.host) << c.input;
        EXPECT_EQ(info->port, c.port) << c.input;
        // The rebuilt text leaves out the credentials and writes the port as a plain number:
        // "host:000080" comes back as "host:80".
        EXPECT_EQ(ParseUtils::getHostPortString(*info), c.host + ":" + std::to_string(c.port))
            << c.input;
    }
}

TEST(ParseUtilsTest, HugeAndEmptyInput) {
    // About a million characters, so that each part of the string can be made huge in turn.
    const std::string big(1 << 20, 'a');
    EXPECT_FALSE(ParseUtils::parseServerString(big).has_value());
    EXPECT_FALSE(ParseUtils::parseServerString(big + ":").has_value());
    const auto info = ParseUtils::parseServerString(big + ":" + big + "@" + big + ":42");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->host.size(), big.size());
    EXPECT_EQ(info->port, 42);
    EXPECT_EQ(info->user->size(), big.size());
    // Here the huge part stands where the port belongs, and letters are no port whatever their
    // number.
    EXPECT_FALSE(ParseUtils::parseServerString(big + ":" + big).has_value());
    EXPECT_FALSE(ParseUtils::parseServerString("@:").has_value());
    EXPECT_FALSE(ParseUtils::parseServerString(":").has_value());
}

TEST(CommandLineTest, RecognitionServerOption) {
    struct Case {
        std::vector<wxString> args;
        const char* primary;
        const char* fallback;
        // Nothing means that no account was given; an empty text means that it was given without a
        // name, as in ":@h:8".
        std::optional<const char*> user;
        bool passwordWarning;
    };
    // A usable server replaces the primary one and clears the fallback, so recognition does not
    // slip back to the default. An unusable one leaves both defaults as they were.
    const Case cases[] = {
        {{}, "primary.ka.example:443", "fallback.ka.example:443", {}, false},
        {{"-r", "127.0.0.1:8443"}, "127.0.0.1:8443", "", {}, false},
        {{"--recognitionServer=https://svc.example:444"}, "https://svc.example:444", "", {}, false},
        {{"-r", "me@x.example:se:cret@h:7"}, "h:7", "", "me@x.example", true},
        {{"-r", ":@h:8"}, "h:8", "", "", false},
        {{"-r", "nouser@h:8"}, "primary.ka.example:443", "fallback.ka.example:443", {}, false},
        {{"-r", "h:65536"}, "primary.ka.example:443", "fallback.ka.example:443", {}, false},
        {{"-r", ":9"}, ":9", "", {}, false},
    };
    for (const auto& c : cases) {
        katest::WxLogCapture log;
        TempStream usage;
        const auto s = parse(c.args, usage);
        const std::string what = c.args.empty() ? "(none)" : c.args.back().utf8_string();
        EXPECT_EQ(s.recognitionServer, c.primary) << what;
        EXPECT_EQ(s.recognitionFallbackServer, c.fallback) << what;
        EXPECT_EQ(s.accountUser.has_value(), c.user.has_value()) << what;
        if (c.user && s.accountUser) {
            EXPECT_EQ(*s.accountUser, *c.user) << what;
        }
        EXPECT_EQ(s.updateServer, "update.ka.example:443");
        // An empty fallback marks the cases whose server was accepted, and just those may log the
        // change. The logged text is the host and port, without the credentials.
        EXPECT_EQ(log.contains("use another recognition Server: " + std::string(c.primary)),
                  std::string(c.fallback).empty())
            << what;
        // The warning is tied to a password with content: ":@h:8" has an empty one and stays
        // quiet.
        EXPECT_EQ(log.contains("password", wxLOG_Warning), c.passwordWarning) << what;
        // The password itself never reaches the log.
        EXPECT_FALSE(log.contains("cret")) << what;
        EXPECT_FALSE(s.usageShown) << what;
    }
}

TEST(CommandLineTest, FilesUpdateServerAndSwitches) {
    katest::WxLogCapture log;
    TempStream usage;
    // Files may stand before and after the options and keep their order. The arguments come as
    // separate texts, so the spaces in "/tmp/pedal fifo" and "b b.rtf" do not split them.
    const auto s =
        parse({"a.kaproject", "-u", "upd.example:81", "--disableAnalysis", "--disableAsserts",
               "--enableTestHotkeys", "--testPedalFifo", "/tmp/pedal fifo", "b b.rtf"},
              usage);
    ASSERT_EQ(s.filesToOpen.size(), 2u);
    EXPECT_EQ(s.filesToOpen[0], "a.kaproject");
    EXPECT_EQ(s.filesToOpen[1], "b b.rtf");
    EXPECT_TRUE(log.contains("File to load: a.kaproject"));
    EXPECT_TRUE(log.contains("File to load: b b.rtf"));
    EXPECT_EQ(s.updateServer, "upd.example:81");
    EXPECT_TRUE(log.contains("use another update Server: upd.example:81"));
    EXPECT_TRUE(s.disableAnalysis);
    EXPECT_TRUE(s.disableAsserts);
    EXPECT_TRUE(log.contains("Disabling assertions"));
    EXPECT_TRUE(s.enableTestHotkeys);
    EXPECT_EQ(s.testPedalFifo, "/tmp/pedal fifo");
    // Settings that were not named keep their defaults.
    EXPECT_FALSE(s.disableAI);
    EXPECT_EQ(s.recognitionServer, "primary.ka.example:443");
    EXPECT_TRUE(usage.text().empty());
}

TEST(CommandLineTest, UnknownOptionsGoToTheStreamAndTheRestApplies) {
    katest::WxLogCapture log;
    TempStream usage;
    const auto s = parse({"--noSuchOption", "--disableRyn", "file.kaproject"}, usage);
    EXPECT_TRUE(s.usageShown);
    const std::string text = usage.text();
    EXPECT_NE(text.find("noSuchOption"), std::string::npos) << text;
    EXPECT_NE(text.find("disableFootSwitch"), std::string::npos) << text; // the usage text
    // Hidden entries stay out of the usage text.
    EXPECT_EQ(text.find("enableTestHotkeys"), std::string::npos) << text;
    EXPECT_EQ(text.find("testPedalFifo"), std::string::npos) << text;
    // The unknown option came first, yet the switch and the file after it still count.
    EXPECT_TRUE(s.disableRyn);
    EXPECT_TRUE(s.testPedalFifo.empty());
    ASSERT_EQ(s.filesToOpen.size(), 1u);
    EXPECT_EQ(s.filesToOpen[0], "file.kaproject");

    TempStream missing;
    // An option without its value brings up the usage text and leaves the default update server.
    const auto m = parse({"-u"}, missing);
    EXPECT_TRUE(m.usageShown);
    EXPECT_FALSE(missing.text().empty());
    EXPECT_EQ(m.updateServer, "update.ka.example:443");
}

TEST(CommandLineTest, HelpIsAskedForByItsTwoNamesBeforeTheParameters) {
    struct Case {
        std::vector<wxString> args;
        bool help;
    };
    // The first entry is the program's name and is skipped, and a double dash ends the options. A
    // longer word that merely begins like a help option does not count.
    const Case cases[] = {
        {{"kat", "--help"}, true},
        {{"kat", "-h"}, true},
        {{"kat", "file.kaproject", "--help"}, true},
        {{"kat"}, false},
        {{"kat", "--", "--help"}, false}, // a file of that name
        {{"kat", "--helpme", "-hx", "help"}, false},
        {{"--help"}, false}, // the program's own name
    };
    for (const Case& c : cases) {
        wxString joined;
        for (const wxString& arg : c.args)
            joined << arg << ' ';
        EXPECT_EQ(CommandLine::isHelpRequest(c.args), c.help) << joined;
    }

    const std::string usage = CommandLine::usageText({"kat", "--help"}).utf8_string();
    EXPECT_NE(usage.find("Usage: kat"), std::string::npos) << usage;
    for (const char* listed : {"--help", "--disableFootSwitch", "--disableAI", "input file"})
        EXPECT_NE(usage.find(listed), std::string::npos) << listed << " in\n" << usage;
    // These options are recognised when given, as the tests above show, but the usage text does
    // not name them.
    for (const char* hidden : {"testPedalFifo", "enableTestHotkeys", "updateServer"})
        EXPECT_EQ(usage.find(hidden), std::string::npos) << hidden << " in\n" << usage;
}

TEST(CommandLineTest, FeatureConditionsFromSwitches) {
    struct Case {
        const char* sw; // nullptr: no switch
        // The state each feature must end up in. Person highlighting is the one that is off until
        // its switch is given, and --disableAnalysis affects none of the five.
        bool aiImpulse, aiDialog, online, footSwitch, personHighlight;
    };
    const Case cases[] = {
        {nullptr, true, true, true, true, false},
        {"--disableAI", false, false, true, true, false},
        {"--disableRyn", true, true, false, true, false},
        {"--disableFootSwitch", true, true, true, false, false},
        {"--enablePersonHighlight", true, true, true, true, true},
        {"--disableAnalysis", true, true, true, true, false},
    };
    for (const auto& c : cases) {
        const std::string what = c.sw ? c.sw : "(none)";
        TempStream usage;
        std::vector<wxString> args;
        if (c.sw)
            args.push_back(c.sw);
        const auto s = parse(args, usage);
        // Every other condition holds, so each feature shows its command-line condition.
        FeatureController features;
        // The controller is new for each case, so no condition carries over from the previous
        // switch.
        features.finishStartup();
        features.setReleaseConditions();
        // Set by hand because these two features also depend on the AI preference; without it a
        // false result would not show that the switch caused it.
        features.setFeatureCondition(FeatureId::AI_IMPULSE_CREATE, FeatureCondition::AI_PREFERENCE,
                                     true);
        features.setFeatureCondition(FeatureId::AI_DIALOG_CREATE, FeatureCondition::AI_PREFERENCE,
                                     true);
        CommandLine::evaluateCmdLineForFeatures(s, features);
        EXPECT_EQ(features.isFeatureEnabled(FeatureId::AI_IMPULSE_CREATE), c.aiImpulse) << what;
        EXPECT_EQ(features.isFeatureEnabled(FeatureId::AI_DIALOG_CREATE), c.aiDialog) << what;
        EXPECT_EQ(features.isFeatureEnabled(FeatureId::ONLINE_SERVICE), c.online) << what;
        EXPECT_EQ(features.isFeatureEnabled(FeatureId::FOOT_SWITCH), c.footSwitch) << what;
        EXPECT_EQ(features.isFeatureEnabled(FeatureId::PERSON_HIGHLIGHT), c.personHighlight)
            << what;
    }
}
