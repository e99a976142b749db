/*
 * Checks how timed words become numbered subtitle cues, from the finished cue back to the text it
 * came from. The first fixture feeds hand-made words straight to `buildCues` and
 * `wouldExceedCueLimits`, so its cases need no project or text. The second one creates a project,
 * adds texts with timestamps and speaker ranges, and compares what `buildWords` and `build` give
 * for them. Expected times are worked out by hand from positions in the text, so changing a test
 * string by one character shifts the numbers. Most tests are tables whose rows carry a name that
 * is printed on failure.
 */
#include "export/srt/SrtCueBuilder.h"

#include "common/test_env.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/ProjectRegistry.h"
#include "srt_test_tools.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <ostream>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of `SrtCue`, outside the unnamed one below. Failed comparisons then show readable times and
// text.
void PrintTo(const SrtCue& cue, std::ostream* os) {
    *os << "{" << cue.index << ", " << cue.startMillis << ", " << cue.endMillis << ", \""
        << Converter::kastr2str(cue.text) << "\"}";
}

namespace {

using WordData = SrtCueBuilder::WordData;

/// One word of a case: its text, display times, speaker (0 none, 1 Interviewer, 2 Anna) and
/// paragraph.
struct W {
    kastr text;
    int32_t start;
    // May lie before `start`: `CueLimits` uses a word from 7001 to 0 on purpose.
    int32_t end;
    int person;
    int para;
};

// `n` must not be negative, because the cast to an unsigned size would turn it into a huge length.
kastr repeat(char16_t c, int n) {
    return kastr(static_cast<std::size_t>(n), c);
}

class SrtCueTableTest : public ::testing::Test {
protected:
    // Lays the words out as if they stood in one text with a single character between neighbours:
    // "Hello" gets start 0 and length 5, the next word starts at 6. Times are taken over
    // unchecked, so a case can hold words that overlap or run backwards.
    std::vector<WordData> words(const std::vector<W>& list) const {
        std::vector<WordData> result;
        int pos = 0;
        for (const auto& w : list) {
            WordData word;
            word.startMillis = w.start;
            word.endMillis = w.end;
            word.range = Range(pos, static_cast<int>(w.text.size()));
            word.text = w.text;
            // A number other than 1 or 2 also gives no speaker.
            word.person = w.person == 1 ? interviewer : w.person == 2 ? anna : nullptr;
            word.paragraphIndex = w.para;
            result.push_back(word);
            pos += static_cast<int>(w.text.size()) + 1;
        }
        return result;
    }

    // Speakers are compared as objects, not by name, so the words of a case must share these two
    // instances; a new `Person` for each word would start a new cue each time.
    std::shared_ptr<Person> interviewer =
        std::make_shared<Person>(u"Interviewer", nullptr, nullptr);
    std::shared_ptr<Person> anna = std::make_shared<Person>(u"Anna", nullptr, nullptr);
};

// Leaves the media length unset, which is enough here because the words already come with their
// times.
SrtExportOptions options(bool labels = true, bool split = true) {
    SrtExportOptions o;
    o.withPersonLabels = labels;
    o.splitLongParagraphs = split;
    return o;
}

} // namespace

// Words with times, speakers and paragraphs against the cues they make.
TEST_F(SrtCueTableTest, WordsToCues) {
    // The lengths sit on both sides of the limit of 80: 39 + 1 blank + 40 is 80 and stays
    // together, 39 + 1 + 41 is 81 and splits. The 90 characters are over the limit alone.
    const kastr a39 = repeat(u'a', 39);
    const kastr b40 = repeat(u'b', 40);
    const kastr b41 = repeat(u'b', 41);
    const kastr long90 = repeat(u'x', 90);
    struct Case {
        const char* name;
        SrtExportOptions options;
        std::vector<W> words;
        // The minimum of 300 ms is not cut back at the next cue, so neighbours may overlap: "ab"
        // from 0 to 100 is shown until 300 although the next cue starts at 100. In the 6001 ms
        // case "b" would stretch the cue from 0 to 6001, so it opens a cue at 3000, and "c" still
        // fits there with 6500 - 3000 = 3500. Whether a blank is left out depends on how the later
        // word begins: ":a" joins directly, "-d" does not.
        std::vector<SrtCue> cues;
    } cases[] = {
        {"numbers run from 1 over paragraphs and speakers; a speaker change inside a paragraph "
         "and a new paragraph of the same speaker start cues",
         options(),
         {{u"Hello", 0, 500, 1, 0},
          {u"world", 500, 1000, 1, 0},
          {u"Yes", 1000, 1400, 2, 0},
          {u"and", 1400, 1800, 2, 1},
          {u"more", 2000, 2500, 0, 1},
          {u"end", 2500, 2900, 0, 2}},
         {{1, 0, 1000, u"Interviewer: Hello world"},
          {2, 1000, 1400, u"Anna: Yes"},
          {3, 1400, 1800, u"Anna: and"},
          {4, 2000, 2500, u"more"},
          {5, 2500, 2900, u"end"}}},
        {"labels off",
         options(false),
         {{u"Hello", 0, 500, 1, 0}, {u"world", 500, 1000, 1, 0}, {u"Yes", 1000, 1400, 2, 0}},
         {{1, 0, 1000, u"Hello world"}, {2, 1000, 1400, u"Yes"}}},
        {"splitting off: any length and span is one cue",
         options(true, false),
         {{a39, 0, 3000, 1, 0}, {b41, 3000, 7000, 1, 0}, {long90, 7000, 9000, 1, 0}},
         {{1, 0, 9000, u"Interviewer: " + a39 + u" " + b41 + u" " + long90}}},
        {"a single word over the character limit is a cue of its own, not cut",
         options(),
         {{u"ab", 0, 100, 0, 0}, {long90, 100, 400, 0, 0}, {u"cd", 400, 800, 0, 0}},
         {{1, 0, 300, u"ab"}, {2, 100, 400, long90}, {3, 400, 800, u"cd"}}},
        {"80 characters are one cue, the label not counted",
         options(),
         {{a39, 0, 100, 1, 0}, {b40, 100, 200, 1, 0}},
         {{1, 0, 300, u"Interviewer: " + a39 + u" " + b40}}},
        {"the word that makes 81 characters starts the next cue",
         options(),
         {{a39, 0, 100, 1, 0}, {b41, 100, 200, 1, 0}},
         {{1, 0, 300, u"Interviewer: " + a39}, {2, 100, 400, u"Interviewer: " + b41}}},
        {"a punctuation word counts without a blank: 80 characters",
         options(),
         {{a39, 0, 100, 0, 0}, {u"," + b40, 100, 200, 0, 0}},
         {{1, 0, 300, a39 + u"," + b40}}},
        {"a span of 6000 ms is one cue",
         options(),
         {{u"a", 0, 3000, 0, 0}, {u"b", 3000, 6000, 0, 0}},
         {{1, 0, 6000, u"a b"}}},
        {"6001 ms start the next cue, which runs from its own first word",
         options(),
         {{u"a", 0, 3000, 0, 0}, {u"b", 3000, 6001, 0, 0}, {u"c", 6001, 6500, 0, 0}},
         {{1, 0, 3000, u"a"}, {2, 3000, 6500, u"b c"}}},
        {"a cue never lasts less than 300 ms",
         options(),
         {{u"a", 1000, 1000, 0, 0}, {u"b", 2000, 2100, 0, 1}, {u"c", 2100, 2200, 0, 1}},
         {{1, 1000, 1300, u"a"}, {2, 2000, 2300, u"b c"}}},
        {"punctuation joins without a blank; empty words add nothing",
         options(),
         {{u"Hello", 0, 1, 0, 0},
          {u",", 0, 1, 0, 0},
          {u"world", 0, 1, 0, 0},
          {u"!", 0, 1, 0, 0},
          {u"", 0, 1, 0, 0},
          {u"Really", 0, 1, 0, 0},
          {u"?", 0, 1, 0, 0},
          {u"Yes.", 0, 1, 0, 0},
          {u":a", 0, 1, 0, 0},
          {u";b", 0, 1, 0, 0},
          {u".c", 0, 1, 0, 0},
          {u"-d", 0, 1, 0, 0}},
         {{1, 0, 300, u"Hello, world! Really? Yes.:a;b.c -d"}}},
        {"no words, no cues", options(), {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SrtCueBuilder(c.options).buildCues(words(c.words)), c.cues) << c.name;
}

// The limits, checked on their own: never for an empty cue; the span counts from the first
// word's start to the later of the next word's start and end.
TEST_F(SrtCueTableTest, CueLimits) {
    const SrtCueBuilder builder{SrtExportOptions()};
    // One letter starting at 1000, so the span limit is reached at 7000, and a next word of 78
    // letters makes 1 + 1 + 78 = 80 characters.
    const auto current = words({{u"a", 1000, 1100, 0, 0}});
    struct Case {
        const char* name;
        std::vector<WordData> current;
        W next;
        // Both limits are inclusive: exactly 6000 ms or 80 characters is still false. For the word
        // from 7001 to 0 the later time is its start, and 7001 - 1000 = 6001 exceeds.
        bool exceeds;
    } cases[] = {
        {"an empty cue takes any word", {}, {repeat(u'x', 200), 0, 99999, 0, 0}, false},
        {"span to the end 7000", current, {u"b", 1500, 7000, 0, 0}, false},
        {"span to the end 7001", current, {u"b", 1500, 7001, 0, 0}, true},
        {"span to the start when the end lies before it", current, {u"b", 7001, 0, 0, 0}, true},
        {"78 characters joined", current, {repeat(u'b', 76), 1100, 1200, 0, 0}, false},
        {"80 characters joined", current, {repeat(u'b', 78), 1100, 1200, 0, 0}, false},
        {"81 characters joined", current, {repeat(u'b', 79), 1100, 1200, 0, 0}, true},
    };
    // The next word is built alone, so its range starts at 0 just like the one in `current`; the
    // expected results rest on text and times, not on positions.
    for (const auto& c : cases)
        EXPECT_EQ(builder.wouldExceedCueLimits(c.current, words({c.next}).front()), c.exceeds)
            << c.name;
}

// Negative times are written as zero, and hours neither wrap at 24 nor stop at two digits. 3723004
// is 1 h (3600000) + 2 min (120000) + 3 s (3000) + 4 ms. The last row is the largest `int32_t`.
TEST(SrtCueFormatTest, Timestamps) {
    struct Case {
        int32_t millis;
        kastr text;
    } cases[] = {
        {0, u"00:00:00,000"},          {-1, u"00:00:00,000"},          {-3723004, u"00:00:00,000"},
        {999, u"00:00:00,999"},        {3723004, u"01:02:03,004"},     {86400000, u"24:00:00,000"},
        {360000000, u"100:00:00,000"}, {2147483647, u"596:31:23,647"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SrtCueBuilder::formatTimestamp(c.millis), c.text) << c.millis;
}

TEST(SrtCueFormatTest, LabelsAndSpeakers) {
    auto person = std::make_shared<Person>(u"Interviewer", nullptr, nullptr);
    auto other = std::make_shared<Person>(u"Interviewer", nullptr, nullptr);
    EXPECT_EQ(SrtCueBuilder::withPersonLabel(u"Hello world", person, true),
              u"Interviewer: Hello world");
    EXPECT_EQ(SrtCueBuilder::withPersonLabel(u"Hello world", person, false), u"Hello world");
    EXPECT_EQ(SrtCueBuilder::withPersonLabel(u"Hello world", nullptr, true), u"Hello world");
    EXPECT_TRUE(SrtCueBuilder::isSameSpeaker(person, person));
    // Two words without a speaker count as the same speaker, so a change between them does not
    // split a cue.
    EXPECT_TRUE(SrtCueBuilder::isSameSpeaker(nullptr, nullptr));
    // The same name is not the same speaker.
    EXPECT_FALSE(SrtCueBuilder::isSameSpeaker(person, other));
    // Going from a speaker to none is a change, which is why "more" leaves Anna's cue in
    // `WordsToCues`.
    EXPECT_FALSE(SrtCueBuilder::isSameSpeaker(person, nullptr));
}

namespace {

// Gives each test a new project of its own, made the active one before the test adds texts and
// speakers to it.
class SrtWordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
    }
    void TearDown() override {
        // The registry needs the pointer to find the project, so it is removed there before the
        // fixture lets go of its own reference.
        ProjectRegistry::remove(project);
        project.reset();
    }

    // A flat copy of a word that compares by value, with the speaker as a name and without the
    // range, so expected lists can be written as literals.
    struct Word {
        kastr text;
        int32_t start;
        int32_t end;
        kastr person;
        int32_t para;
        bool operator==(const Word&) const = default;
    };
    // A word without a speaker gets an empty name. Two speakers with the same name would look
    // equal here, so the tests give theirs different ones.
    static std::vector<Word> summary(const std::vector<WordData>& words) {
        std::vector<Word> result;
        for (const auto& w : words)
            result.push_back({w.text, w.startMillis, w.endMillis,
                              w.person ? w.person->getName() : u"", w.paragraphIndex});
        return result;
    }

    std::shared_ptr<Project> project;
};

} // namespace

// Word times, ends, speakers and paragraphs from a text: timestamps of equal time, a later
// timestamp that ends a word before the next word's time, the time offset, a deleted speaker.
TEST_F(SrtWordsTest, WordsOfAText) {
    // Timestamps: 1000 at 0 and 7 (the same time), 5000 at 11.
    auto text = katest::addText(project, u"Interview", u"\uF475ab cd\u2029\uF475ef \uF475gh");
    // The positions are those of the U+F475 characters, counted in UTF-16 units with the blanks
    // and the paragraph separator (at 6) included.
    text->getTimestampsRef() = {{0, Timestamp(1000)}, {7, Timestamp(1000)}, {11, Timestamp(5000)}};
    // A range is a start and a length: A covers 0 to 6, B covers 7 to 13.
    auto a = katest::addSpeaker(project, text, u"A", {Range(0, 7)});
    katest::addSpeaker(project, text, u"B", {Range(7, 7)});
    const SrtCueBuilder builder{SrtExportOptions()};
    // ab and cd share the time 1000 (no rise to interpolate); ab has no later time of its own
    // and lasts 300 ms; cd ends at ef's interpolated 2000 (1000 + 4000 * 1/4).
    EXPECT_EQ(summary(builder.buildWords(text)), (std::vector<Word>{{u"ab", 1000, 1300, u"A", 0},
                                                                    {u"cd", 1000, 2000, u"A", 0},
                                                                    {u"ef", 2000, 5000, u"B", 1},
                                                                    {u"gh", 5000, 5300, u"B", 1}}));
    EXPECT_EQ(builder.build(text),
              (std::vector<SrtCue>{{1, 1000, 2000, u"A: ab cd"}, {2, 2000, 5300, u"B: ef gh"}}));

    // An offset that makes times negative: they become 0, and the cue still lasts 300 ms.
    text->setTimeOffset(-1500);
    // The offset is applied after the ends are worked out: "ab" from 1000 to 1300 becomes -500 to
    // -200, and both are raised to 0, so a word can have no length. "gh" keeps its 300 ms.
    EXPECT_EQ(summary(builder.buildWords(text)), (std::vector<Word>{{u"ab", 0, 0, u"A", 0},
                                                                    {u"cd", 0, 500, u"A", 0},
                                                                    {u"ef", 500, 3500, u"B", 1},
                                                                    {u"gh", 3500, 3800, u"B", 1}}));
    EXPECT_EQ(builder.build(text),
              (std::vector<SrtCue>{{1, 0, 500, u"A: ab cd"}, {2, 500, 3800, u"B: ef gh"}}));

    // A speaker taken out of the text labels nothing, though its range is still there.
    text->setTimeOffset(0);
    // Taking the speaker out of the registry is enough; the text is not edited. The cue border
    // stays because the paragraph changes there too.
    PersonRegistry::remove(a);
    EXPECT_EQ(builder.build(text),
              (std::vector<SrtCue>{{1, 1000, 2000, u"ab cd"}, {2, 2000, 5300, u"B: ef gh"}}));
}

// In the first case "ab" stands at 1, between 0 ms at position 0 and 2000 ms at position 4, so it
// starts at 2000 * 1/4 = 500. It ends at 2000, not at 4000 where "cd" starts. In the second, the
// time falls from 5000 to 1000 after "ab", so there is nothing to interpolate or to end it, and it
// lasts 300 ms.
TEST_F(SrtWordsTest, WordEnds) {
    struct Case {
        const char* name;
        kastr content;
        Text::TimestampList timestamps;
        std::vector<Word> words;
    } cases[] = {
        {"the next timestamp ends a word before the next word's time",
         u"\uF475ab \uF475 \uF475cd",
         {{0, Timestamp(0)}, {4, Timestamp(2000)}, {6, Timestamp(4000)}},
         {{u"ab", 500, 2000, u"", 0}, {u"cd", 4000, 4300, u"", 0}}},
        {"timestamps out of order: only later times end a word",
         u"\uF475ab \uF475cd \uF475ef",
         {{0, Timestamp(5000)}, {4, Timestamp(1000)}, {8, Timestamp(3000)}},
         {{u"ab", 5000, 5300, u"", 0}, {u"cd", 1500, 3000, u"", 0}, {u"ef", 3000, 3300, u"", 0}}},
        {"parentheses around a word are its own",
         u"\uF475hm (bejahend) ((x)) a(b)c",
         {{0, Timestamp(0)}},
         {{u"hm", 0, 300, u"", 0},
          {u"(bejahend)", 0, 300, u"", 0},
          {u"((x))", 0, 300, u"", 0},
          {u"a", 0, 300, u"", 0},
          {u"(b)", 0, 300, u"", 0},
          {u"c", 0, 300, u"", 0}}},
        {"no words", u"\uF475 \u2029 ", {{0, Timestamp(1000)}}, {}},
    };
    const SrtCueBuilder builder{SrtExportOptions()};
    for (const auto& c : cases) {
        auto text = katest::addText(project, u"T", c.content);
        text->getTimestampsRef() = c.timestamps;
        EXPECT_EQ(summary(builder.buildWords(text)), c.words) << c.name;
    }
    // A null text gives no words instead of failing.
    EXPECT_TRUE(builder.buildWords(nullptr).empty());
    // Out of order: one cue from the first word's start, never shorter than 300 ms.
    auto text = katest::addText(project, u"T", cases[1].content);
    // Taken by index, so the out-of-order case has to stay second in the table.
    text->getTimestampsRef() = cases[1].timestamps;
    EXPECT_EQ(builder.build(text), (std::vector<SrtCue>{{1, 5000, 5300, u"ab cd ef"}}));
}

// A text without timestamps: its words are spread over the recording's length by their place
// in the text (the last one lasting to the end, the offset applied as ever); without a known
// length the text has no subtitles to give, and says so instead of writing cues all at 0.
TEST_F(SrtWordsTest, TextsWithoutTimestamps) {
    auto text = katest::addText(project, u"Untimed", u"one two\u2029three");
    // Three ways of not knowing the length: no function at all, one that has no answer, and one
    // that answers 0.
    for (const auto& length : std::vector<std::function<std::optional<int32_t>(const Text&)>>{
             nullptr, [](const Text&) { return std::nullopt; },
             [](const Text&) { return std::optional<int32_t>(0); }}) {
        SrtExportOptions options;
        options.mediaLength = length;
        try {
            SrtCueBuilder(options).build(text);
            ADD_FAILURE() << "no times, no length: refused";
        } catch (const SrtWithoutTimesError& e) {
            // The error carries the title of the text that was refused.
            EXPECT_EQ(e.title(), u"Untimed");
        }
    }

    SrtExportOptions options;
    // Captured by reference, so the callback's call shows up here however the options are passed
    // on; it has to outlive `builder`.
    const Text* asked = nullptr;
    options.mediaLength = [&asked](const Text& t) {
        asked = &t;
        return std::optional<int32_t>(13000);
    };
    const SrtCueBuilder builder(options);
    // 13 units: "one" at 0, "two" at 4, "three" at 8, a second each unit.
    EXPECT_EQ(summary(builder.buildWords(text)),
              (std::vector<Word>{{u"one", 0, 4000, u"", 0},
                                 {u"two", 4000, 8000, u"", 0},
                                 {u"three", 8000, 13000, u"", 1}}));
    EXPECT_EQ(asked, text.get());
    // With the offset; two words of a paragraph spanning 8 s are two cues under the 6 s limit.
    text->setTimeOffset(2000);
    // "one" and "two" together would span 2000 to 10000, which is 8000 ms. "three" starts a cue
    // because its paragraph is new.
    EXPECT_EQ(builder.build(text),
              (std::vector<SrtCue>{
                  {1, 2000, 6000, u"one"}, {2, 6000, 10000, u"two"}, {3, 10000, 15000, u"three"}}));

    // A text with a timestamp never asks; one without words needs no times.
    asked = nullptr;
    auto timed = katest::addText(project, u"Timed", u"\uF475one");
    timed->getTimestampsRef() = {{0, Timestamp(500)}};
    EXPECT_EQ(builder.build(timed), (std::vector<SrtCue>{{1, 500, 800, u"one"}}));
    EXPECT_EQ(asked, nullptr);
    // These options have no media length, yet nothing is thrown: a text without words gives an
    // empty list before a length matters.
    EXPECT_TRUE(SrtCueBuilder(SrtExportOptions())
                    .build(katest::addText(project, u"E", u" \u2029"))
                    .empty());
}

// The speakers found by walking the ranges once are those the registry reports per position,
// for touching, separated and overlapping ranges.
TEST_F(SrtWordsTest, SpeakersMatchTheRegistry) {
    kastr content;
    // Words "w0" to "w199" in paragraphs of seven. The content is 890 units long (10 * 3 + 90 * 4
    // + 100 * 5), so the ranges below, which end at 700 at the latest, leave words at the end
    // without a speaker.
    for (int i = 0; i < 200; ++i)
        content += u"w" + Converter::int2kastr(i) + (i % 7 == 6 ? u"\u2029" : u" ");
    struct Case {
        const char* name;
        // The empty range at 90 starts where a range of the second speaker starts, and a word
        // begins there too, so walking past an empty range is covered.
        std::vector<Range> first;
        std::vector<Range> second;
    } cases[] = {
        {"touching", {Range(0, 100), Range(300, 100)}, {Range(100, 200), Range(400, 300)}},
        {"gaps and empty ranges",
         {Range(5, 50), Range(90, 0), Range(200, 40)},
         {Range(60, 10), Range(90, 30), Range(500, 1)}},
        {"overlapping", {Range(0, 400)}, {Range(100, 50), Range(390, 300)}},
    };
    SrtExportOptions options;
    // The text has no timestamps, so its words need a length to be spread over; the value itself
    // is not checked.
    options.mediaLength = [](const Text&) { return std::optional<int32_t>(60000); };
    const SrtCueBuilder builder{options};
    for (const auto& c : cases) {
        auto text = katest::addText(project, u"T", content);
        katest::addSpeaker(project, text, u"One", c.first);
        katest::addSpeaker(project, text, u"Two", c.second);
        const auto words = builder.buildWords(text);
        // Stops the test here if the count is wrong, before the comparison of single words.
        ASSERT_EQ(words.size(), 200u);
        int withSpeaker = 0;
        for (const auto& word : words) {
            // The registry is asked at the word's first character, so a range that covers just
            // this one is enough: Range(500, 1) holds the start of "w122". Which speaker wins in
            // an overlap is left to the registry's answer.
            EXPECT_EQ(word.person, PersonRegistry::getPerson(text.get(), word.range.getStart()))
                << c.name << " at " << word.range.getStart();
            withSpeaker += word.person ? 1 : 0;
        }
        // Without this, the comparison above would also pass if both sides found no speaker
        // anywhere.
        EXPECT_GT(withSpeaker, 20) << c.name;
    }
}
