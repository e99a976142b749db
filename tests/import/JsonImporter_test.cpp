// The importer of transcription results: paragraphs per speaker turn, markers, visible and word
// timestamps, persons and pause marks over small results, tokens of no kind, missing and
// out-of-range times, a result without tokens, and results that are not JSON or of the wrong
// shape; the saved project of an import validates and reads back the same.
#include "import/JsonImporter.h"

#include "common/english_texts.h"
#include "common/language_texts.h"
#include "common/test_env.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "export/KaProjectWriter.h"
#include "import/import_test_support.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/TempFolder.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Options = JsonImporter::Options;

/// The content with U+2029 as "/", U+F475 as "@" and U+F476 as "$", other text as UTF-8.
std::string show(const kastr& content) {
    kastr copy = content;
    for (kachar& c : copy)
        c = c == PAR_CHAR ? u'/' : c == TS_CHAR ? u'@' : c == PERSON_CHAR ? u'$' : c;
    return Converter::kastr2str(copy);
}

/// Every timestamp as "position:millis", a "v" after the position of a visible one.
std::string times(const Text& text) {
    std::string out;
    for (const auto& [pos, stamp] : text.getTimestampsRef())
        out += std::to_string(pos) + (text.isTimestamp(pos) ? "v" : "") + ":" +
               std::to_string(stamp.getMillis()) + " ";
    return out;
}

/// Each person range as "name:start-end" in text order.
std::string personRanges(const Text& text) {
    std::string out;
    for (const auto& range : PassageRegistry::getMetaInfoRanges(&text)) {
        const auto info = std::dynamic_pointer_cast<PersonMetaInfo>(range->getMetaInfo());
        if (!info || !info->getPerson())
            continue;
        out += Converter::kastr2str(info->getPerson()->getName()) + ":" +
               std::to_string(range->getStart()) + "-" + std::to_string(range->getEnd()) + " ";
    }
    return out;
}

std::string personNames(const Text& text) {
    std::string out;
    for (const auto& person : PersonRegistry::getPersons(&text))
        out += Converter::kastr2str(person->getName()) + ";";
    return out;
}

/// A token object: type (empty: none), times (empty: none, else the JSON number as written),
/// content and speaker of one alternative of confidence 0.9.
std::string token(const std::string& type, const std::string& start, const std::string& end,
                  const std::string& content, const std::string& speaker = "A") {
    std::string out = "{";
    if (!type.empty())
        out += "\"type\":\"" + type + "\",";
    if (!start.empty())
        out += "\"start_time\":" + start + ",";
    if (!end.empty())
        out += "\"end_time\":" + end + ",";
    out += "\"alternatives\":[{\"confidence\":0.9,\"content\":\"" + content + "\",\"speaker\":\"" +
           speaker + "\"}]}";
    return out;
}

std::string result(const std::vector<std::string>& tokens) {
    std::string out = "{\"results\":[";
    for (std::size_t i = 0; i < tokens.size(); ++i)
        out += (i ? "," : "") + tokens[i];
    return out + "]}";
}

Options options(int placement, int pause = Options::NONE, long threshold = 3000) {
    Options o;
    o.placement = placement;
    o.pauseType = pause;
    o.pauseThreshold = threshold;
    return o;
}

class JsonImporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        text = importtest::addText(project, u"t", kastr());
    }
    void TearDown() override {
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    katest::EnglishTexts english;
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
};

struct Row {
    const char* name;
    std::string json;
    Options options;
    std::string content;
    std::string times;
    std::string persons;
    std::string ranges;
};

const std::string kHello = token("word", "0.0", "0.5", "Hello");
const std::string kComma = token("punctuation", "", "", ",");
const std::string kWorld = token("word", "0.6", "1.0", "world");

TEST_F(JsonImporterTest, ResultsBecomeParagraphsMarkersTimesAndPersons) {
    const std::vector<Row> rows = {
        {"begin and end of paragraph", result({kHello, kComma, kWorld}),
         options(Options::BEGIN_AND_END_OF_PARAGRAPH), "$@ Hello, world @/",
         "1v:0 3:0 8:500 10:600 15:1000 16v:1000 ", "Person 1;", "Person 1:0-18 "},
        {"nowhere", result({kHello, kComma, kWorld}), options(Options::NOWHERE), "$Hello, world/",
         "1:0 6:500 8:600 13:1000 ", "Person 1;", "Person 1:0-14 "},
        {"end of paragraph only", result({kHello}), options(Options::END_OF_PARAGRAPH), "$Hello @/",
         "1:0 6:500 7v:500 ", "Person 1;", "Person 1:0-9 "},
        {"speakers A, B, A: three paragraphs, two persons",
         result({token("word", "0", "1", "a", "A"), token("word", "1", "2", "b", "B"),
                 token("word", "2", "3", "c", "A")}),
         options(Options::NOWHERE), "$a/$b/$c/", "1:0 2:1000 4:1000 5:2000 7:2000 8:3000 ",
         "Person 1;Person 2;", "Person 1:0-3 Person 2:3-6 Person 1:6-9 "},
        {"dots per second above the threshold",
         result({token("word", "0", "0.5", "x"), token("word", "3.0", "3.5", "y")}),
         options(Options::NOWHERE, Options::DOTS_PER_SECOND, 1000), "$x (..) y/",
         "1:0 2:500 8:3000 9:3500 ", "Person 1;", "Person 1:0-10 "},
        {"dots per second: a gap equal to the threshold",
         result({token("word", "0", "0.5", "x"), token("word", "1.5", "2", "y")}),
         options(Options::NOWHERE, Options::DOTS_PER_SECOND, 1000), "$x y/",
         "1:0 2:500 3:1500 4:2000 ", "Person 1;", "Person 1:0-5 "},
        {"fixed pause: 3000 ms gives none",
         result({token("word", "0", "1", "x"), token("word", "4", "5", "y")}),
         options(Options::NOWHERE, Options::FIX), "$x y/", "1:0 2:1000 3:4000 4:5000 ", "Person 1;",
         "Person 1:0-5 "},
        {"fixed pause: 3001 ms gives (...)",
         result({token("word", "0", "1", "x"), token("word", "4.001", "5", "y")}),
         options(Options::NOWHERE, Options::FIX), "$x (...) y/", "1:0 2:1000 9:4001 10:5000 ",
         "Person 1;", "Person 1:0-11 "},
        {"number per second",
         result({token("word", "0", "1", "x"), token("word", "13.5", "14", "y")}),
         options(Options::NOWHERE, Options::NUMBER_PER_SECOND, 1000), "$x (12) y/",
         "1:0 2:1000 8:13500 9:14000 ", "Person 1;", "Person 1:0-10 "},
        {"confidence 0: an empty word with its times",
         result({kHello, "{\"type\":\"word\",\"start_time\":1,\"end_time\":2,"
                         "\"alternatives\":[{\"confidence\":0,\"content\":\"no\"}]}"}),
         options(Options::NOWHERE),
         // The empty word has no speaker label: a speaker change to a second person.
         "$Hello/$/", "1:0 6:500 8:1000 8:2000 ", "Person 1;Person 2;",
         "Person 1:0-7 Person 2:7-9 "},
        // A token of no kind is passed over: the same speaker goes on in the same paragraph
        // without a second speaker marker.
        {"a token of no kind between two words of one speaker",
         result({kHello, token("silence", "0.5", "0.6", "[x]"), kWorld}),
         options(Options::BEGIN_OF_PARAGRAPH), "$@ Hello world/", "1v:0 3:0 8:500 9:600 14:1000 ",
         "Person 1;", "Person 1:0-15 "},
        {"a token of no kind of another speaker changes nothing",
         result({kHello, token("", "0.5", "0.6", "[x]", "B"), kWorld}), options(Options::NOWHERE),
         "$Hello world/", "1:0 6:500 7:600 12:1000 ", "Person 1;", "Person 1:0-13 "},
        // After a punctuation token without end time the last known end time holds: no false
        // pause mark, and the paragraph's end timestamp is the last word's end.
        {"punctuation without end time keeps the last end time",
         result({token("word", "10", "11", "x"), kComma, token("word", "12", "13", "y"), kComma}),
         options(Options::END_OF_PARAGRAPH, Options::FIX), "$x, y, @/",
         "1:10000 2:11000 4:12000 5:13000 7v:13000 ", "Person 1;", "Person 1:0-9 "},
        {"no end time known at all: no pause test, no end timestamp",
         result({token("word", "", "", "x"), token("word", "100", "", "y")}),
         options(Options::BEGIN_AND_END_OF_PARAGRAPH, Options::FIX), "$x y/", "3:100000 ",
         "Person 1;", "Person 1:0-5 "},
        {"no token: nothing written", result({}), options(Options::BEGIN_AND_END_OF_PARAGRAPH), "",
         "", "", ""},
        {"only tokens of no kind: nothing written",
         result({token("noise", "0", "1", "x"), "17", "\"word\"", "null"}),
         options(Options::BEGIN_AND_END_OF_PARAGRAPH), "", "", "", ""},
        {"no results member, results not an array",
         "{\"other\":[1],\"results\":{\"type\":\"word\"}}", options(Options::NOWHERE), "", "", "",
         ""},
        // Times that are not finite, negative, beyond 2^31-1 ms or not numbers count as
        // missing; 2147483.647 s is the largest time kept, 0.0004 s is 0 ms.
        {"times out of range or of the wrong type",
         result({token("word", "1e300", "-1", "a"), token("word", "\"5\"", "true", "b"),
                 token("word", "2147483.647", "2147483.648", "c"),
                 token("word", "-0.5", "0.0004", "d")}),
         options(Options::BEGIN_OF_PARAGRAPH, Options::DOTS_PER_SECOND, 0), "$a b c d/",
         "5:2147483647 8:0 ", "Person 1;", "Person 1:0-9 "},
        {"markers and paragraph separators inside tokens",
         result({token("word", "0", "1", "a\\uf475b\\u2029c\\uf476"), kComma}),
         options(Options::NOWHERE), "$ab c,/", "1:0 5:1000 ", "Person 1;", "Person 1:0-7 "},
        {"alternatives: the last accepted reading gives text and label",
         result({"{\"type\":\"word\",\"start_time\":0,\"end_time\":1,\"alternatives\":["
                 "{\"confidence\":0.5,\"content\":\"first\",\"speaker\":\"A\"},"
                 "{\"content\":\"unsure\",\"speaker\":\"B\"},"
                 "{\"confidence\":\"high\",\"content\":\"str\"},"
                 "{\"confidence\":-1,\"content\":\"neg\"},"
                 "{\"confidence\":0.4,\"content\":\"second\",\"speaker\":7},"
                 "\"not an object\"]}"}),
         options(Options::NOWHERE), "$second/", "1:0 7:1000 ", "Person 1;", "Person 1:0-8 "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        JsonImporter::nextTokenWithoutLeadingWhitespace = false; // any value before the call
        JsonImporter::importToText(row.json, text, row.options);
        EXPECT_EQ(show(text->getContent()), row.content);
        EXPECT_EQ(times(*text), row.times);
        EXPECT_EQ(personNames(*text), row.persons);
        EXPECT_EQ(personRanges(*text), row.ranges);
        if (row.content.empty()) {
            EXPECT_EQ(text->getParaStarts(), std::vector<int>{0});
        }
    }
}

// A word with a letter outside ASCII ends its word time right after that letter, counted in
// UTF-16 code units; the fixture's words of two speakers become two turns.
TEST_F(JsonImporterTest, NonAsciiWordsAndTheSharedFixture) {
    JsonImporter::importToText(result({token("word", "0", "1", "M\\u00fcller"),
                                       token("word", "1", "2", "\\ud834\\udd1e")}),
                               text, options(Options::NOWHERE));
    EXPECT_EQ(show(text->getContent()), "$Müller 𝄞/");
    EXPECT_EQ(times(*text), "1:0 7:1000 8:1000 10:2000 ");

    TearDown();
    SetUp();
    std::ifstream in(KA_SOURCE_ROOT + "/tests/data/services/transcription_result.json");
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(json.empty());
    JsonImporter::importToText(json, text, options(Options::BEGIN_OF_PARAGRAPH));
    EXPECT_EQ(show(text->getContent()), "$@ Guten Morgen, Frau Müller./$@ Hallo!/");
    EXPECT_EQ(personNames(*text), "Person 1;Person 2;");
}

// A take-over with German active names the new persons as in English, and so stores them.
TEST_F(JsonImporterTest, GermanNamesTheNewPersonsAsEnglishDoes) {
    const katest::LanguageTexts german("de");
    std::ifstream in(KA_SOURCE_ROOT + "/tests/data/services/transcription_result.json");
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(json.empty());
    JsonImporter::importToText(json, text, options(Options::BEGIN_OF_PARAGRAPH));
    EXPECT_EQ(personNames(*text), "Person 1;Person 2;");
}

// Bytes that are not a JSON object, or larger than the limit, are refused by the check and
// change nothing; the persons of a text that has some get the next free numbers.
TEST_F(JsonImporterTest, RefusedResultsChangeNothing) {
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"not JSON", "Hello world, this is not JSON"},
        {"cut off", result({kHello}).substr(0, 30)},
        {"an array", "[" + kHello + "]"},
        {"a string", "\"results\""},
        {"empty", ""},
        {"deeply nested", std::string(100000, '[') + std::string(100000, ']')},
        {"too large",
         "{\"results\":[],\"x\":\"" + std::string(JsonImporter::kMaxResultBytes, 'a') + "\"}"},
    };
    for (const auto& [name, json] : refused) {
        SCOPED_TRACE(name);
        const auto why = JsonImporter::checkResult(json);
        ASSERT_TRUE(why.has_value());
        EXPECT_EQ(why->find("Hello"), std::string::npos) << *why;
        JsonImporter::importToText(json, text, options(Options::BEGIN_AND_END_OF_PARAGRAPH));
        EXPECT_EQ(text->getContent(), kastr());
        EXPECT_TRUE(text->getTimestampsRef().empty());
        EXPECT_TRUE(PersonRegistry::getPersons(text.get()).empty());
    }
    EXPECT_FALSE(JsonImporter::checkResult(result({kHello})).has_value());

    PersonRegistry::insert(std::make_shared<Person>(u"Person 2", text, project), text);
    JsonImporter::importToText(
        result({token("word", "0", "1", "a", "X"), token("word", "1", "2", "b", "Y")}), text,
        options(Options::NOWHERE));
    EXPECT_EQ(personNames(*text), "Person 2;Person 3;Person 4;");
}

// Outside input of awkward sizes: many tokens of one speaker stay one paragraph with one range,
// long labels and huge times are read without trouble, and huge gaps give bounded pause marks.
TEST_F(JsonImporterTest, LargeAndAwkwardResults) {
    std::string many = "{\"results\":[";
    for (int i = 0; i < 100000; ++i)
        many += (i ? "," : "") + token("word", std::to_string(i), std::to_string(i) + ".5", "w");
    many += "]}";
    JsonImporter::importToText(many, text, options(Options::NOWHERE));
    EXPECT_EQ(text->getContentLength(), 1 + 100000 * 2);
    EXPECT_EQ(text->getTimestampsRef().size(), 200000u);
    EXPECT_EQ(personRanges(*text), "Person 1:0-200001 ");

    TearDown();
    SetUp();
    const std::string label(10000, 'L');
    JsonImporter::importToText(
        result({token("word", "0", "0", "x", label), token("word", "2147483", "0", "y", label),
                token("word", "2147483", "0", "z", label + "2")}),
        text, options(Options::NOWHERE, Options::DOTS_PER_SECOND, 0));
    EXPECT_EQ(show(text->getContent()), "$x (" + std::string(JsonImporter::kMaxPauseDots, '.') +
                                            ") y/$(" +
                                            std::string(JsonImporter::kMaxPauseDots, '.') + ") z/");
    EXPECT_EQ(personNames(*text), "Person 1;Person 2;");
}

/// What a parse of the whole document says: accepted when it is valid JSON and an object.
bool wholeParseAccepts(const std::string& json) {
    json_error_t error;
    json_t* root = json_loadb(json.data(), json.size(), 0, &error);
    const bool accepted = root && json_is_object(root);
    json_decref(root);
    return accepted;
}

// Large documents are read in pieces: each is accepted or refused as a parse of the whole
// accepts or refuses it, whatever the fault and wherever it lies among the pieces, and an
// accepted one imports the tokens of its last "results" member as a small document does.
TEST_F(JsonImporterTest, LargeDocumentsReadAsTheirWholeParse) {
    // Objects that are no tokens, well over the size read at once.
    std::string pad;
    for (int i = 0; i < 5000; ++i)
        pad += "{\"x\":[1,{\"y\":\"z]\"}]},";
    const std::string t1 = token("word", "0", "1", "one", "A");
    const std::string t2 = token("word", "1", "2", "two", "B");
    const std::string big = "{\"results\":[" + pad;
    const std::string deep2046 = std::string(2046, '[') + std::string(2046, ']');
    const std::string deep2047 = std::string(2047, '[') + std::string(2047, ']');
    const struct {
        const char* name;
        std::string json;
        /// The small document it imports as; empty when it is refused.
        std::string importsAs;
    } rows[] = {
        {"tokens among large padding", big + t1 + "," + t2 + "]}", result({t1, t2})},
        {"blanks of every kind between the pieces",
         "\t{ \"results\" :\r\n[ " + pad + " " + t1 + " ,\n" + t2 + " ]\r\n}\n", result({t1, t2})},
        {"large members before and after",
         "{\"a\":{\"b\":[" + pad + "{}]},\"results\":[" + t1 + "],\"c\":[" + pad + "[]]}",
         result({t1})},
        {"the last of two results members is read",
         "{\"results\":[" + t1 + "],\"results\":[" + pad + t2 + "]}", result({t2})},
        {"a last results member that is no array", big + t1 + "],\"results\":7}", result({})},
        {"a key of escapes naming results",
         "{\"pad\":[" + pad + "1],\"res\\u0075lts\":[" + t1 + "]}", result({t1})},
        {"a long key", "{\"" + std::string(70000, 'k') + "\":1,\"results\":[" + t1 + "]}",
         result({t1})},
        {"quotes and brackets escaped in strings", big + "\"a\\\"]}\\\\\"," + t1 + "]}",
         result({t1})},
        {"nesting at the parser's depth", big + deep2046 + "]}", result({})},
        {"nesting beyond the parser's depth", big + deep2047 + "]}", ""},
        {"a missing comma", big + t1 + t2 + "]}", ""},
        {"a comma before the end", big + t1 + ",]}", ""},
        {"a comma after the opening", "{\"results\":[," + pad + t1 + "]}", ""},
        {"a missing end", big + t1 + "]", ""},
        {"an extra end", big + t1 + "]}}", ""},
        {"brackets that do not pair", big + t1 + "}}", ""},
        {"trailing text", big + t1 + "]}x", ""},
        {"a bad literal", big + "tru]}", ""},
        {"a NUL escape", big + "\"a\\u0000b\"]}", ""},
        {"a control character in a string", big + "\"a\x01z\"]}", ""},
        {"bytes that are no UTF-8", big + "\"\xff\"]}", ""},
        {"a number out of range", big + "1e999]}", ""},
        {"an integer out of range", big + "123456789012345678901234567890]}", ""},
        {"a missing colon", "{\"results\" [" + pad + t1 + "]}", ""},
        {"a key without quotes", "{results:[" + pad + t1 + "]}", ""},
        {"a key that is no string", "{\"a\":[" + pad + "1],7:1}", ""},
        {"an unterminated string", big + "\"abc]}", ""},
        {"an array at the top", "[" + pad + t1 + "]", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_GT(row.json.size(), 64u * 1024) << "the document is read in pieces";
        const auto why = JsonImporter::checkResult(row.json);
        EXPECT_EQ(!why.has_value(), wholeParseAccepts(row.json)) << why.value_or("accepted");
        EXPECT_EQ(!why.has_value(), !row.importsAs.empty()) << why.value_or("accepted");
        if (why) {
            EXPECT_EQ(why->find("one"), std::string::npos) << *why;
        }

        TearDown();
        SetUp();
        JsonImporter::importToText(row.json, text, options(Options::BEGIN_AND_END_OF_PARAGRAPH));
        const std::string content = show(text->getContent());
        const std::string stamps = times(*text);
        const std::string names = personNames(*text);
        TearDown();
        SetUp();
        if (!row.importsAs.empty())
            JsonImporter::importToText(row.importsAs, text,
                                       options(Options::BEGIN_AND_END_OF_PARAGRAPH));
        EXPECT_EQ(content, show(text->getContent()));
        EXPECT_EQ(stamps, times(*text));
        EXPECT_EQ(names, personNames(*text));
    }
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's shadow memory doubles a peak, and its quarantine keeps freed blocks on top.
constexpr double kResultPeakAllowance = 4.0;
#elif defined(__SANITIZE_THREAD__)
constexpr double kResultPeakAllowance = 5.0;
#else
constexpr double kResultPeakAllowance = 1.0;
#endif

/// The resident set of this process in MB.
double residentMB() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

/// Imports the result into a new text in a child process, so that the peak is the import's own:
/// how far the child's peak resident set rose above what it held at its start (-1 when the
/// child did not report). The child's text is checked to hold `expectedLength` code units.
double importPeakAboveStartMB(const std::string& json, int expectedLength) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        // Free memory the parent left resident would hide what the import takes.
        ::malloc_trim(0);
        const double start = residentMB();
        auto project = ProjectRegistry::create();
        auto text = importtest::addText(project, u"t", kastr());
        JsonImporter::importToText(json, text, options(Options::NOWHERE));
        struct rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        const double peak = text->getContentLength() == expectedLength
                                ? static_cast<double>(usage.ru_maxrss) / 1024.0 - start
                                : -2;
        const bool written = ::write(pipeEnds[1], &peak, sizeof peak) == sizeof peak;
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    double peak = -1;
    if (pid > 0) {
        if (::read(pipeEnds[0], &peak, sizeof peak) != sizeof peak)
            peak = -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ::close(pipeEnds[0]);
    return peak;
}

// Large results cost no more than an outside file of their size may: four times its size, and
// no less than 300 MB.
TEST_F(JsonImporterTest, LargeResultsStayWithinTheirPeakBound) {
    const struct {
        const char* label;
        int tokens;
        bool speakerPerToken;
    } rows[] = {
        {"100,000 words of one speaker", 100000, false},
        {"100,000 speakers of one word each", 100000, true},
        // Near the size limit: a tree of the whole document took about 12 bytes per byte.
        {"500,000 words of one speaker", 500000, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        std::string json = "{\"results\":[";
        for (int i = 0; i < row.tokens; ++i)
            json += (i ? "," : "") +
                    token("word", std::to_string(i), std::to_string(i) + ".5", "word",
                          row.speakerPerToken ? "S" + std::to_string(i) : std::string("A"));
        json += "]}";
        // One speaker: a marker and its paragraph end around the words and their blanks; one
        // word per speaker: a marker, the word and a paragraph end per token.
        const int length = row.speakerPerToken ? row.tokens * 6 : 1 + row.tokens * 5;
        const double sizeMB = static_cast<double>(json.size()) / 1e6;
        const double peak = importPeakAboveStartMB(json, length);
        EXPECT_GE(peak, 0.0) << "the child imported a text of the expected length";
        EXPECT_LE(peak, std::max(4 * sizeMB, 300.0) * kResultPeakAllowance);
        std::printf("[ peak     ] %s (%.1f MB): %.1f MB above the start\n", row.label, sizeMB,
                    peak);
    }
}

// The saved project of an imported result is valid by the project schema and reads back to the
// same summary through the tool.
TEST_F(JsonImporterTest, SavedImportValidatesAndReadsBack) {
    JsonImporter::importToText(result({kHello, kComma, kWorld, token("word", "2", "3", "Hi", "B"),
                                       token("word", "7", "8", "again", "B")}),
                               text, options(Options::BEGIN_AND_END_OF_PARAGRAPH, Options::FIX));
    ASSERT_EQ(show(text->getContent()), "$@ Hello, world @/$@ Hi (...) again @/");
    katest::TempDir dir;
    const fs::path out = dir.path() / "imported.kaproject";
    {
        std::ofstream file(out, std::ios::binary);
        file << KaProjectWriter::printProject(project);
    }
    const auto q = [](const fs::path& p) { return "'" + p.string() + "'"; };
    std::string output;
    ASSERT_EQ(importtest::run("xmllint --noout --schema '" + KA_SOURCE_ROOT +
                                  "/data/schemas/kaproject-V3-project.xsd' " + q(out) + " 2>&1",
                              &output),
              0)
        << output;
    const std::string tool = std::string("'") + KA_PROJTOOL + "' ";
    const fs::path again = dir.path() / "again.kaproject";
    ASSERT_EQ(importtest::run(tool + "roundtrip " + q(out) + " " + q(again) + " 2>&1", &output), 0)
        << output;
    std::string first, second;
    ASSERT_EQ(importtest::run(tool + "dump " + q(out), &first), 0);
    ASSERT_EQ(importtest::run(tool + "dump " + q(again), &second), 0);
    EXPECT_EQ(first, second);
    for (const char* part : {"Person 1", "Person 2", "1000"})
        EXPECT_NE(first.find(part), std::string::npos) << part << "\n" << first;
}

} // namespace
