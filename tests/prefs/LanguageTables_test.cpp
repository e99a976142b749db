/*
 * Checks how LanguageTables::buildOverlay lays a chosen language over English, and how table
 * factories are registered, replaced and removed. The registry is reached without an instance and
 * keeps its entries between tests, so the fixture fills it with small "en" and "fr" tables before
 * each test and unregisters them afterwards.
 */
#include "prefs/LanguageTables.h"

#include "common/wx_log_capture.h"

#include <gtest/gtest.h>

namespace {

// Both strings are decoded as UTF-8, so "Français" does not depend on the locale. A repeated key
// keeps its last value, because operator[] overwrites.
preferenceMap table(std::initializer_list<std::pair<const char*, const char*>> entries) {
    preferenceMap m;
    for (const auto& [k, v] : entries)
        m[wxString::FromUTF8(k)] = wxString::FromUTF8(v);
    return m;
}

class LanguageTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageTables::registerTable("en", [] {
            return table({{"OK", "OK"}, {"CANCEL", "Cancel"}, {"ONLY_EN", "English only"}});
        });
        LanguageTables::registerTable("fr", [] {
            return table({{"OK", "D'accord"}, {"CANCEL", "Annuler"}, {"ONLY_FR", "Français"}});
        });
    }
    void TearDown() override {
        for (const char* id : {"en", "de", "fr", "tr", "pt", "es"})
            LanguageTables::unregisterTable(id);
    }
};

TEST_F(LanguageTablesTest, ChosenLanguageOverEnglish) {
    preferenceMap m = LanguageTables::buildOverlay("fr");
    EXPECT_EQ(m["OK"], "D'accord");
    EXPECT_EQ(m["CANCEL"], "Annuler");
    EXPECT_EQ(m["ONLY_EN"], "English only"); // missing in French: English shows
    EXPECT_EQ(m["ONLY_FR"], wxString::FromUTF8("Français"));
    // Three English keys plus three French ones, less the shared OK and CANCEL, make 4.
    EXPECT_EQ(m.size(), 4u); // union of both tables
    EXPECT_TRUE(m.find("NOWHERE") == m.end());
}

TEST_F(LanguageTablesTest, OtherIdsGiveEnglishAlone) {
    // Ids are case-sensitive: "FR" and "Fr" miss the "fr" table and yield the three English
    // entries.
    for (const char* id : {"en", "NONE", "FR", "Fr", "", "xx"}) {
        preferenceMap m = LanguageTables::buildOverlay(id);
        EXPECT_EQ(m["OK"], "OK") << id;
        EXPECT_EQ(m.size(), 3u) << id;
    }
}

TEST_F(LanguageTablesTest, UnregisteredLanguageIsEnglishAndLoggedOnce) {
    katest::WxLogCapture log;
    for (int i = 0; i < 3; ++i) {
        preferenceMap m = LanguageTables::buildOverlay("tr");
        EXPECT_EQ(m["CANCEL"], "Cancel");
    }
    // Three builds, one message: the missing table is reported on the first request and not
    // repeated.
    EXPECT_EQ(log.count("\"tr\""), 1);
}

TEST_F(LanguageTablesTest, RegistrationCanBeReplacedAndRemoved) {
    EXPECT_TRUE(LanguageTables::isRegistered("fr"));
    LanguageTables::registerTable("fr", [] { return table({{"OK", "Oui"}}); });
    EXPECT_EQ(LanguageTables::buildOverlay("fr")["OK"], "Oui");
    LanguageTables::unregisterTable("fr");
    EXPECT_FALSE(LanguageTables::isRegistered("fr"));
    EXPECT_FALSE(LanguageTables::makeTable("fr").has_value());
}

} // namespace
