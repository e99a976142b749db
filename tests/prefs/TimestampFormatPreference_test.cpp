#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"
#include "utils/Timestamp.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

// The configured timestamp notation comes from the main preference store once start-up made
// it; an invalid stored notation falls back to the default.
TEST(TimestampFormatPreferenceTest, ConfiguredFormatFollowsTheStore) {
    katest::TempDir dir;
    Inits::setMainPrefs(wxString::FromUTF8(dir.path().string()) + "/");
    EXPECT_EQ(Timestamp::getConfiguredFormat(), "#HH:MM:SS#");

    mainPrefs->ChangePref(PREFID_TIMESTAMP_FORMAT, "[H:MM:SS.m]");
    EXPECT_EQ(Timestamp::getConfiguredFormat(), "[H:MM:SS.m]");
    EXPECT_EQ(Timestamp(3723456).getRenderString(), "[1:02:03.4]");

    mainPrefs->ChangePref(PREFID_TIMESTAMP_FORMAT, "HH:MM:SS.f");
    EXPECT_EQ(Timestamp::getConfiguredFormat(), "#HH:MM:SS#");

    PreferenceManager* store = mainPrefs;
    mainPrefs = nullptr; // as before start-up made the store
    EXPECT_EQ(Timestamp::getConfiguredFormat(), "#HH:MM:SS#");
    mainPrefs = store;
}
