/*
 * Checks how text positions move when ranges of a text are replaced by text of another length. An
 * edit names a range of the source text and the length of its replacement; the map sends a
 * position to the start or the end side of that replacement, and its inverse leads back. Fixed
 * examples pin absent, single and touching edits. A randomised test then applies edits to a real
 * string and compares characters, so the map is measured against the text itself.
 */
#include "utils/TextReplacementMap.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Edit = TextReplacementMap::Edit;

Edit edit(int start, int length, int replacement) {
    return Edit{Range(start, length), replacement};
}

TextReplacementMap makeMap(std::vector<Edit> edits, bool forward = true) {
    return TextReplacementMap(std::move(edits), forward);
}

// The sizes are asserted first because the loop indexes both lists; a mismatch leaves just this
// helper, and the calling test goes on.
void expectSameEdits(const TextReplacementMap& a, const TextReplacementMap& b) {
    ASSERT_EQ(a.getEdits().size(), b.getEdits().size());
    for (size_t i = 0; i < a.getEdits().size(); ++i) {
        EXPECT_EQ(a.getEdits()[i].range, b.getEdits()[i].range) << "edit " << i;
        EXPECT_EQ(a.getEdits()[i].replacementLength, b.getEdits()[i].replacementLength);
    }
    EXPECT_EQ(a.isForward(), b.isForward());
}

} // namespace

TEST(TextReplacementMapTest, WithoutEditsEverythingStays) {
    const TextReplacementMap map = makeMap({});
    for (int pos : {-3, 0, 7, 100000}) {
        EXPECT_EQ(map.mapPosition(pos, false), pos);
        EXPECT_EQ(map.mapPosition(pos, true), pos);
        EXPECT_EQ(map.mapDeletedPosition(pos), pos);
    }
    EXPECT_EQ(map.sourceRange(), Range(0, 0));
}

TEST(TextReplacementMapTest, TakesOverTheEdits) {
    std::vector<Edit> edits{edit(1, 2, 3)};
    const TextReplacementMap map(std::move(edits), true);
    EXPECT_TRUE(edits.empty());
    EXPECT_EQ(map.getEdits().size(), 1u);
}

TEST(TextReplacementMapTest, OneEdit) {
    const TextReplacementMap map = makeMap({edit(5, 3, 10)});
    EXPECT_EQ(map.sourceRange(), Range(5, 3));
    struct Case {
        int pos, startSide, endSide, deleted;
    };
    // Both borders of the edited range, 5 and 8, count as inside it and map to 5 or 15 by side.
    // Behind it positions shift by 10 - 3 = 7, so 9 becomes 16; mapDeletedPosition leaves the new
    // text out, so 9 becomes 9 - 3 = 6.
    const Case cases[] = {
        {4, 4, 4, 4},  {5, 5, 15, 5},  {6, 5, 15, 5}, {7, 5, 15, 5},
        {8, 5, 15, 5}, {9, 16, 16, 6}, {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(map.mapPosition(c.pos, false), c.startSide);
        EXPECT_EQ(map.mapPosition(c.pos, true), c.endSide);
        EXPECT_EQ(map.mapDeletedPosition(c.pos), c.deleted);
    }
}

TEST(TextReplacementMapTest, TouchingEditsFormOneRun) {
    // Source 2..5 is one run that becomes 2..7, so position 4, where the edits meet, maps to the
    // ends of the run and not to a point between them.
    const TextReplacementMap map = makeMap({edit(2, 2, 5), edit(4, 1, 0)});
    EXPECT_EQ(map.mapPosition(4, false), 2);
    EXPECT_EQ(map.mapPosition(4, true), 7);
    EXPECT_EQ(map.mapPosition(5, true), 7);
    EXPECT_EQ(map.mapPosition(6, false), 8);
    EXPECT_EQ(map.mapPosition(6, true), 8);
    EXPECT_EQ(map.sourceRange(), Range(2, 3));

    const TextReplacementMap inv = map.inverse();
    EXPECT_FALSE(inv.isForward());
    // Inverse ranges are counted in the edited text: the second edit starts at 4 + 5 - 2 = 7, is
    // empty there and gives back 1 character.
    expectSameEdits(inv, makeMap({edit(2, 5, 2), edit(7, 0, 1)}, false));
    EXPECT_EQ(inv.mapPosition(7, false), 2);
    EXPECT_EQ(inv.mapPosition(3, true), 5);

    expectSameEdits(inv.inverse(), map);
}

// Random sorted, non-overlapping (possibly touching) edits applied to a random text: every
// source position outside the edits lands on the same character in the edited text, and the
// inverse maps it back.
TEST(TextReplacementMapTest, PropertyPositionsOutsideEditsFollowTheirCharacter) {
    std::mt19937 rng(20240517);
    for (int round = 0; round < 400; ++round) {
        const int textLength = std::uniform_int_distribution<int>(0, 60)(rng);
        std::u16string source;
        for (int i = 0; i < textLength; ++i)
            source.push_back(static_cast<char16_t>(0x100 + i)); // every character unique

        std::vector<Edit> edits;
        // Positions lie between characters, so there are textLength + 1 of them, the last one
        // behind the text.
        std::vector<bool> covered(textLength + 1, false);
        int pos = 0;
        while (pos <= textLength) {
            pos += std::uniform_int_distribution<int>(0, 6)(rng);
            if (pos > textLength)
                break;
            const int len =
                std::uniform_int_distribution<int>(0, std::min(4, textLength - pos))(rng);
            const int repl = std::uniform_int_distribution<int>(0, 5)(rng);
            if (len == 0 && repl == 0) {
                ++pos;
                continue;
            }
            edits.push_back(edit(pos, len, repl));
            // The end is included because both borders belong to the edit: a range of length 2 at
            // 3 marks 3, 4 and 5.
            for (int i = pos; i <= pos + len; ++i)
                covered[i] = true;
            pos += len;
            if (std::uniform_int_distribution<int>(0, 2)(rng) != 0)
                ++pos; // otherwise the next edit may touch this one
        }

        // Apply the edits to the text; inserted characters never occur in the source.
        std::u16string edited;
        int copied = 0;
        for (const Edit& e : edits) {
            // The edits are sorted and do not overlap, which keeps this count from going negative
            // and turning into a huge unsigned one.
            edited.append(source, copied, e.range.getStart() - copied);
            edited.append(e.replacementLength, u'#');
            copied = e.range.getEnd();
        }
        edited.append(source, copied, std::u16string::npos);

        // The map takes the vector over, so a copy is kept for the checks below.
        const std::vector<Edit> original = edits;
        const TextReplacementMap map(std::move(edits), true);
        const TextReplacementMap inv = map.inverse();
        for (int p = 0; p <= textLength; ++p) {
            if (covered[p])
                continue;
            SCOPED_TRACE(::testing::Message() << "round " << round << " position " << p);
            const int mapped = map.mapPosition(p, false);
            ASSERT_EQ(map.mapPosition(p, true), mapped);
            if (p < textLength) {
                ASSERT_LT(mapped, static_cast<int>(edited.size()));
                EXPECT_EQ(edited[mapped], source[p]);
            } else {
                EXPECT_EQ(mapped, static_cast<int>(edited.size()));
            }
            EXPECT_EQ(inv.mapPosition(mapped, false), p);
        }
        // Positions inside an edit map into its replacement.
        for (const Edit& e : original) {
            // With touching edits, start and end span the whole run. A deletion on its own gives
            // start == end, and the loop does not run.
            const int start = map.mapPosition(e.range.getStart(), false);
            const int end = map.mapPosition(e.range.getEnd(), true);
            EXPECT_LE(start, end);
            for (int i = start; i < end; ++i)
                EXPECT_EQ(edited[i], u'#');
        }
        expectSameEdits(inv.inverse(), makeMap(std::vector<Edit>(original), true));
    }
}
