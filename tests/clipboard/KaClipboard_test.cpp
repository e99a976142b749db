#include "ClipboardTestSupport.h"

#include "clipboard/ClipboardRtfWriter.h"
#include "clipboard/KaClipboard.h"
#include "data/Comment.h"
#include "data/PassageRegistry.h"

#include <gtest/gtest.h>

#include "common/language_texts.h"
#include "common/test_env.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace cliptest;

namespace {

const std::string frameStart = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n"
                               "{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}}\n"
                               "{\\colortbl ;\\red0\\green128\\blue192;}\n"
                               "\\f0\\fs24 ";
const kastr dos = u"\r\n";
// The English quote signs: a quotation mark and a hair space.
const std::string openSign = "\u201c\u200a";
const std::string closeSign = "\u200a\u201d";

/// The body of a document the clipboard wrote; "no frame" when it is not one.
std::string bodyOf(const std::string& rtf) {
    if (rtf.rfind(frameStart, 0) != 0 || rtf.size() < frameStart.size() + 2 ||
        rtf.substr(rtf.size() - 2) != "\n}")
        return "no frame";
    return rtf.substr(frameStart.size(), rtf.size() - frameStart.size() - 2);
}

/// A backend the test reaches while a clipboard owns it; several clipboards may share one
/// memory backend, as running instances of the program share the system clipboard.
class SharedBackend : public ClipboardBackend {
public:
    explicit SharedBackend(std::shared_ptr<MemoryClipboardBackend> memory)
        : memory_(std::move(memory)) {}
    bool write(const ClipboardBackendData& data) override {
        ++writes;
        return refuse ? false : memory_->write(data);
    }
    std::optional<ClipboardBackendData> read() const override { return memory_->read(); }

    bool refuse = false;
    int writes = 0;

private:
    std::shared_ptr<MemoryClipboardBackend> memory_;
};

} // namespace

class KaClipboardTest : public ClipboardFixture {
protected:
    void SetUp() override {
        ClipboardFixture::SetUp();
        auto owned = std::make_unique<SharedBackend>(memory);
        backend = owned.get();
        clipboard = std::make_unique<KaClipboard>(std::move(owned));
    }
    std::optional<ClipboardBackendData> written() const { return memory->read(); }

    std::shared_ptr<MemoryClipboardBackend> memory = std::make_shared<MemoryClipboardBackend>();
    SharedBackend* backend = nullptr;
    std::unique_ptr<KaClipboard> clipboard;
};

struct CopyCase {
    const char* name;
    std::string content;
    std::function<void(KaClipboardTest&, const std::shared_ptr<Text>&)> setup;
    std::vector<std::pair<int, int>> selections;
    SelectionCopyType type;
    std::string plainWritten; ///< what other programs get
    std::string body;         ///< of the RTF
    std::string combined;     ///< a combined paste into a memo
};

TEST_F(KaClipboardTest, CopiesTextRtfAndTokenAndPastesTheHeldContent) {
    using enum SelectionCopyType;
    const std::vector<CopyCase> cases = {
        {"touching selections with references",
         "alpha beta gamma",
         nullptr,
         {{0, 6}, {6, 4}},
         WITH_REFERENCE,
         openSign + "alpha \r\nbeta" + closeSign + " (Interview, Paragraph 1)",
         "\\u8220?\\u8202?alpha \\line\nbeta\\u8202?\\u8221? (Interview, Paragraph 1)",
         openSign + "alpha ¶beta" + closeSign +
             " (Interview, Paragraph 1) | starts 9 | styles  | ts | "
             "persons"},
        {"separate selections with references",
         "alpha beta¶gamma",
         nullptr,
         {{0, 5}, {11, 5}},
         WITH_REFERENCE,
         openSign + "alpha" + closeSign + " (Interview, Paragraph 1)\r\n" + openSign + "gamma" +
             closeSign + " (Interview, Paragraph 2)",
         "\\u8220?\\u8202?alpha\\u8202?\\u8221? (Interview, Paragraph 1)\\line\n\\u8220?\\u8202?"
         "gamma\\u8202?\\u8221? (Interview, Paragraph 2)",
         openSign + "alpha" + closeSign + " (Interview, Paragraph 1)¶" + openSign + "gamma" +
             closeSign + " (Interview, Paragraph 2) | starts 35 | styles  | ts | persons"},
        {"a selection beginning with a paragraph separator",
         "one¶two",
         nullptr,
         {{0, 2}, {3, 4}},
         WITHOUT_REFERENCE,
         "on\r\ntwo",
         "on\\par\ntwo",
         "on¶two | starts 3 | styles  | ts | persons"},
        {"paragraphs inside a selection reach other programs as line ends",
         "a¶b¶¶c",
         nullptr,
         {{0, 6}},
         WITHOUT_REFERENCE,
         "a\r\nb\r\n\r\nc",
         "a\\par\nb\\par\n\\par\nc",
         "a¶b¶¶c | starts 2,4,5 | styles  | ts | persons"},
        {"no selections",
         "abc",
         nullptr,
         {},
         WITHOUT_REFERENCE,
         "",
         "",
         " | starts  | styles  | ts "
         "| persons"},
        {"empty selections are passed over",
         "abc",
         nullptr,
         {{1, 0}, {0, 2}},
         WITHOUT_REFERENCE,
         "ab",
         "ab",
         "ab | starts  | styles  | ts | persons"},
        {"three selections with a style moved",
         "aa bb cc",
         [](KaClipboardTest&, const std::shared_ptr<Text>& t) {
             t->getStyles().addStyle(Range(6, 2), STYLE_BOLD);
         },
         {{0, 2}, {3, 2}, {6, 2}},
         WITHOUT_REFERENCE,
         "aa\r\nbb\r\ncc",
         "aa\\line\nbb\\line\n\\b cc\\b0 ",
         "aa¶bb¶cc | starts 3,6 | styles 1@6+2 | ts | persons"},
        {"speakers and timestamps become text",
         "@Hi §now",
         [](KaClipboardTest& f, const std::shared_ptr<Text>& t) {
             f.speaker(t, u"Ann", 0, 8);
             t->getTimestampsRef() = {{4, Timestamp(61000)}};
         },
         {{0, 8}},
         WITHOUT_REFERENCE,
         "Ann: Hi #00:01:01#now",
         "Ann: Hi #00:01:01#now",
         "Ann: Hi #00:01:01#now | starts  | styles  | ts | persons"},
        {"a style beyond the content",
         "abc",
         [](KaClipboardTest&, const std::shared_ptr<Text>& t) {
             t->getStyles().addStyle(Range(2, 40), STYLE_STRIKETHROUGH);
         },
         {{0, 3}},
         WITHOUT_REFERENCE,
         "abc",
         "ab\\strike c\\strike0 ",
         "abc | starts  | styles 8@2+1 | ts | persons"},
    };
    auto memoTarget = memoOf(text("memo owner", u"Owner"), "");
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = text(c.content);
        if (c.setup)
            c.setup(*this, t);
        std::vector<std::shared_ptr<Selection>> selections;
        for (const auto& [start, length] : c.selections)
            selections.push_back(sel(t, start, length));
        ASSERT_TRUE(clipboard->copy(selections, notation, c.type, dos));
        const auto data = written();
        ASSERT_TRUE(data);
        EXPECT_EQ(n(data->plainText), c.plainWritten);
        EXPECT_EQ(bodyOf(data->rtf), c.body);
        EXPECT_EQ(data->internalData, clipboard->getToken());
        const ClipboardReadResult read = clipboard->read();
        ASSERT_TRUE(read.content);
        EXPECT_EQ(read.text, data->plainText);
        // The held text keeps its paragraph separators; only other programs get line ends.
        EXPECT_EQ(kastr(read.content->separator), kastr(PAR_SIGN));
        EXPECT_EQ(describe(clipboard->materializeCombinedFor(memoTarget)), c.combined);
        EXPECT_EQ(clipboard->materializeFor(memoTarget).size(), read.content->selections.size());
        DocumentRegistry::remove(t); // the next case's text takes the same title
    }
}

// Pasted one by one, each held selection keeps its own positions: its styles, timestamps and
// speakers are not moved by the selections before it, and its paragraph starts are its
// snapshot's (0 among them), not recounted from separators.
TEST_F(KaClipboardTest, EachHeldSelectionMaterializesOnItsOwn) {
    auto t = text("@aa bb¶@§cc dd");
    speaker(t, u"Ann", 0, 7);
    speaker(t, u"Ben", 7, 7);
    t->getTimestampsRef() = {{8, Timestamp(2000)}};
    t->getStyles().addStyle(Range(4, 2), STYLE_BOLD);
    t->getStyles().addStyle(Range(12, 2), STYLE_ITALIC);
    ASSERT_TRUE(clipboard->copy({sel(t, 0, 3), sel(t, 3, 3), sel(t, 7, 7)}, notation,
                                SelectionCopyType::WITH_REFERENCE, dos));
    auto target = text("target", u"Target");
    std::vector<std::string> parts;
    for (const auto& part : clipboard->materializeFor(target))
        parts.push_back(describe(part));
    EXPECT_EQ(parts, (std::vector<std::string>{
                         openSign + "aa | starts  | styles  | ts | persons 2=Ann",
                         " bb" + closeSign +
                             " (Interview, Paragraph 1) | starts  | styles 1@1+2 "
                             "| ts | persons",
                         openSign + "§cc dd" + closeSign +
                             " (Interview, Paragraph 2) | starts  | styles 2@6+2 | ts 2=2000 | "
                             "persons 2=Ben"}));
    // Without prefix and suffix the snapshot's starts are mapped.
    ASSERT_TRUE(clipboard->copy({sel(t, 0, 14), sel(t, 7, 3)}, notation,
                                SelectionCopyType::WITHOUT_REFERENCE, dos));
    parts.clear();
    for (const auto& part : clipboard->materializeFor(target))
        parts.push_back(describe(part));
    EXPECT_EQ(parts, (std::vector<std::string>{
                         "aa bb¶§cc dd | starts 0,6 | styles 1@3+2 2@10+2 | ts 6=2000 | persons "
                         "0=Ann 6=Ben",
                         "§c | starts 0 | styles  | ts 0=2000 | persons 0=Ben"}));
}

// A run of references takes in only selections of one document: a selection of another text
// that starts where the previous one ends opens a run of its own.
TEST_F(KaClipboardTest, ARunOfReferencesStaysInOneDocument) {
    auto first = text("alpha beta", u"First");
    auto second = text("0123456789gamma", u"Second");
    ASSERT_TRUE(clipboard->copy({sel(first, 0, 10), sel(second, 10, 5)}, notation,
                                SelectionCopyType::WITH_REFERENCE, dos));
    EXPECT_EQ(n(written()->plainText), openSign + "alpha beta" + closeSign +
                                           " (First, Paragraph 1)\r\n" + openSign + "gamma" +
                                           closeSign + " (Second, Paragraph 1)");
}

TEST_F(KaClipboardTest, HeldPlainTextKeepsParagraphSeparators) {
    auto t = text("a¶b");
    ASSERT_TRUE(
        clipboard->copy({sel(t, 0, 3)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    EXPECT_EQ(n(clipboard->read().content->plainText), "a¶b");
    EXPECT_EQ(n(written()->plainText), "a\r\nb");
}

TEST_F(KaClipboardTest, TokensAreUnguessableAndCountUp) {
    const std::string first = KaClipboard::createToken();
    const std::string second = KaClipboard::createToken();
    const std::string start = "ka-clipboard-";
    ASSERT_EQ(first.rfind(start, 0), 0u);
    const std::size_t dash = first.rfind('-');
    const std::string random = first.substr(start.size(), dash - start.size());
    // A UUID drawn from the system's random source, the same for the whole process.
    EXPECT_EQ(random.size(), 36u);
    EXPECT_EQ(random.find_first_not_of("0123456789abcdef-"), std::string::npos);
    EXPECT_EQ(second.substr(0, dash + 1), first.substr(0, dash + 1));
    EXPECT_EQ(std::stoull(second.substr(dash + 1)), std::stoull(first.substr(dash + 1)) + 1);
    EXPECT_EQ(first.substr(dash + 1).find_first_not_of("0123456789"), std::string::npos);
    EXPECT_NE(first[dash + 1], '0');

    // Another running instance draws its own random part: even with the same count its
    // tokens differ from ours.
    katest::TempDir dir;
    const std::filesystem::path file = dir / "token";
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    const auto run = katest::runCommand("KA_TOKEN_PROBE=" + katest::shellQuote(file.string()) +
                                        " " + katest::shellQuote(self.string()) +
                                        " --gtest_filter=KaClipboardTokenProbe.*");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string other = katest::readFile(file);
    ASSERT_EQ(other.rfind(start, 0), 0u) << other;
    EXPECT_NE(other.substr(start.size(), 36), random);
}

/// Writes a token where KA_TOKEN_PROBE names (run by the test above in a process of its own).
TEST(KaClipboardTokenProbe, MakesATokenInAProcessOfItsOwn) {
    const std::string token = KaClipboard::createToken();
    EXPECT_EQ(token.rfind("ka-clipboard-", 0), 0u);
    if (const char* file = std::getenv("KA_TOKEN_PROBE"))
        katest::writeFile(file, token);
}

TEST_F(KaClipboardTest, AnotherProgramsCopyPastesAsPlainText) {
    auto t = text("@rich¶text");
    speaker(t, u"Ann", 0, 5);
    ASSERT_TRUE(
        clipboard->copy({sel(t, 0, 10)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    memory->setExternalText(k("foreign¶two"));
    const ClipboardReadResult read = clipboard->read();
    EXPECT_EQ(n(read.text), "foreign¶two");
    EXPECT_FALSE(read.content);
    EXPECT_EQ(describe(clipboard->materializeCombinedFor(t)),
              "foreign¶two | starts 8 | styles  | ts | persons | plain");
    const auto each = clipboard->materializeFor(t);
    ASSERT_EQ(each.size(), 1u);
    EXPECT_EQ(describe(each[0]), "foreign¶two | starts 8 | styles  | ts | persons | plain");
    // The held content comes back once the clipboard carries the token again.
    memory->write({u"anything", clipboard->getToken(), ""});
    EXPECT_TRUE(clipboard->read().content);
}

TEST_F(KaClipboardTest, OnlyReferencesEmptyTheClipboard) {
    auto t = text("alpha¶beta");
    ASSERT_TRUE(
        clipboard->copy({sel(t, 0, 5)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    ASSERT_TRUE(clipboard->read().content);
    ASSERT_TRUE(clipboard->copy({sel(t, 0, 5), sel(t, 6, 4)}, notation,
                                SelectionCopyType::ONLY_REFERENCE, dos));
    EXPECT_EQ(written(), (ClipboardBackendData{u"(Interview, Paragraph 1)\r\n(Interview, "
                                               u"Paragraph 2)",
                                               "", ""}));
    EXPECT_TRUE(clipboard->getToken().empty());
    EXPECT_FALSE(clipboard->read().content);
}

TEST_F(KaClipboardTest, AMemoCopiedWithItsCommentsEndIsMarked) {
    auto t = text("alpha beta gamma");
    auto comment = PassageRegistry::create(t, Range(6, 4));
    PassageRegistry::insert(comment, false);
    auto memo = DocumentRegistry::createMemo(comment, u"a note", {0});
    comment->addMemo(memo);
    auto loose = memoOf(text("other"), "loose");

    ASSERT_TRUE(clipboard->copy({sel(t, 0, 10), sel(memo, 0, 6), sel(loose, 0, 5)}, notation,
                                SelectionCopyType::WITH_REFERENCE, dos));
    // The memo copied with its comment's end stands inside that text's quotation, which the
    // reference closes after it; a memo whose comment is not copied is quoted on its own.
    EXPECT_EQ(n(written()->plainText), openSign + "alpha beta\r\n[MEMO: a note]" + closeSign +
                                           " (Interview, Paragraph 1)\r\n" + openSign + "loose" +
                                           closeSign + " (Comment on Text: Interview_1)");
    EXPECT_EQ(describe(clipboard->materializeCombinedFor(t)),
              openSign + "alpha beta¶[MEMO: a note]" + closeSign + " (Interview, Paragraph 1)¶" +
                  openSign + "loose" + closeSign +
                  " (Comment on Text: Interview_1) | starts 13,55 | styles  | ts | persons");

    // A memo whose comment's end is not copied is not marked.
    ASSERT_TRUE(clipboard->copy({sel(t, 0, 8), sel(memo, 0, 6)}, notation,
                                SelectionCopyType::WITHOUT_REFERENCE, dos));
    EXPECT_EQ(n(written()->plainText), "alpha be\r\na note");
}

TEST_F(KaClipboardTest, TwoInstancesNeverPasteTheirOwnStaleContent) {
    // Two clipboards over one system clipboard stand for two running programs.
    auto owned = std::make_unique<SharedBackend>(memory);
    KaClipboard second(std::move(owned));
    auto t = text("@first¶@second");
    speaker(t, u"Ann", 0, 7);
    speaker(t, u"Ben", 7, 7);
    auto target = text("target");

    ASSERT_TRUE(
        clipboard->copy({sel(t, 0, 6)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    ASSERT_TRUE(second.copy({sel(t, 7, 7)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    EXPECT_NE(clipboard->getToken(), second.getToken());
    // The first pastes the second's copy as plain text, not its own held content.
    EXPECT_EQ(describe(clipboard->materializeCombinedFor(target)),
              "Ben: second | starts  | styles  | ts | persons | plain");
    EXPECT_EQ(describe(second.materializeCombinedFor(target)),
              "second | starts  | styles  | ts | persons 0=Ben");

    ASSERT_TRUE(
        clipboard->copy({sel(t, 0, 6)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    EXPECT_EQ(describe(second.materializeCombinedFor(target)),
              "Ann: first | starts  | styles  | ts | persons | plain");
    EXPECT_EQ(describe(clipboard->materializeCombinedFor(target)),
              "first | starts  | styles  | ts | persons 0=Ann");
}

TEST_F(KaClipboardTest, ForeignOwnFormatBytesAreNotOurs) {
    auto t = text("abc");
    ASSERT_TRUE(
        clipboard->copy({sel(t, 0, 3)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    const std::string token = clipboard->getToken();
    std::string changed = token;
    changed.back() = changed.back() == '1' ? '2' : '1';
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty own format", ""},
        {"one byte more", token + "0"},
        {"one byte less", token.substr(0, token.size() - 1)},
        {"one byte changed", changed},
        {"the token with a terminator", token + std::string(1, '\0')},
        {"the counter alone, as an old program version wrote it", "ka-clipboard-1"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        memory->write({u"text", bytes, "{\\rtf1 x}"});
        const ClipboardReadResult read = clipboard->read();
        EXPECT_EQ(read.text, u"text");
        EXPECT_FALSE(read.content);
    }
    memory->write({u"text", token, ""});
    EXPECT_TRUE(clipboard->read().content);
}

TEST_F(KaClipboardTest, NoDataOnTheClipboard) {
    memory->clear();
    const ClipboardReadResult read = clipboard->read();
    EXPECT_TRUE(read.text.empty());
    EXPECT_FALSE(read.content);
    EXPECT_EQ(describe(clipboard->materializeCombinedFor(text("x"))),
              " | starts  | styles  | ts | persons | plain");

    auto t = text("abc");
    ASSERT_TRUE(
        clipboard->copy({sel(t, 0, 3)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    memory->clear();
    EXPECT_FALSE(clipboard->read().content);
}

TEST_F(KaClipboardTest, ARefusedCopyEmptiesTheClipboard) {
    auto t = text("abc");
    ASSERT_TRUE(
        clipboard->copy({sel(t, 0, 3)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    const std::string heldToken = clipboard->getToken();
    backend->refuse = true;
    EXPECT_FALSE(
        clipboard->copy({sel(t, 1, 2)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    EXPECT_TRUE(clipboard->getToken().empty());
    // The system clipboard still carries the earlier token, but the content is gone.
    ASSERT_EQ(written()->internalData, heldToken);
    EXPECT_FALSE(clipboard->read().content);
    EXPECT_FALSE(clipboard->copy({sel(t, 1, 2)}, notation, SelectionCopyType::ONLY_REFERENCE, dos));

    backend->refuse = false;
    EXPECT_TRUE(
        clipboard->copy({sel(t, 1, 2)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    EXPECT_TRUE(clipboard->read().content);
}

TEST_F(KaClipboardTest, TheSnapshotPastesAfterTheSourceWasDeleted) {
    auto t = text("@gone¶soon");
    speaker(t, u"Ann", 0, 6);
    t->getStyles().addStyle(Range(1, 4), STYLE_ITALIC);
    ASSERT_TRUE(
        clipboard->copy({sel(t, 0, 10)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    PassageRegistry::removeAll(t.get());
    PersonRegistry::removeAll(t.get());
    DocumentRegistry::remove(t);
    const std::weak_ptr<Text> watch = t;
    t.reset();
    ASSERT_TRUE(watch.expired());
    EXPECT_EQ(describe(clipboard->materializeCombinedFor(text("target"))),
              "gone¶soon | starts 5 | styles 2@0+4 | ts | persons 0=Ann");
}

TEST_F(KaClipboardTest, LoneSurrogatesAreEscapedNotRefused) {
    auto t = text("x");
    const kastr broken{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    t->setContent(broken, {0});
    ASSERT_TRUE(
        clipboard->copy({sel(t, 0, 4)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    EXPECT_EQ(written()->plainText, broken);
    EXPECT_EQ(bodyOf(written()->rtf), "a\\u-10240?b\\u-9216?");
    EXPECT_EQ(clipboard->materializeCombinedFor(t).text, broken);
}

// Other programs get every marker written out or left out: a speaker marker without person and
// a timestamp marker without a visible timestamp would show there as boxes. The program's own
// held content keeps them, so that a paste inside the program restores them.
TEST_F(KaClipboardTest, OtherProgramsGetNoMarkerCharacters) {
    auto t = text("@Hi §there¶@You §now");
    speaker(t, u"Anna", 0, 10);
    t->getTimestampsRef() = {{4, Timestamp(61000)}};
    ASSERT_TRUE(
        clipboard->copy({sel(t, 0, 20)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    const auto data = written();
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(Converter::kastr2str(data->plainText), "Anna: Hi #00:01:01#there\r\nYou now");
    EXPECT_EQ(bodyOf(data->rtf), "Anna: Hi #00:01:01#there\\par\nYou now");
    for (const kachar marker : {TS_CHAR, PERSON_CHAR}) {
        EXPECT_EQ(data->plainText.find(marker), kastr::npos);
        EXPECT_EQ(data->rtf.find("\\u" + std::to_string(int(marker) - 0x10000) + "?"),
                  std::string::npos);
    }
    const ClipboardReadResult held = clipboard->read();
    ASSERT_TRUE(held.content.has_value());
    EXPECT_EQ(n(held.content->plainText), "Anna: Hi #00:01:01#there¶@You §now");
}

// A copy after a longer one hands the backend exactly what a fresh clipboard would: nothing of
// the earlier copy's text, RTF or token is left behind in the record.
TEST_F(KaClipboardTest, ACopyAfterALongerOneWritesOnlyItsOwnData) {
    auto t = text("alpha beta¶gamma delta epsilon¶zeta");
    t->getStyles().addStyle(Range(6, 4), STYLE_BOLD);
    ASSERT_TRUE(
        clipboard->copy({sel(t, 0, 35)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    const std::string firstToken = clipboard->getToken();
    ASSERT_TRUE(
        clipboard->copy({sel(t, 11, 5)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    const std::optional<ClipboardBackendData> second = written();

    auto freshMemory = std::make_shared<MemoryClipboardBackend>();
    KaClipboard fresh(std::make_unique<SharedBackend>(freshMemory));
    ASSERT_TRUE(fresh.copy({sel(t, 11, 5)}, notation, SelectionCopyType::WITHOUT_REFERENCE, dos));
    const std::optional<ClipboardBackendData> alone = freshMemory->read();

    ASSERT_TRUE(second && alone);
    EXPECT_EQ(second->plainText, u"gamma");
    EXPECT_EQ(second->plainText, alone->plainText);
    EXPECT_EQ(second->rtf, alone->rtf);
    EXPECT_EQ(second->internalData, clipboard->getToken());
    EXPECT_NE(second->internalData, firstToken);
    EXPECT_EQ(describe(clipboard->materializeCombinedFor(text("target"))),
              "gamma | starts  | styles  | ts | persons");
}

// A copied passage stands between the quote signs of the UI language, which the program joins
// to it without a space of its own, the reference after a blank in parentheses, a range of
// paragraphs as "<word> 3 - 5"; the short information of a comment uses the same signs. German
// signs touch the passage, French guillemets hold one no-break space inside, Spanish, Turkish and
// Portuguese use the English signs with their hair spaces.
TEST_F(KaClipboardTest, QuoteSignsAndReferencesOfEachLanguage) {
    struct Case {
        const char* language;
        std::string open, close, paragraph;
    };
    const Case cases[] = {
        {"de", "\u201e", "\u201c", "Absatz"},
        {"fr", "\u00ab\u00a0", "\u00a0\u00bb", "Paragraphe"},
        {"es", openSign, closeSign, "P\u00e1rrafo"},
        {"tr", openSign, closeSign, "Paragraf"},
        {"pt", openSign, closeSign, "Par\u00e1grafo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const katest::LanguageTexts texts(c.language);
        // Each language its own text (a second text of the same name would be renamed).
        const std::string title = std::string("Interview ") + c.language;
        auto t = text("eins¶zwei¶drei¶vier¶fünf", Converter::str2kastr(title));
        ASSERT_TRUE(
            clipboard->copy({sel(t, 10, 14)}, notation, SelectionCopyType::WITH_REFERENCE, dos));
        EXPECT_EQ(n(written()->plainText), c.open + "drei\r\nvier\r\nfünf" + c.close + " (" +
                                               title + ", " + c.paragraph + " 3 - 5)");
        ASSERT_TRUE(
            clipboard->copy({sel(t, 5, 4)}, notation, SelectionCopyType::WITH_REFERENCE, dos));
        EXPECT_EQ(n(written()->plainText),
                  c.open + "zwei" + c.close + " (" + title + ", " + c.paragraph + " 2)");
        EXPECT_EQ(n(Comment(t, Range(5, 4)).getShortInfo()),
                  "- " + c.open + "zwei" + c.close + " -");
    }
}

// The reference lines of memos in French and Spanish: the language's label, exactly one colon
// (the program's own) and the owner's reference.
TEST_F(KaClipboardTest, MemoReferenceLinesOfFrenchAndSpanish) {
    struct Case {
        const char* language;
        std::string partOfMemo, wholeMemo, textMemo;
    };
    const Case cases[] = {
        {"fr", "du memo dans: fr, Paragraphe 2", "Memo dans: fr, Paragraphe 2",
         "Commentaire \u00e0 texte: fr"},
        {"es", "Del memo en: es, P\u00e1rrafo 2", "Memo en: es, P\u00e1rrafo 2",
         "Comentario de Texto: es"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const katest::LanguageTexts texts(c.language);
        auto t = text("eins¶zwei", Converter::str2kastr(c.language));
        auto comment = PassageRegistry::create(t, Range(5, 4));
        PassageRegistry::insert(comment, false);
        auto memo = DocumentRegistry::createMemo(comment, u"a note", {0});
        comment->insertMemo(memo, -1);
        const auto textMemo = memoOf(t, "about the text");
        for (const auto& [line, expected] :
             {std::pair{memo->getReferenceString(Range(0, 2)), c.partOfMemo},
              {memo->getReferenceString(Range(0, 6)), c.wholeMemo},
              {textMemo->getReferenceString(Range(0, 3)), c.textMemo}}) {
            EXPECT_EQ(n(line), expected);
            EXPECT_EQ(std::count(line.begin(), line.end(), u':'), 1) << n(line);
        }
    }
}
