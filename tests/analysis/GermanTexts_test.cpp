// German texts the program fills with numbers and names, as a German user sees them.

#include "AnalysisFixture.h"

#include "analysis/FrequenceAbsoluteData.h"
#include "analysis/PercentagesData.h"
#include "data/Comment.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "uitexts/UiTexts.h"

#include "common/language_texts.h"

#include <functional>
#include <string>

using namespace analysistest;

namespace {

class GermanTextsTest : public AnalysisFixture {
protected:
    katest::LanguageTexts german{"de"};

    void coding(const std::shared_ptr<Document>& document, const Range& range,
                const std::shared_ptr<Code>& c) {
        PassageRegistry::insert(PassageRegistry::create(document, range, c), false);
    }
    /// A comment on the text at `at` with one memo.
    void memoAt(const std::shared_ptr<Text>& text, int at) {
        auto comment = PassageRegistry::create(text, Range(at, 2));
        PassageRegistry::insert(comment, false);
        auto memo = DocumentRegistry::createMemo(comment, u"memo", {0});
        comment->insertMemo(memo, -1);
        DocumentRegistry::insert(memo, -1, project, false);
    }
};

} // namespace

TEST_F(GermanTextsTest, FilledTextsReadAsGerman) {
    // Text "A" with three memos; text "B" with one passage each of the codes X, Y and Z.
    const auto a = text(u"A");
    for (int at : {0, 5, 10})
        memoAt(a, at);
    const auto b = text(u"B");
    const auto X = code(u"X"), Y = code(u"Y"), Z = code(u"Z");
    coding(b, Range(0, 4), X);
    coding(b, Range(5, 4), Y);
    coding(b, Range(10, 4), Z);

    TableFilterData memos;
    memos.setTexts(std::vector{a});
    memos.setCodes(std::vector{project->getMemoCode()});
    FrequenceAbsoluteData frequencies;
    frequencies.calculateCells(memos);

    TableFilterData shares;
    shares.setTexts(std::vector{b});
    shares.setCodes(std::vector{X, Y, Z});
    PercentagesPerTextData perText;
    perText.calculateCells(shares);

    struct Case {
        const char* what;
        std::function<wxString()> produce;
        const char* expected;
    };
    const Case cases[] = {
        {"the word counter of a prompt, 12 of 300",
         [] { return wxString::Format(uiText("AI_DIALOG_PROMPT_WORD_LIMIT_COUNTER"), 12, 300); },
         "12 von 300 Wörtern"},
        {"taking over all four transcripts",
         [] { return wxString::Format(uiText("RYN_TAKE_OVER_ALL"), 4); }, "Alle 4 übernehmen"},
        // The German text names the text before the count, English the count first.
        {"the memo count of a text", [&] { return frequencies.getToolTip(0, 0); },
         "Im Text „A“ gibt es 3 Memo(s)."},
        {"a share of one in three, with a decimal comma", [&] { return perText.getToolTip(1, 0); },
         "33,33% der ausgewählten Textstellen aus Text \"B\" wurden zugeordnet zu Code \"Y\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.produce().utf8_string(), c.expected);
    }
}
