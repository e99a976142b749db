// The wiping storage of secret values: every buffer that held a secret is handed back to the
// allocator holding nothing but zero bytes (the allocator of this test program looks).
#include "files/Secret.h"
#include "files/SecretValue.h"

#include "ReleaseWatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

namespace {

// Watches the buffers of one case, and says which were released and whether with data in them.
class Watcher {
public:
    // The table is global and outlives a case. Clearing it at both ends keeps a leftover address
    // from matching an unrelated release.
    Watcher() { releasewatch::reset(); }
    ~Watcher() { releasewatch::reset(); }
    void watch(const void* pointer, std::size_t size) {
        // A failed ASSERT leaves only this helper: the case runs on, and the buffer gets no slot
        // and is not checked at the end.
        ASSERT_NE(pointer, nullptr);
        ASSERT_LT(count_, releasewatch::capacity);
        releasewatch::watch(count_++, pointer, size);
    }
    void watch(const SecretValue& value) { watch(value.data(), value.size()); }
    // Takes two slots, the user first and then the password, so a case with two secrets fills four
    // of the eight.
    void watch(const Secret& secret) {
        watch(secret.getUser().data(), secret.getUser().size());
        watch(secret.getPassword());
    }
    // Call it once the owners are gone. A buffer still held fails both checks, because its clean
    // flag stays false until a release.
    void expectAllReleasedClean() {
        for (std::size_t i = 0; i < count_; ++i) {
            EXPECT_TRUE(releasewatch::released(i)) << "buffer " << i << " not released";
            EXPECT_TRUE(releasewatch::clean(i)) << "buffer " << i << " released with data in it";
        }
    }

private:
    std::size_t count_ = 0;
};

// Longer than a std::string keeps inside itself, so the characters lie in a heap block whose start
// is the address operator delete receives. A short text would sit within the string object and
// never match a slot.
const std::string kPassword = "Pässwört-🔑-with-some-length-0123456789";
const std::string kOther = "another secret, long enough for the heap";
const std::string kEmail = "jürgen.größe-çağrı@example.org";

struct LifeCase {
    const char* name;
    std::function<void(Watcher&)> run;
};

TEST(SecretValueWipe, EveryBufferIsZeroFilledBeforeRelease) {
    const std::vector<LifeCase> cases = {
        {"destroyed",
         [](Watcher& w) {
             auto v = std::make_unique<SecretValue>(kPassword);
             w.watch(*v);
             v.reset();
         }},
        {"moved, then destroyed",
         [](Watcher& w) {
             SecretValue a(kPassword);
             w.watch(a);
             // Only the block a held at first is watched; whichever object owns it after the move,
             // it must be zeroed and released before the lambda returns.
             SecretValue b(std::move(a));
             EXPECT_FALSE(a.isSet());
             EXPECT_EQ(b.view(), kPassword);
             b.clear();
         }},
        {"moved over another value",
         [](Watcher& w) {
             SecretValue a(kPassword);
             SecretValue b(kOther);
             w.watch(a);
             // The old buffer of b matters here: the assignment drops it, and must wipe it first.
             w.watch(b);
             b = std::move(a);
             EXPECT_EQ(b.view(), kPassword);
             b.clear();
         }},
        {"copied, both destroyed",
         [](Watcher& w) {
             auto a = std::make_unique<SecretValue>(kPassword);
             auto b = std::make_unique<SecretValue>(*a);
             // Distinct addresses show a deep copy, so the two slots below watch two separate
             // blocks.
             EXPECT_NE(a->data(), b->data());
             w.watch(*a);
             w.watch(*b);
             a.reset();
             b.reset();
         }},
        {"copied over another value",
         [](Watcher& w) {
             SecretValue a(kPassword);
             SecretValue b(kOther);
             w.watch(a);
             w.watch(b);
             b = a;
             EXPECT_EQ(b.view(), kPassword);
             // The assignment may have given b a new buffer, so b is watched again in a third
             // slot; slot 1 still stands for its old one.
             w.watch(b);
             a.clear();
             b.clear();
         }},
        {"plain string wiped",
         [](Watcher& w) {
             std::string plain = kPassword;
             // The source string's own buffer is under test, not the one in taken. It is released
             // at the latest when plain goes out of scope.
             w.watch(plain.data(), plain.size());
             SecretValue taken = SecretValue::takeFrom(plain);
             EXPECT_TRUE(plain.empty());
             EXPECT_EQ(taken.view(), kPassword);
         }},
        {"secret wiped",
         [](Watcher& w) {
             Secret s(kEmail, SecretValue(kPassword));
             w.watch(s);
             s.wipe();
             EXPECT_TRUE(s.isEmpty());
             EXPECT_TRUE(s.getUser().empty());
         }},
        {"secret moved, then destroyed",
         [](Watcher& w) {
             auto s = std::make_unique<Secret>(kEmail, SecretValue(kPassword));
             w.watch(*s);
             auto t = std::make_unique<Secret>(std::move(*s));
             EXPECT_EQ(t->getUser(), kEmail);
             // The moved-from secret goes first, so both buffers have to come out zeroed whether s
             // or t releases them.
             s.reset();
             t.reset();
         }},
        {"secret copied, both destroyed",
         [](Watcher& w) {
             auto s = std::make_unique<Secret>(kEmail, SecretValue(kPassword));
             auto t = std::make_unique<Secret>(*s);
             w.watch(*s);
             w.watch(*t);
             s.reset();
             t.reset();
         }},
    };
    for (const LifeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Watcher watcher;
        // The locals of the case are destroyed when run returns, so buffers it did not release
        // explicitly are gone before the check.
        c.run(watcher);
        watcher.expectAllReleasedClean();
    }
}

TEST(SecretValue, StatesConversionsAndComparison) {
    SecretValue unset;
    EXPECT_FALSE(unset.isSet());
    // Set but empty is a state of its own: it has no bytes, yet differs from a value that was
    // never set.
    SecretValue emptySet("", 0);
    EXPECT_TRUE(emptySet.isSet());
    EXPECT_TRUE(emptySet.empty());
    EXPECT_NE(unset, emptySet);

    const wxString text = wxString::FromUTF8(kPassword);
    SecretValue fromText = SecretValue::fromWxString(text);
    EXPECT_EQ(fromText.view(), kPassword);
    wxString back = fromText.toWxString();
    EXPECT_EQ(back, text);
    SecretValue::wipe(back);
    EXPECT_TRUE(back.empty());

    EXPECT_EQ(SecretValue(kPassword), fromText);
    EXPECT_NE(SecretValue(kOther), fromText);
    // The explicit length keeps the NUL and the b after it; a size of 3 shows the value does not
    // stop at the NUL.
    std::string withNul("a\0b", 3);
    EXPECT_EQ(SecretValue(withNul).size(), 3u);

    Secret none;
    EXPECT_TRUE(none.isEmpty());
    // Either half is enough to make a secret non-empty: here a user with an unset password, below
    // a password alone.
    EXPECT_FALSE(Secret(kEmail, SecretValue()).isEmpty());
    EXPECT_FALSE(Secret(SecretValue(kPassword)).isEmpty());
}

} // namespace
