/*
 * Checks that the in-memory backend holds at most one record. A table row runs its steps on a
 * fresh backend, then one read is compared with the expected record, or with nothing. Two further
 * tests cover the independence of stored and handed-out records and use through a base class
 * pointer.
 */
#include "clipboard/ClipboardBackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

struct BackendCase {
    const char* name;
    std::function<void(MemoryClipboardBackend&)> steps;
    // nullopt stands for no record at all, which must stay distinct from a record whose fields are
    // all empty.
    std::optional<ClipboardBackendData> expected;
};

// No field is empty, so one that is lost, or left over after a later write, shows up in a
// comparison.
const ClipboardBackendData rich{u"caf\u00e9\u2029two", "ka-clipboard-x-1", "{\\rtf1 x}"};

} // namespace

TEST(MemoryClipboardBackendTest, HoldsWhatWasLastPublished) {
    const std::vector<BackendCase> cases = {
        {"nothing at construction", [](MemoryClipboardBackend&) {}, std::nullopt},
        {"a written record comes back whole",
         [](MemoryClipboardBackend& b) { EXPECT_TRUE(b.write(rich)); }, rich},
        {"a record of empty fields is still a record",
         [](MemoryClipboardBackend& b) { EXPECT_TRUE(b.write({})); }, ClipboardBackendData{}},
        {"the next write replaces the record",
         [](MemoryClipboardBackend& b) {
             b.write(rich);
             EXPECT_TRUE(b.write({u"second", "", ""}));
         },
         ClipboardBackendData{u"second", "", ""}},
        {"another program's copy has no own format and no RTF",
         [](MemoryClipboardBackend& b) {
             b.write(rich);
             b.setExternalText(u"from elsewhere");
         },
         ClipboardBackendData{u"from elsewhere", "", ""}},
        {"clear drops the record",
         [](MemoryClipboardBackend& b) {
             b.write(rich);
             b.clear();
         },
         std::nullopt},
        {"own-format bytes are kept exactly, NUL bytes included",
         [](MemoryClipboardBackend& b) {
             // The explicit length is needed: built from the literal alone, the string would stop
             // at the NUL and hold just "a".
             b.write({u"t", std::string("a\0b", 3), ""});
         },
         ClipboardBackendData{u"t", std::string("a\0b", 3), ""}},
    };
    for (const BackendCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryClipboardBackend backend;
        c.steps(backend);
        EXPECT_EQ(backend.read(), c.expected);
    }
}

TEST(MemoryClipboardBackendTest, CopiesOnWriteAndOnRead) {
    MemoryClipboardBackend backend;
    ClipboardBackendData data = rich;
    backend.write(data);
    // Neither this change to the caller's record nor the later one to the returned record may
    // reach the stored one, so the final read still equals rich.
    data.plainText = u"changed after the write";
    data.internalData.clear();
    std::optional<ClipboardBackendData> first = backend.read();
    ASSERT_TRUE(first);
    first->rtf = "changed after the read";
    EXPECT_EQ(backend.read(), rich);
}

TEST(MemoryClipboardBackendTest, UsableThroughTheContract) {
    std::unique_ptr<ClipboardBackend> backend = std::make_unique<MemoryClipboardBackend>();
    EXPECT_FALSE(backend->read());
    EXPECT_TRUE(backend->write(rich));
    EXPECT_EQ(backend->read(), rich);
}
