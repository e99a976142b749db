/*
 * Tests the helpers for lists of shared and weak pointers and the one that turns HTML into label
 * text. The list tests compare objects by identity, and they make expired weak pointers by letting
 * the only owner go out of scope. An expired entry matches nothing, not even another expired one,
 * and the union, difference and lockList tests each show what follows from that.
 */
#include "utils/CollectionUtils.h"
#include "utils/HtmlUtils.h"
#include "utils/PointerUtils.h"

#include <wx/string.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Item {
    std::string name;
};

using WeakItems = std::vector<std::weak_ptr<Item>>;

} // namespace

TEST(CollectionUtilsTest, ContainsComparesIdentityOfLiveObjects) {
    auto a = std::make_shared<Item>(Item{"a"});
    auto twin = std::make_shared<Item>(Item{"a"}); // equal value, other object
    std::weak_ptr<Item> expired;
    {
        auto gone = std::make_shared<Item>(Item{"gone"});
        // The only owner dies at the closing brace, so the weak pointer outlives its object.
        expired = gone;
    }
    EXPECT_TRUE(CollectionUtils::contains<Item>(a, WeakItems{expired, twin, a}));
    EXPECT_TRUE(
        CollectionUtils::contains(std::weak_ptr<Item>(a), WeakItems{std::weak_ptr<Item>(a)}));
    // The twin holds the same name but is another object, so it does not count as a match.
    EXPECT_FALSE(CollectionUtils::contains<Item>(a, WeakItems{twin, expired}));
    EXPECT_FALSE(CollectionUtils::contains(expired, WeakItems{expired, a}));
    EXPECT_FALSE(
        CollectionUtils::contains(std::weak_ptr<Item>(), WeakItems{std::weak_ptr<Item>()}));
    EXPECT_FALSE(CollectionUtils::contains<Item>(a, WeakItems{}));
}

TEST(CollectionUtilsTest, UnionKeepsOrderAndDropsRepeats) {
    auto a = std::make_shared<Item>(Item{"a"});
    auto b = std::make_shared<Item>(Item{"b"});
    auto c = std::make_shared<Item>(Item{"c"});

    // The repeated a within the first list is dropped as well, not only the b that both lists
    // share.
    const std::vector<std::shared_ptr<Item>> strong = CollectionUtils::unionOfAandB(
        std::vector<std::shared_ptr<Item>>{a, a, b}, std::vector<std::shared_ptr<Item>>{b, c});
    EXPECT_EQ(strong, (std::vector<std::shared_ptr<Item>>{a, b, c}));

    std::weak_ptr<Item> expired;
    {
        auto gone = std::make_shared<Item>();
        expired = gone;
    }
    // Traced through: a is taken, its repeat skipped, the expired entry copied, b taken; from the
    // second list b and a are skipped, while the expired entry and c are added.
    const WeakItems weak =
        CollectionUtils::unionOfAandB(WeakItems{a, a, expired, b}, WeakItems{b, expired, c, a});
    // Expired elements are never contained, so each one is copied.
    ASSERT_EQ(weak.size(), 5u);
    EXPECT_EQ(weak[0].lock(), a);
    EXPECT_EQ(weak[1].lock(), nullptr);
    EXPECT_EQ(weak[2].lock(), b);
    EXPECT_EQ(weak[3].lock(), nullptr);
    EXPECT_EQ(weak[4].lock(), c);
}

TEST(CollectionUtilsTest, AExclusiveBKeepsTheOrderOfAAndEveryExpiredEntry) {
    auto a = std::make_shared<Item>(Item{"a"});
    auto b = std::make_shared<Item>(Item{"b"});
    auto c = std::make_shared<Item>(Item{"c"});
    std::weak_ptr<Item> expired;
    {
        auto gone = std::make_shared<Item>();
        expired = gone;
    }
    struct Case {
        const char* name;
        WeakItems a;
        WeakItems b;
        std::vector<std::shared_ptr<Item>> expected; // null stands for an expired entry
    };
    // An empty {} is a weak pointer that never had an object and behaves like an expired one.
    // Repeats in the first list survive here, unlike in the union.
    const Case cases[] = {
        {"nothing in common", {c, a}, {b}, {c, a}},
        {"common items leave", {a, b, c}, {c, a}, {b}},
        {"repeats of a stay", {b, b, a}, {a}, {b, b}},
        {"expired and empty entries of a always stay", {expired, a, {}}, {expired, a}, {{}, {}}},
        {"expired entries of b match nothing", {a}, {expired}, {a}},
        {"empty a", {}, {a}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const WeakItems result = CollectionUtils::aExclusiveB(test.a, test.b);
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(result.size(), test.expected.size());
        // lock() gives null for an expired entry, which compares equal to the null in the expected
        // list.
        for (std::size_t i = 0; i < result.size(); ++i)
            EXPECT_EQ(result[i].lock(), test.expected[i]) << i;
    }
}

TEST(PointerUtilsTest, LockListLeavesOutExpiredElements) {
    auto first = std::make_shared<Item>(Item{"first"});
    auto third = std::make_shared<Item>(Item{"third"});
    WeakItems list{first};
    {
        auto second = std::make_shared<Item>(Item{"second"});
        // Only the list's weak pointer is left after this block, so the middle element has expired
        // when the list is locked.
        list.push_back(second);
    }
    list.push_back(third);
    list.push_back(std::weak_ptr<Item>());
    EXPECT_EQ(PointerUtils::lockList(list), (std::vector<std::shared_ptr<Item>>{first, third}));
}

TEST(HtmlUtilsTest, StripForLabel) {
    struct Case {
        const char* html;
        const char* text;
    };
    // A line break tag gives one line feed and a paragraph boundary two, with nothing left over at
    // the ends. Uppercase tags are removed without giving a break, entities stay as they are, and
    // a lone "<" is plain text.
    const Case cases[] = {
        {"<p>Status: <b>active</b><br/>since today</p>", "Status: active\nsince today"},
        {"<p>One</p><p>Two</p>", "One\n\nTwo"},
        {"  plain text \t\n", "plain text"},
        {"a < b", "a < b"},
        {"<P>Upper<BR>case</P>", "Uppercase"},
        {"x<br>y<br />z", "x\ny\nz"},
        {"&amp; <i>kept</i>", "&amp; kept"},
        {"<a href=\"https://example.org\">link</a> \u00e9", "link \u00e9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        // Both the std::string and the wxString overload must give the same UTF-8 bytes.
        EXPECT_EQ(HtmlUtils::stripForLabel(std::string(c.html)).utf8_string(), c.text);
        EXPECT_EQ(HtmlUtils::stripForLabel(wxString::FromUTF8(c.html)).utf8_string(), c.text);
    }
}
