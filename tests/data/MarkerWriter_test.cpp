/*
 * Checks how a document's text is written out with its speaker and timestamp markers resolved, as
 * UTF-16 and as UTF-8. The fixture builds one short text with a person, two timestamps and a time
 * offset, and the tests write it whole or in part with different options. The edits and the UTF-8
 * form are then compared with the UTF-16 result, which serves as their reference. The expected
 * strings rest on the exact positions in the content constant, so a unit added to it moves the
 * ranges, timestamps and results that follow.
 */
#include "data/MarkerWriter.h"

#include "ModelFixture.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/TextReplacementMap.h"
#include "utils/Timestamp.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Options = MarkerWriterOptions;

/// The options with the notation "HH:MM:SS".
Options options() {
    // Fixing the notation keeps the expected strings independent of the configured one, which
    // applies when no notation is given.
    Options o;
    o.timestampNotation = "HH:MM:SS";
    return o;
}

// 0 speaker marker of Anna, 3-4 CR LF, 8 paragraph separator, 9 speaker marker without person,
// 13 timestamp marker (61 s), 17 timestamp marker without timestamp, 18 lone CR, 19-20 a
// surrogate pair, 21 a lone high surrogate.
const kastr MARKER_WRITER_CONTENT =
    kastr(u"\uF476Hi\r\nyou\u2029\uF476No \uF475one\uF475\r\U0001F600") + char16_t(0xD800) + u"x";

class MarkerWriterTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        registerUiTextTables();
        Inits::setLanguage();
        text = DocumentRegistry::createText(u"Interview", MARKER_WRITER_CONTENT,
                                            Document::computeParaStarts(MARKER_WRITER_CONTENT),
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
        auto anna = std::make_shared<Person>(u"Anna", text, project);
        PersonRegistry::insert(anna, text, -1, false);
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(anna, project);
        // The range covers units 0 to 8 and ends just before the marker at 9, so that marker has
        // no person and counts as unresolved.
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, Range(0, 9), info),
                                false);
        // Two timestamps at 13: the first stands for the marker.
        text->getTimestampsRef() = {{13, Timestamp(61000)}, {13, Timestamp(99000)}};
        // Added to a timestamp when displayed times are written: 61000 + 2000 = 63000 ms gives
        // 00:01:03. The stored time alone gives 00:01:01, so the two settings can be told apart.
        text->setTimeOffset(2000);
    }

    // The default range is far longer than the 23 units of the content and relies on being clamped
    // to its end.
    kastr write(const Options& with, const Range& range = Range(0, 1000)) {
        return MarkerWriter::write(*text, range, with);
    }

    std::shared_ptr<Text> text;
};

TEST_F(MarkerWriterTest, EachOptionWritesItsPart) {
    // The tail as the default options leave it: the pair, then the lone surrogate unchanged. The
    // lone unit is appended as a char16_t because a string literal cannot spell it as a universal
    // character name.
    const kastr pairAndLone = kastr(u"\U0001F600") + char16_t(0xD800);
    struct Case {
        const char* name;
        Options options;
        kastr expected;
    };
    // Removes the speaker marker at 9 and the timestamp marker at 17; the resolved markers at 0
    // and 13 are still written out.
    Options drop = options();
    drop.unresolved = Options::Unresolved::DROP;
    Options stored = options();
    stored.displayTimes = false;
    Options notation;
    notation.timestampNotation = "MM:SS";
    // Built with the formatting function itself, so the case holds whatever format is configured.
    // 63000 is the displayed time, offset included.
    const kastr configured =
        Converter::wxstr2kastr(Timestamp::formatMillis(63000, Timestamp::getConfiguredFormat()));
    Options noSpeakers = options();
    noSpeakers.speakerNames = false;
    // Replaces the separator at 8 only; the CR LF at 3 and the lone CR at 18 are line ends and
    // stay as they are.
    Options paragraphs = options();
    paragraphs.paragraphBreak = u"\n\n";
    // The CR LF at 3-4 becomes one line feed and the lone CR at 18 another, while the paragraph
    // separator at 8 stays.
    Options lineEnds = options();
    lineEnds.unifyLineEnds = true;
    Options replace = options();
    replace.loneSurrogates = Options::LoneSurrogate::REPLACE;
    Options dropLone = options();
    dropLone.loneSurrogates = Options::LoneSurrogate::DROP;
    const std::vector<Case> cases = {
        {"names, displayed times, everything else kept", options(),
         u"Anna: Hi\r\nyou\u2029\uF476No 00:01:03one\uF475\r" + pairAndLone + u"x"},
        {"unresolved markers left out", drop,
         u"Anna: Hi\r\nyou\u2029No 00:01:03one\r" + pairAndLone + u"x"},
        {"stored times", stored,
         u"Anna: Hi\r\nyou\u2029\uF476No 00:01:01one\uF475\r" + pairAndLone + u"x"},
        {"the configured notation when none is given", Options(),
         u"Anna: Hi\r\nyou\u2029\uF476No " + configured + u"one\uF475\r" + pairAndLone + u"x"},
        {"notation", notation,
         u"Anna: Hi\r\nyou\u2029\uF476No 01:03one\uF475\r" + pairAndLone + u"x"},
        {"no speaker names", noSpeakers,
         u"\uF476Hi\r\nyou\u2029\uF476No 00:01:03one\uF475\r" + pairAndLone + u"x"},
        {"paragraph break", paragraphs,
         u"Anna: Hi\r\nyou\n\n\uF476No 00:01:03one\uF475\r" + pairAndLone + u"x"},
        {"line ends", lineEnds,
         u"Anna: Hi\nyou\u2029\uF476No 00:01:03one\uF475\n" + pairAndLone + u"x"},
        {"lone surrogate replaced", replace,
         u"Anna: Hi\r\nyou\u2029\uF476No 00:01:03one\uF475\r\U0001F600\uFFFDx"},
        {"lone surrogate left out", dropLone,
         u"Anna: Hi\r\nyou\u2029\uF476No 00:01:03one\uF475\r\U0001F600x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(write(c.options), c.expected);
    }
}

TEST_F(MarkerWriterTest, RangesAreClampedAndCutPairsAreLone) {
    Options replace = options();
    replace.loneSurrogates = Options::LoneSurrogate::REPLACE;
    // Covers 9 to 16, so the marker at 17 is outside and does not appear.
    EXPECT_EQ(write(options(), Range(9, 8)), u"\uF476No 00:01:03one");
    EXPECT_EQ(write(replace, Range(19, 1)), u"\uFFFD"); // the pair's high half alone
    // Clamping moves the start but not the end: -5 + 7 = 2, which leaves units 0 and 1, the marker
    // and the H.
    EXPECT_EQ(write(options(), Range(-5, 7)), u"Anna: H");
    EXPECT_EQ(write(options(), Range(22, 100)), u"x");
    // Start plus length is 2147484000, more than a 32-bit int holds, so the end must not be
    // computed by a plain int addition. The start lies beyond the content and the result is empty.
    EXPECT_EQ(write(options(), Range(2147483000, 1000)), u"");
}

TEST_F(MarkerWriterTest, EditsMapContentPositionsOntoTheWrittenText) {
    Options refi = options();
    refi.paragraphBreak = u"\n";
    refi.unifyLineEnds = true;
    refi.unresolved = Options::Unresolved::DROP;
    std::vector<TextReplacementMap::Edit> edits;
    const kastr written = MarkerWriter::write(*text, Range(0, 1000), refi, &edits);
    ASSERT_EQ(written,
              kastr(u"Anna: Hi\nyou\nNo 00:01:03one\n\U0001F600") + char16_t(0xD800) + u"x");
    const TextReplacementMap map(std::move(edits), true);
    // Every unit that is written as it is lands on itself.
    for (int p = 0; p < static_cast<int>(MARKER_WRITER_CONTENT.size()); ++p) {
        // These units are replaced or dropped, so they have no equal in the written text. The line
        // feed at 4 is not skipped: it is the unit that remains of the CR LF.
        const kachar c = MARKER_WRITER_CONTENT[p];
        if (c == u'\uF476' || c == u'\uF475' || c == u'\r' || c == u'\u2029')
            continue;
        SCOPED_TRACE(p);
        ASSERT_LT(map.mapPosition(p, true), static_cast<int>(written.size()));
        EXPECT_EQ(written[map.mapPosition(p, true)], c);
    }
    // A written-out marker maps to its first unit; the unit after it to what follows.
    EXPECT_EQ(map.mapPosition(0, true), 0);
    // "Anna: " takes units 0 to 5 of the written text, so the H after the marker lands on 6.
    EXPECT_EQ(map.mapPosition(1, true), 6);
    EXPECT_EQ(map.mapPosition(14, true), written.find(u"one"));
    EXPECT_EQ(map.mapPosition(static_cast<int>(MARKER_WRITER_CONTENT.size()), true),
              static_cast<int>(written.size()));

    // Edits of a range count from its start.
    std::vector<TextReplacementMap::Edit> inner;
    // Covers 9 to 17. The markers at both ends are unresolved and kept by these options, so the
    // timestamp marker alone causes an edit.
    const kastr part = MarkerWriter::write(*text, Range(9, 9), options(), &inner);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].range, Range(5, 0)); // after the timestamp marker at 13 - 9
    // The 9 units become 16, as one marker turns into the 8 units of 00:01:03. The marker keeps
    // the first of them and the other 7 count as inserted after it.
    EXPECT_EQ(inner[0].replacementLength, static_cast<int>(part.size()) - 9);
}

TEST_F(MarkerWriterTest, Utf8LeavesLoneSurrogatesOut) {
    Options drop = options();
    drop.unresolved = Options::Unresolved::DROP;
    // The lone surrogate at 21 disappears although the options do not ask for it, since UTF-8 has
    // no encoding for it. The marker at 17 goes because of DROP.
    EXPECT_EQ(MarkerWriter::writeUtf8(*text, Range(13, 100), drop),
              "00:01:03one\r\xF0\x9F\x98\x80x");
}

// The UTF-8 form is written in one pass of its own (ASCII narrowed in blocks): for texts of
// every kind of unit in runs of every length, it is the UTF-16 form encoded.
TEST_F(MarkerWriterTest, Utf8IsTheUtf16FormEncoded) {
    const std::vector<kastr> pieces{u"a",          u"abcdefghijklmnopq",
                                    u"\u00e4",     u"\u20ac",
                                    u"\U0001F600", u"\r",
                                    u"\n",         u"\r\n",
                                    u"\u2029",     u"\uF475",
                                    u"\uF476",     kastr(1, char16_t(0xDC00))};
    // The fixed seed gives the same 200 texts in every run, so a failing round can be repeated.
    std::mt19937 random(23);
    for (int round = 0; round < 200; ++round) {
        kastr content;
        Text::TimestampList timestamps;
        while (content.size() < static_cast<std::size_t>(40 + round * 3)) {
            const kastr& piece = pieces[random() % pieces.size()];
            // About a quarter of the pieces are repeated 0 to 39 times, which gives runs of
            // varying length; a count of 0 adds nothing.
            const int repeat = random() % 4 == 0 ? static_cast<int>(random() % 40) : 1;
            for (int r = 0; r < repeat; ++r) {
                // About two thirds of the timestamp markers get a timestamp and the rest stay
                // unresolved. The position is taken before the piece is appended, so it is the
                // marker's own, and the list comes out in ascending order.
                if (piece == u"\uF475" && random() % 3 != 0)
                    timestamps.emplace_back(static_cast<int>(content.size()),
                                            Timestamp(static_cast<long>(random() % 9000000)));
                content += piece;
            }
        }
        auto long_ = DocumentRegistry::createText(u"long", content,
                                                  Document::computeParaStarts(content), project);
        long_->getTimestampsRef() = timestamps;
        Options with = options();
        // One notation is pure ASCII, the other holds a letter that takes two bytes in UTF-8, so
        // written-out times are encoded too.
        with.timestampNotation = round % 2 ? "#HH:MM:SS.mmm#" : "\u00e4 H";
        with.unresolved = round % 3 ? Options::Unresolved::KEEP : Options::Unresolved::DROP;
        with.unifyLineEnds = round % 4 == 0;
        if (round % 5 == 0)
            with.paragraphBreak = u"\n\n";
        // The start may cut a surrogate pair or a CR LF, and the length reaches up to 9 units past
        // the end.
        const Range range(static_cast<int>(random() % 10), static_cast<int>(content.size()));
        SCOPED_TRACE(round);
        // The reference has to drop lone surrogates explicitly, while writeUtf8 gets the unchanged
        // options and must leave them out by itself.
        Options dropping = with;
        dropping.loneSurrogates = Options::LoneSurrogate::DROP;
        ASSERT_EQ(MarkerWriter::writeUtf8(*long_, range, with),
                  Converter::kastr2str(MarkerWriter::write(*long_, range, dropping)));
    }
}

TEST_F(MarkerWriterTest, AMemoHasNoTimestamps) {
    auto memo = DocumentRegistry::createMemo(text, u"\uF476see \uF475 here", {0});
    Options drop = options();
    drop.unresolved = Options::Unresolved::DROP;
    EXPECT_EQ(MarkerWriter::write(*memo, Range(0, 100), Options()), u"\uF476see \uF475 here");
    // The blanks on both sides of the dropped marker stay, hence two in a row.
    EXPECT_EQ(MarkerWriter::write(*memo, Range(0, 100), drop), u"see  here");
}

} // namespace
