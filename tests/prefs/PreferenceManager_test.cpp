/*
 * Pins down how PreferenceManager loads, changes, resets and saves preferences, and how it tells
 * observers. Most tests share a fixture that gives each one a fresh temporary directory, a store
 * bound to a file in it, a log capture and an event list. A test either writes raw bytes and calls
 * Load, or changes the store and reads the file's bytes back. Add leaves the disk alone while
 * ChangePref saves a real change at once, so tests that use just Add call Save before looking at
 * the file. Recorders append to one shared list, which makes the order of calls across observers
 * visible.
 */
#include "prefs/PreferenceManager.h"

#include "common/test_env.h"
#include "common/wx_log_capture.h"

#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

wxString u8(const std::string& s) {
    return wxString::FromUTF8(s);
}

struct Event {
    std::string observer;
    std::string key;
    PreferenceObserver::PreferenceEventType type;
    // Lets whole event vectors be compared in one check, so that a missing, additional or
    // reordered notification fails it.
    bool operator==(const Event&) const = default;
};

class Recorder : public PreferenceObserver {
public:
    // The log is held by reference and has to outlive the recorder. Several recorders can share
    // one vector, and the name then tells them apart.
    Recorder(std::string name, std::vector<Event>& log) : name_(std::move(name)), log_(log) {}
    // Optional hook that runs inside the notification, after the event has been recorded, so
    // whatever it triggers appears later in the log.
    std::function<void()> onEvent;
    void onPreferenceEvent(wxString key, PreferenceEventType type) override {
        log_.push_back({name_, key.utf8_string(), type});
        if (onEvent)
            onEvent();
    }

private:
    std::string name_;
    std::vector<Event>& log_;
};

class PreferenceManagerTest : public ::testing::Test {
protected:
    // Members are built in declaration order: file needs dir, and prefs needs file. Moving one
    // above what it uses would read an unconstructed member.
    katest::TempDir dir;
    fs::path file = dir / "prefs.pref";
    PreferenceManager prefs{u8(file.string())};
    katest::WxLogCapture log;
    std::vector<Event> events;
};

TEST_F(PreferenceManagerTest, FirstStartWritesNoFile) {
    prefs.Add("ZOOM", 100, true);
    prefs.Add("LANGUAGE", "NONE", false);
    prefs.Load();
    // A missing file gives a warning, and the defaults added before Load stay in place.
    EXPECT_TRUE(log.contains("File doesn't exist: " + file.string(), wxLOG_Warning));
    EXPECT_EQ(prefs.GetPref("LANGUAGE"), "NONE");
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(PreferenceManagerTest, SavedFileFormatAndOrder) {
    // Added in a different order than they are written; "=" takes part in the order:
    // a digit continuation sorts before the key, a letter or "_" after it.
    for (const char* key : {"A_B", "AB", "A", "A1", "Z", "a"})
        prefs.Add(key, "v", true);
    prefs.Add("NAME", u8("Grüße"), true);
    prefs.Add("EMPTY", "", false);
    // This change is what puts the file on disk, with the entries added before it; no Save call is
    // needed.
    prefs.ChangePref("A", "changed");
    const std::string bytes = katest::readFile(file);
    // Whole lines are compared, so after the shared "A" the next character decides: '1' (0x31),
    // '=' (0x3D), 'B' (0x42), '_' (0x5F). Lower-case 'a' (0x61) comes after 'Z' (0x5A).
    EXPECT_EQ(bytes,
              "A1=v\r\nA=changed\r\nAB=v\r\nA_B=v\r\nEMPTY=\r\nNAME=Grüße\r\nZ=v\r\na=v\r\n");
    struct stat st {};
    ::stat(file.c_str(), &st);
    // The mask keeps the permission bits: the owner may read and write, group and others get
    // nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PreferenceManagerTest, OrderIsByUtf16CodeUnits) {
    // U+1F600 is D83D DE00 in UTF-16 and sorts before U+FF01 there (not in UTF-32).
    prefs.Add(u8("K\uFF01"), "1", false);
    // Added second but expected first, so insertion order cannot satisfy the check.
    prefs.Add(u8("K\U0001F600"), "2", false);
    prefs.Save();
    EXPECT_EQ(katest::readFile(file), "K\U0001F600=2\r\nK\uFF01=1\r\n");
}

TEST_F(PreferenceManagerTest, Latin1FileIsReadAndWrittenBackAsUtf8) {
    // In UTF-8 the byte E4 would have to be followed by continuation bytes, and 'r' is not one.
    // The text is therefore read as ISO 8859-1, where E4 is "ä".
    katest::writeFile(file, "LAST_PATH=/home/b\xe4r\r\nZOOM=120\r\n");
    prefs.Load();
    EXPECT_EQ(prefs.GetPref("LAST_PATH"), u8("/home/bär"));
    // Changing one key rewrites the whole file, which is how the untouched LAST_PATH also ends up
    // in UTF-8.
    prefs.ChangePref("ZOOM", 130);
    EXPECT_EQ(katest::readFile(file), "LAST_PATH=/home/bär\r\nZOOM=130\r\n");
    EXPECT_TRUE(log.contains("Preferences loaded from " + file.string(), wxLOG_Message));
}

TEST_F(PreferenceManagerTest, LoadEdgeCases) {
    prefs.Add("DEFAULTED", "d", true);
    // Covers the splitting rules in one file: the first "=" separates key from value, CRLF, a bare
    // LF and a bare CR each end a line, and the later of two equal keys wins.
    katest::writeFile(file, "K=a=b\r\n"
                            "NOEQ\r\n"
                            " SP = v \r\n"
                            "\r\n"
                            "=skipped\r\n"
                            "DUP=1\nDUP=2\r"
                            "EXTRA=x\r\n");
    prefs.Load();
    struct Case {
        const char* key;
        bool exists;
        const char* value;
    } cases[] = {
        {"K", true, "a=b"}, {"NOEQ", true, ""}, {" SP ", true, " v "}, {"SP", false, ""},
        {"", false, ""},    {"DUP", true, "2"}, {"EXTRA", true, "x"},  {"DEFAULTED", true, "d"},
    };
    for (const Case& c : cases) {
        // GetPref returns "" both for an empty entry and for an absent key, so existence is
        // checked separately: NOEQ exists, SP without its blanks does not.
        EXPECT_EQ(prefs.keyExists(c.key), c.exists) << c.key;
        EXPECT_EQ(prefs.GetPref(c.key), c.value) << c.key;
    }
    EXPECT_FALSE(prefs.keyExists("=skipped"));
    prefs.Save();
    const std::string saved = katest::readFile(file);
    // The leading line break ties the match to the start of a line, so a longer key ending in NOEQ
    // would not pass.
    EXPECT_NE(saved.find("\r\nNOEQ=\r\n"), std::string::npos);
    EXPECT_NE(saved.find("EXTRA=x\r\n"), std::string::npos); // key without default survives
    prefs.ChangePref("DEFAULTED", "changed");
    // EXTRA came from the file and has no default to return to, so the reset passes it by.
    prefs.ResetAll();
    EXPECT_EQ(prefs.GetPref("DEFAULTED"), "d");
    EXPECT_EQ(prefs.GetPref("EXTRA"), "x");
}

TEST_F(PreferenceManagerTest, TypedGetters) {
    struct Case {
        const char* value; // nullptr: key absent
        // True exactly when the parsed number is 1: "01", " 1" and "1abc" all parse to 1, whereas
        // "2" is a number but not true, and the word "true" parses to 0.
        bool asBool;
        // Also the expected result of GetPrefLong, so out-of-range text is clamped to the 32-bit
        // limits even where long is wider: "99999999999" gives 2147483647. The lower limit is
        // written as a subtraction because 2147483648 does not fit an int before the minus is
        // applied.
        int asInt;
    } cases[] = {
        {"1", true, 1},
        {"01", true, 1},
        {" 1", true, 1},
        {"1abc", true, 1},
        {"true", false, 0},
        {"2", false, 2},
        {"", false, 0},
        {nullptr, false, 0},
        {"12ab", false, 12},
        {"ab", false, 0},
        {"-1", false, -1},
        {"+7", false, 7},
        {"99999999999", false, 2147483647},
        {"-99999999999", false, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        // Clears the previous row's value; without this the nullptr row would read whatever the
        // row before it had stored.
        prefs.Remove("V");
        if (c.value)
            prefs.SetPreferences([&] {
                preferenceMap m;
                m["V"] = c.value;
                return m;
            }());
        const char* shown = c.value ? c.value : "(absent)";
        EXPECT_EQ(prefs.GetPrefBool("V"), c.asBool) << shown;
        EXPECT_EQ(prefs.GetPrefInt("V"), c.asInt) << shown;
        EXPECT_EQ(prefs.GetPrefLong("V"), c.asInt) << shown;
    }
    EXPECT_EQ(prefs.GetPref("NEVER"), "");
    EXPECT_FALSE(prefs.keyExists("NEVER"));
    EXPECT_FALSE(prefs.exists("NEVER"));
}

TEST_F(PreferenceManagerTest, ChangeNotifiesAndSavesOnlyRealChanges) {
    Recorder r("r", events);
    prefs.registerObserver(&r, "K");
    prefs.Add("K", "v", true);
    // Drops anything recorded while the default was being added, so that the checks below see the
    // effect of ChangePref alone.
    events.clear();
    prefs.ChangePref("K", "v");
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(fs::exists(file));

    prefs.ChangePref("K", true);
    EXPECT_EQ(prefs.GetPref("K"), "1");
    prefs.ChangePref("K", -1);
    EXPECT_EQ(prefs.GetPref("K"), "-1");
    prefs.ChangePref("K", 123456789L);
    EXPECT_EQ(prefs.GetPref("K"), "123456789");
    prefs.ChangePref("K", "text");
    EXPECT_EQ(prefs.GetPref("K"), "text");
    // The cast picks the wide-string overload, and a null pointer is stored as an empty value.
    prefs.ChangePref("K", static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(prefs.GetPref("K"), "");
    // The value went "v", "1", "-1", "123456789", "text", "": five steps, each different from the
    // one before, so five notifications.
    EXPECT_EQ(events.size(), 5u);
    EXPECT_TRUE(fs::exists(file));

    // An absent key changed to "" becomes an empty entry without notification.
    events.clear();
    prefs.ChangePref("NEW", "");
    EXPECT_TRUE(prefs.keyExists("NEW"));
    EXPECT_TRUE(events.empty());
}

TEST_F(PreferenceManagerTest, ResetRestoresResetListAndLeavesTheRest) {
    prefs.Add("ZOOM", 100, true);
    // The third argument of Add decides whether ResetAll touches the key. With false, WIDTH keeps
    // its 800 below.
    prefs.Add("WIDTH", -1, false);
    prefs.Add("PLAYER", 4, true);
    prefs.ChangePref("ZOOM", 150);
    prefs.ChangePref("WIDTH", 800);
    Recorder r("r", events);
    prefs.registerObserver(&r, "ZOOM");
    prefs.registerObserver(&r, "PLAYER");
    prefs.ResetAll();
    EXPECT_EQ(prefs.GetPref("ZOOM"), "100");
    EXPECT_EQ(prefs.GetPref("WIDTH"), "800");
    // PLAYER is on the reset list too, but still holds its default 4, so its observer hears
    // nothing.
    EXPECT_EQ(events, (std::vector<Event>{{"r", "ZOOM", PreferenceObserver::PREFERENCE_CHANGED}}));
    // ResetAll saves by itself; there is no Save call between it and this read.
    EXPECT_NE(katest::readFile(file).find("ZOOM=100\r\n"), std::string::npos);

    events.clear();
    prefs.ResetPref("PLAYER"); // equals its default: nothing
    EXPECT_TRUE(events.empty());
    prefs.ChangePref("NODEFAULT", "x");
    // With no default known for the key, the reset leaves it reading as empty.
    prefs.ResetPref("NODEFAULT");
    EXPECT_EQ(prefs.GetPref("NODEFAULT"), "");
    prefs.ResetPref(""); // nothing
    EXPECT_FALSE(prefs.keyExists(""));
}

TEST_F(PreferenceManagerTest, HintResetRemovesItsKeys) {
    prefs.Add("KEEP", 1, true);
    // Listing a key does not create it: RESOLUTION_HINT is never given a value and is still absent
    // when the list is processed.
    for (const char* key : {"COPY_HINT", "COPY_HINT_ACTION", "RESOLUTION_HINT"})
        prefs.AddToRemoveList(key);
    prefs.ChangePref("COPY_HINT", true);
    prefs.ChangePref("COPY_HINT_ACTION", 5);
    // Not on the remove list. It has to survive, which shows that keys are matched by the list and
    // not by a "HINT" ending.
    prefs.ChangePref("HIDE_REFI_HINT", true);
    Recorder r("r", events);
    // Three keys are removed but one is observed, so a single event is expected below.
    prefs.registerObserver(&r, "RESOLUTION_HINT");
    prefs.RemoveAllFromRemoveList();
    // The ChangePref calls above already wrote the hints to disk. Saving here makes the last check
    // look at the state after the removal.
    prefs.Save();
    EXPECT_FALSE(prefs.keyExists("COPY_HINT"));
    EXPECT_FALSE(prefs.keyExists("COPY_HINT_ACTION"));
    EXPECT_TRUE(prefs.keyExists("HIDE_REFI_HINT"));
    EXPECT_TRUE(prefs.keyExists("KEEP"));
    // Removing an absent key still notifies.
    EXPECT_EQ(events, (std::vector<Event>{
                          {"r", "RESOLUTION_HINT", PreferenceObserver::PREFERENCE_REMOVED}}));
    // The search text is also the start of COPY_HINT_ACTION, so this one check covers both keys.
    EXPECT_EQ(katest::readFile(file).find("COPY_HINT"), std::string::npos);
}

TEST_F(PreferenceManagerTest, ObserverOrderAndRegistrations) {
    Recorder a("a", events), b("b", events), c("c", events);
    prefs.registerObserver(&a, "K");
    prefs.registerObserver(&b, "K");
    prefs.registerObserver(&c, "K", true); // first: before earlier ones
    prefs.registerObserver(&a, "K");       // twice: called twice
    prefs.registerObserver(&b, "OTHER");
    prefs.Disable("K");
    // The list for "K" grows as a, then a b, then c a b, then c a b a. The registration of b for
    // OTHER plays no part here.
    EXPECT_EQ(events, (std::vector<Event>{{"c", "K", PreferenceObserver::PREFERENCE_DISABLED},
                                          {"a", "K", PreferenceObserver::PREFERENCE_DISABLED},
                                          {"b", "K", PreferenceObserver::PREFERENCE_DISABLED},
                                          {"a", "K", PreferenceObserver::PREFERENCE_DISABLED}}));
    events.clear();
    prefs.deregisterObserver(&a, "K"); // removes one of the two
    prefs.Enable("K");
    // One of a's two entries is gone, so c, b and the remaining a are called.
    EXPECT_EQ(events.size(), 3u);
    EXPECT_FALSE(prefs.keyExists("K")); // Enable/Disable change no value and write no file
    EXPECT_FALSE(fs::exists(file));

    events.clear();
    // Without a key the observer is dropped from both "K" and "OTHER", so Enable("OTHER") below
    // adds no event.
    prefs.deregisterObserver(&b); // every key
    prefs.Enable("K");
    prefs.Enable("OTHER");
    EXPECT_EQ(events, (std::vector<Event>{{"c", "K", PreferenceObserver::PREFERENCE_ENABLED},
                                          {"a", "K", PreferenceObserver::PREFERENCE_ENABLED}}));
}

TEST_F(PreferenceManagerTest, ObserversMayUseTheStoreFromTheirCallback) {
    Recorder first("first", events), second("second", events), third("third", events);
    prefs.registerObserver(&first, "SPACE_SAVING_MODE");
    prefs.registerObserver(&second, "SPACE_SAVING_MODE");
    prefs.registerObserver(&third, "SPACE_SAVING_MODE");
    // Runs while the store is still going through the observers of SPACE_SAVING_MODE. The
    // notifying loop has to cope with that list shrinking under it, and must hold no lock that the
    // nested calls need.
    first.onEvent = [&] {
        // Re-entrant use of the same store: change, enable, (de)register.
        prefs.Enable("ZOOM");
        // No recorder listens to ZOOM, so this nested change shows in the final value and not in
        // the event list.
        prefs.ChangePref("ZOOM", 110);
        prefs.deregisterObserver(&second, "SPACE_SAVING_MODE");
        prefs.registerObserver(&second, "OTHER");
        first.onEvent = nullptr;
    };
    prefs.ChangePref("SPACE_SAVING_MODE", true);
    // "second" was deregistered by "first" during this notification: not called.
    EXPECT_EQ(events, (std::vector<Event>{
                          {"first", "SPACE_SAVING_MODE", PreferenceObserver::PREFERENCE_CHANGED},
                          {"third", "SPACE_SAVING_MODE", PreferenceObserver::PREFERENCE_CHANGED}}));
    EXPECT_EQ(prefs.GetPref("ZOOM"), "110");
}

TEST_F(PreferenceManagerTest, LineBreaksAreRefusedForSavedValues) {
    prefs.Add("LAST_PATH", "/home/u", false);
    // The file holds one entry per line. Written as it stands, this value would come back from
    // Load as two entries, LAST_PATH=/tmp/x and a separate PROXY.
    const wxString crafted = u8("/tmp/x\nPROXY=attacker:8080");
    prefs.ChangePref("LAST_PATH", crafted);
    prefs.ChangePref("LAST_PROJECT_01", u8("/tmp/a\rb.kat"));
    // The explicit length of 3 keeps the NUL inside the string; a plain literal would end after
    // "a".
    prefs.ChangePref("NUL", wxString("a\0b", 3));
    prefs.Add("ADDED", u8("x\ny"), true);
    // A refused change leaves the earlier value in place, and a refused new key is not created,
    // not even with an empty value.
    EXPECT_EQ(prefs.GetPref("LAST_PATH"), "/home/u");
    EXPECT_FALSE(prefs.keyExists("LAST_PROJECT_01"));
    EXPECT_FALSE(prefs.keyExists("NUL"));
    EXPECT_FALSE(prefs.keyExists("ADDED"));
    // One warning for each refusal: three from ChangePref and one from Add. The NUL character is
    // reported with the same wording as a line break.
    EXPECT_EQ(log.count("holds a line break", wxLOG_Warning), 4);
    prefs.Save();
    EXPECT_EQ(katest::readFile(file), "LAST_PATH=/home/u\r\n");

    // The UI text table is never saved and keeps its line breaks.
    preferenceMap texts;
    texts["MSG"] = u8("line one\nline two");
    PreferenceManager lang("lang");
    // SetPreferences takes the texts with their line breaks, unlike ChangePref and Add above.
    lang.SetPreferences(texts);
    EXPECT_EQ(lang.GetPref("MSG"), u8("line one\nline two"));
}

TEST_F(PreferenceManagerTest, ProxyPasswordNeverReachesTheFile) {
    // The key is marked before its value is set, because ChangePref writes the file straight away
    // and that first write must already leave the password out.
    prefs.AddCredentialKey("PROXY");
    prefs.ChangePref("PROXY", "bob:s3cret@proxy.example:8080");
    // Memory keeps the full value for use during the session; the password is dropped on the way
    // to disk.
    EXPECT_EQ(prefs.GetPref("PROXY"), "bob:s3cret@proxy.example:8080");
    EXPECT_EQ(katest::readFile(file), "PROXY=bob@proxy.example:8080\r\n");

    // The last "@" ends the credentials, and the first ":" after any scheme starts the password.
    // "bob:p@ss:w@proxy:8080" splits into bob, p@ss:w and proxy:8080. Without an "@" the colon
    // belongs to the port, and the text stays unchanged.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"proxy:8080", "proxy:8080"},
        {"bob@proxy:8080", "bob@proxy:8080"},
        {"bob:pw@proxy:8080", "bob@proxy:8080"},
        {"bob:p@ss:w@proxy:8080", "bob@proxy:8080"},
        {"http://bob:pw@proxy:3128", "http://bob@proxy:3128"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreferenceManager::withoutPassword(c.in), c.out) << c.in;
}

TEST_F(PreferenceManagerTest, BadFilesKeepTheOtherPreferences) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        // Holds raw bytes with embedded NULs, so those rows use the s suffix or an explicit
        // length; a plain literal would be cut at its first NUL.
        std::string bytes;
        const char* key; // a key expected from the file, or nullptr
        const char* value;
        // Compared together with the file path that follows it. In the UTF-16 row without a
        // byte-order mark, the CR and LF bytes split the data into "G\0O…s\0", "\0" and "\0",
        // which gives the count of 3. The broken UTF-16 row lacks the second byte of its last
        // character and is rejected as a whole.
        const char* warning; // the warning that names the file, or nullptr for none
    } cases[] = {
        {"NUL bytes", "ZOOM=1\0\0=3\r\nGOOD=yes\r\nNU\0L=x\r\n"s, "GOOD", "yes",
         "Skipped 2 lines holding NUL characters in "},
        {"no equals", "just some words\r\nGOOD=yes\r\n", "GOOD", "yes", nullptr},
        {"1 MB line", "BIG=" + std::string(1 << 20, 'x') + "\r\nGOOD=yes\r\n", "GOOD", "yes",
         nullptr},
        {"UTF-16 with BOM", "\xff\xfeG\0O\0O\0D\0=\0y\0e\0s\0\r\0\n\0"s, "GOOD", "yes", nullptr},
        {"UTF-16 without BOM", "G\0O\0O\0D\0=\0y\0e\0s\0\r\0\n\0"s, nullptr, nullptr,
         "Skipped 3 lines holding NUL characters in "},
        {"binary garbage", std::string("\x00\xff\xfe\x01\x80\x81", 6), nullptr, nullptr,
         "Skipped 1 lines holding NUL characters in "},
        {"broken UTF-16", "\xff\xfeG\0O\0O\0D\0=\0y\0e\0s\0\r\0\n"s, nullptr, nullptr,
         "Not readable as text, nothing loaded: "},
        {"a byte-order mark alone", "\xef\xbb\xbf", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // A new store for each case, with its defaults set before Load, so nothing read from one
        // damaged file carries over to the next.
        PreferenceManager p(u8(file.string()));
        p.Add("ZOOM", 100, true);
        p.Add("LANGUAGE", "de", false);
        katest::writeFile(file, c.bytes);
        // Hides the fixture's capture of the same name, so the warning count starts at zero for
        // each case.
        katest::WxLogCapture log;
        p.Load();
        // However many lines were skipped, the file is named in one warning at most.
        EXPECT_EQ(log.count(file.string(), wxLOG_Warning), c.warning ? 1 : 0) << c.name;
        if (c.warning) {
            EXPECT_TRUE(log.contains(c.warning + file.string(), wxLOG_Warning)) << c.name;
        }
        EXPECT_EQ(p.GetPref("LANGUAGE"), "de") << c.name;
        const wxString zoom = p.GetPref("ZOOM");
        // The damaged ZOOM line may be skipped, leaving the default 100, or be read up to its NUL
        // as 1; both are accepted.
        EXPECT_TRUE(zoom == "100" || zoom == "1") << c.name;
        if (c.key) {
            EXPECT_EQ(p.GetPref(c.key), c.value) << c.name;
        }
        p.Save();
        const std::string saved = katest::readFile(file);
        // Whatever was loaded, the next save must produce a text file without NULs that still
        // holds the untouched preferences.
        EXPECT_EQ(saved.find('\0'), std::string::npos) << c.name;
        EXPECT_NE(saved.find("LANGUAGE=de\r\n"), std::string::npos) << c.name;
    }
}

TEST_F(PreferenceManagerTest, WorkersReadWhileGuiThreadWrites) {
    prefs.Add("PROXY", "", false);
    // Atomic because the main thread sets it while three readers poll it; a plain bool would be a
    // data race.
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                wxString v = prefs.GetPref("PROXY");
                // A reader may see the initial empty value or one of the "host…" values, depending
                // on timing. Anything else would mean it saw a half-written string.
                EXPECT_TRUE(v.empty() || v.StartsWith("host"));
                (void)prefs.GetPrefInt("N");
            }
        });
    for (int i = 0; i < 200; ++i) {
        // Each round brings a key not used before, so the table grows while the readers are
        // looking things up in it, including the absent "N".
        prefs.SetPreferences([&] {
            preferenceMap m;
            m[wxString::Format("KEY_%d", i)] = "x"; // forces rehashing
            m["PROXY"] = wxString::Format("host%d:8080", i);
            return m;
        }());
    }
    // Has to come before the joins: the readers loop until they see it, and join would otherwise
    // wait forever.
    stop = true;
    for (auto& t : readers)
        t.join();
    // The last round has i = 199.
    EXPECT_EQ(prefs.GetPref("PROXY"), "host199:8080");
}

TEST(PreferenceKeys, CreateKeyAppendsTheNumber) {
    EXPECT_EQ(PreferenceManager::createKey("LAST_PROJECT_0", 1), "LAST_PROJECT_01");
    // The number is appended as plain decimal text with no separator or padding, so a negative one
    // brings its own minus sign.
    EXPECT_EQ(PreferenceManager::createKey("K", -3), "K-3");
}

} // namespace

namespace {

// The store's documented edge cases, one row each, every row on a fresh store and file.
TEST(PreferenceManagerEdgeCases, Table) {
    // What a row gets to work with. Apart from the path these are references to locals of the loop
    // at the end, valid while that row runs.
    struct Ctx {
        fs::path file;
        PreferenceManager& prefs;
        std::vector<Event>& events;
        Recorder& recorder;
        void load(const std::string& bytes) {
            katest::writeFile(file, bytes);
            prefs.Load();
        }
    };
    struct Row {
        const char* name;
        std::function<void(Ctx&)> check;
    } rows[] = {
        {"a further = stays in the value",
         [](Ctx& c) {
             // Cut at the first "=": key "K", value "a=b".
             c.load("K=a=b\r\n");
             EXPECT_EQ(c.prefs.GetPref("K"), "a=b");
         }},
        {"a line without = is a key with an empty value, saved with =",
         [](Ctx& c) {
             c.load("LONELY\r\n");
             EXPECT_TRUE(c.prefs.keyExists("LONELY"));
             c.prefs.Save();
             EXPECT_EQ(katest::readFile(c.file), "LONELY=\r\n");
         }},
        {"blanks belong to key and value",
         [](Ctx& c) {
             c.load(" K = v \r\n");
             EXPECT_EQ(c.prefs.GetPref(" K "), " v ");
         }},
        {"empty lines and lines starting with = are skipped",
         [](Ctx& c) {
             c.load("\r\n=x\r\nA=1\r\n");
             c.prefs.Save();
             EXPECT_EQ(katest::readFile(c.file), "A=1\r\n");
         }},
        {"a file key without default survives and ResetAll leaves it",
         [](Ctx& c) {
             // Adding before loading makes "d" the default. The file then replaces the current
             // value but not that default, so ResetAll can bring it back.
             c.prefs.Add("D", "d", true);
             c.load("EXTRA=x\r\nD=changed\r\n");
             c.prefs.ResetAll();
             EXPECT_EQ(c.prefs.GetPref("EXTRA"), "x");
             EXPECT_EQ(c.prefs.GetPref("D"), "d");
             EXPECT_NE(katest::readFile(c.file).find("EXTRA=x\r\n"), std::string::npos);
         }},
        {"GetPrefBool true for 1, 01, blank 1, 1 letters; false for true, 2, empty, absent",
         [](Ctx& c) {
             // The blank in "C= 1" is stored as part of the value; it is the number parsing that
             // passes over it.
             c.load("A=1\r\nB=01\r\nC= 1\r\nD=1x\r\nE=true\r\nF=2\r\nG=\r\n");
             for (const char* k : {"A", "B", "C", "D"})
                 EXPECT_TRUE(c.prefs.GetPrefBool(k)) << k;
             for (const char* k : {"E", "F", "G", "ABSENT"})
                 EXPECT_FALSE(c.prefs.GetPrefBool(k)) << k;
         }},
        {"GetPrefInt 12 for 12 letters, 0 for letters, -1 for -1",
         [](Ctx& c) {
             c.load("A=12ab\r\nB=ab\r\nC=-1\r\n");
             EXPECT_EQ(c.prefs.GetPrefInt("A"), 12);
             EXPECT_EQ(c.prefs.GetPrefInt("B"), 0);
             EXPECT_EQ(c.prefs.GetPrefInt("C"), -1);
         }},
        {"GetPref of a key never added inserts nothing",
         [](Ctx& c) {
             EXPECT_EQ(c.prefs.GetPref("NEVER"), "");
             EXPECT_FALSE(c.prefs.keyExists("NEVER"));
         }},
        {"ChangePref with the stored value: no notification, no file",
         [](Ctx& c) {
             c.prefs.Add("K", "v", true);
             c.events.clear();
             c.prefs.ChangePref("K", "v");
             EXPECT_TRUE(c.events.empty());
             EXPECT_FALSE(fs::exists(c.file));
         }},
        {"ChangePref bool true stores 1, int -1 stores -1",
         [](Ctx& c) {
             c.prefs.ChangePref("B", true);
             c.prefs.ChangePref("I", -1);
             EXPECT_EQ(c.prefs.GetPref("B"), "1");
             EXPECT_EQ(c.prefs.GetPref("I"), "-1");
         }},
        {"ResetPref of a key at its default does nothing",
         [](Ctx& c) {
             c.prefs.Add("K", "d", true);
             c.events.clear();
             c.prefs.ResetPref("K");
             EXPECT_TRUE(c.events.empty());
             EXPECT_FALSE(fs::exists(c.file));
         }},
        {"Remove of an absent key still notifies",
         [](Ctx& c) {
             c.prefs.Remove("K");
             // The loop below registers the recorder for "K" in advance, which is why this row can
             // expect an event without registering anything.
             EXPECT_EQ(c.events,
                       (std::vector<Event>{{"r", "K", PreferenceObserver::PREFERENCE_REMOVED}}));
         }},
        {"an observer registered first is called before earlier ones",
         [](Ctx& c) {
             // Shares the event list with the row's recorder, so the two names show who was called
             // first.
             Recorder early("first", c.events);
             c.prefs.registerObserver(&early, "K", true);
             c.prefs.Disable("K");
             // ASSERT and not EXPECT, because the next line indexes the vector and must not run on
             // an empty one.
             ASSERT_EQ(c.events.size(), 2u);
             EXPECT_EQ(c.events[0].observer, "first");
             // This recorder dies with the row's function while the store lives on, so the store
             // must not keep a pointer to it.
             c.prefs.deregisterObserver(&early);
         }},
        {"registered twice: called twice; one keyed deregister leaves one",
         [](Ctx& c) {
             // The second registration, on top of the one made by the loop.
             c.prefs.registerObserver(&c.recorder, "K");
             c.prefs.Enable("K");
             EXPECT_EQ(c.events.size(), 2u);
             c.events.clear();
             c.prefs.deregisterObserver(&c.recorder, "K");
             c.prefs.Enable("K");
             EXPECT_EQ(c.events.size(), 1u);
         }},
        {"Disable and Enable change no value and write no file",
         [](Ctx& c) {
             c.prefs.Add("K", "v", true);
             c.prefs.Disable("K");
             c.prefs.Enable("K");
             EXPECT_EQ(c.prefs.GetPref("K"), "v");
             EXPECT_FALSE(fs::exists(c.file));
         }},
        {"ISO 8859-1 without BOM is read and saved back as UTF-8",
         [](Ctx& c) {
             c.load("K=\xfc\r\n");
             c.prefs.Save();
             // The single byte FC is "ü" in ISO 8859-1; UTF-8 writes it as the two bytes C3 BC.
             EXPECT_EQ(katest::readFile(c.file), "K=\xc3\xbc\r\n");
         }},
        {"lines are saved in ordinal order of the whole line",
         [](Ctx& c) {
             for (const char* k : {"b", "B", "A_", "A", "A1", "a"})
                 c.prefs.Add(k, "", false);
             c.prefs.Save();
             // "A1=" precedes "A=" because '1' sorts below '=', and "A_=" follows because '_'
             // sorts above it. Capitals come before lower-case letters.
             EXPECT_EQ(katest::readFile(c.file), "A1=\r\nA=\r\nA_=\r\nB=\r\na=\r\nb=\r\n");
         }},
    };
    for (const Row& row : rows) {
        // Adds the row's name to failures reported inside its check, which would otherwise show
        // just a line.
        SCOPED_TRACE(row.name);
        katest::TempDir dir;
        PreferenceManager prefs(wxString::FromUTF8((dir / "prefs.pref").string()));
        std::vector<Event> events;
        Recorder recorder("r", events);
        prefs.registerObserver(&recorder, "K");
        Ctx ctx{dir / "prefs.pref", prefs, events, recorder};
        row.check(ctx);
    }
}

} // namespace
