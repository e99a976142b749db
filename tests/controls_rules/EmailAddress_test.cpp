/*
 * Checks which texts pass as an e-mail address, using a table of short cases, very long inputs and
 * a run under a Turkish locale. The check is about form alone and does not trim or repair its
 * input.
 */
#include "controls/EmailAddress.h"

#include "common/other_locale.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

TEST(EmailAddress, AcceptedAndRejected) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"user@example.com", true},
        {"USER@Example.COM", true},
        {"first.last@sub.example.org", true},
        {"a..b@x..y.de", true},
        {".a.@.b.info", true},
        {"a-b_c@d-e.museum", true},
        {"x@y.co", true},
        {"user@examplecom", false},
        {"a@b@c.com", false},
        {"a@b.c", false},
        {"a@b.c0m", false},
        {"a@b.12", false},
        {" a@b.com", false},
        {"a@b.com ", false},
        {"", false},
        {"@b.com", false},
        {"a@", false},
        {"a b@c.com", false},
        {"a@b.com\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmailAddress::looksValid(wxString::FromUTF8(c.text)), c.valid) << c.text;
}

TEST(EmailAddress, LongCandidatesAreRejected) {
    // Builds 10002 characters. The ending alone decides: "1" is rejected and "de" accepted, so
    // length is no ground for rejection here.
    wxString dotted = "a@";
    for (int i = 0; i < 5000; ++i)
        dotted += "b.";
    EXPECT_FALSE(EmailAddress::looksValid(dotted + "1"));
    EXPECT_FALSE(EmailAddress::looksValid(wxString(wxUniChar('a'), 10000)));
    EXPECT_FALSE(EmailAddress::looksValid(wxString(wxUniChar('.'), 5000) + "@" +
                                          wxString(wxUniChar('-'), 4990) + ".c"));
    EXPECT_TRUE(EmailAddress::looksValid(dotted + "de"));
}

// An address's letters are an identifier's: under a Turkish locale "IT" is still "it".
TEST(EmailAddress, UpperCaseAddressesUnderATurkishLocale) {
    katest::TempDir dir;
    ASSERT_TRUE(katest::makeTurkishLocale(dir / "locales"));
    const auto received = katest::outputInLocale(dir / "locales", "tr_TR.UTF-8", [] {
        // Reports a failed switch in the result, so the test cannot pass in the wrong locale.
        std::string out = std::setlocale(LC_ALL, "") ? "" : "locale not switched ";
        for (const char* address : {"INGRID.IRMAK@EXAMPLE.IT", "ilke@example.info", "a@b.c"})
            out += EmailAddress::looksValid(wxString::FromUTF8(address)) ? "1" : "0";
        return out;
    });
    EXPECT_EQ(received, "110");
}

} // namespace
