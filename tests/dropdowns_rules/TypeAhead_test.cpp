/*
 * Tests the type-ahead search of a drop-down list in two halves. Keys with their times build up a
 * typed text, which starts anew after a pause of more than 500 ms; a static search then finds the
 * first option whose shown title begins with such a text. The last test covers the shown title
 * itself, on which that search relies.
 */
#include "dropdowns/TypeAhead.h"
#include "gui/DropDownOption.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Key {
    wxChar character;
    int time;
};

/// The typed text after the keys.
wxString typed(const std::vector<Key>& keys) {
    // A fresh object for each call, so no text or key time is carried from one case to the next.
    TypeAhead typeAhead;
    for (const Key& key : keys)
        typeAhead.type(key.character, key.time);
    return typeAhead.getTypedText();
}

TEST(TypeAhead, KeysWithinHalfASecondExtendTheTypedText) {
    // The display's clock wraps around after 2^32 ms: a key 300 ms after `late` carries
    // `wrapped300`, one 900 ms after it `wrapped900`.
    constexpr int late = std::numeric_limits<std::int32_t>::max() - 200;
    // Computed in 64 bits, as the sum does not fit an int: 2147483447 + 300 - 4294967296 =
    // -2147483549. A plain signed difference of the two times would overflow; modulo 2^32 it is
    // 300 again.
    constexpr int wrapped300 = static_cast<int>(late + 300LL - (1LL << 32));
    constexpr int wrapped900 = static_cast<int>(late + 900LL - (1LL << 32));
    static_assert(wrapped300 < 0 && wrapped900 < 0);
    struct Case {
        const char* name;
        std::vector<Key> keys;
        const char* expected;
    };
    // The limit itself still extends the text: 1500 - 1000 = 500 keeps "b", 501 drops it. For
    // "ber" the pauses are 400 and 400, although the last key comes 800 ms after the first.
    const std::vector<Case> cases = {
        {"one key", {{'b', 1000}}, "b"},
        {"b then e within 500 ms", {{'b', 1000}, {'e', 1400}}, "be"},
        {"exactly 500 ms keeps the text", {{'b', 1000}, {'e', 1500}}, "be"},
        {"more than 500 ms starts anew", {{'b', 1000}, {'e', 1501}}, "e"},
        {"each pause counts from the key before", {{'b', 1000}, {'e', 1400}, {'r', 1800}}, "ber"},
        {"a long pause in the middle", {{'b', 1000}, {'e', 1400}, {'r', 5000}, {'t', 5100}}, "rt"},
        {"space and other characters are typed", {{'a', 1000}, {' ', 1100}, {'b', 1200}}, "a b"},
        {"the first key at any time", {{'x', 10}}, "x"},
        {"a short pause across the wrap", {{'b', late}, {'e', wrapped300}}, "be"},
        {"a long pause across the wrap", {{'b', late}, {'e', wrapped900}}, "e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(typed(c.keys), c.expected);
    }

    TypeAhead typeAhead;
    typeAhead.type('q', 7000);
    EXPECT_EQ(typeAhead.getLastKeyTime(), 7000);
}

/// Options owned by the test, listed in the given order.
class TypeAheadMatch : public ::testing::Test {
protected:
    // `owned` keeps the option alive and `list` holds the plain pointer that the search takes. The
    // returned pointer stays valid as both vectors grow, since the option itself does not move.
    DropDownOption* add(const wxString& title, const wxString& details = wxString()) {
        owned.push_back(std::make_unique<DropDownOption>(title, details));
        list.push_back(owned.back().get());
        return owned.back().get();
    }
    std::vector<std::unique_ptr<DropDownOption>> owned;
    std::vector<DropDownOption*> list;
};

TEST_F(TypeAheadMatch, TheFirstTitleThatBeginsWithTheTextInAnyCase) {
    DropDownOption* alpha = add("Alpha");
    DropDownOption* bravo = add("Bravo");
    DropDownOption* berta = add("Berta");
    add("bert");
    DropDownOption* zulu = add("Zulu", "beta details");
    DropDownOption* impulse = add("<em>AI</em> Impulse");
    DropDownOption* bold = add("*bold* title");
    struct Case {
        const char* typed;
        DropDownOption* expected;
    };
    // List order decides, not the alphabet or the better match: "b" gives Bravo, which was added
    // before Berta, and lower-case "bert" is never the answer.
    const std::vector<Case> cases = {
        {"b", bravo},      {"be", berta},
        {"BE", berta},     {"bEr", berta},      // Berta comes before bert
        {"ALPHA", alpha},  {"alphas", nullptr}, // longer than every title
        {"beta", nullptr},                      // the details are not searched
        {"z", zulu},       {"ai i", impulse},   // the title as the row shows it
        {"<em>", nullptr}, {"*b", bold},        // other characters are plain
        {"x", nullptr},    {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(TypeAhead::findMatchingOption(list, c.typed), c.expected);
    }
}

TEST_F(TypeAheadMatch, EmptyListsAndMissingOptionsMatchNothing) {
    EXPECT_EQ(TypeAhead::findMatchingOption({}, "a"), nullptr);
    DropDownOption* empty = add("");
    EXPECT_EQ(TypeAhead::findMatchingOption(list, "a"), nullptr) << "an empty title";
    DropDownOption* apple = add("Apple");
    EXPECT_EQ(TypeAhead::findMatchingOption({nullptr, empty, apple}, "a"), apple)
        << "a missing entry is passed over";
}

// Just the em tags are removed. A lone "<", as in "a < b", is part of the title and stays.
TEST(DropDownOptionTitle, TheShownTitleHasNoEmphasisMarks) {
    EXPECT_EQ(DropDownOption("<em>AI</em> Impulse").getShownTitle(), "AI Impulse");
    EXPECT_EQ(DropDownOption("a <em>b</em> <em>c</em>").getShownTitle(), "a b c");
    EXPECT_EQ(DropDownOption("a < b").getShownTitle(), "a < b");
    EXPECT_EQ(DropDownOption("Plain").getShownTitle(), "Plain");
    EXPECT_EQ(DropDownOption("<em>AI</em> Impulse").getTitle(), "<em>AI</em> Impulse")
        << "the title itself keeps the marks";
}

} // namespace
