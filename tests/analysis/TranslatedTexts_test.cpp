// Translated texts the program fills with numbers and names, as a user of the language sees them.

#include "AnalysisFixture.h"

#include "analysis/FrequenceAbsoluteData.h"
#include "analysis/IntersectionData.h"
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

class TranslatedTextsTest : public AnalysisFixture {
protected:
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

TEST_F(TranslatedTextsTest, FilledTextsReadAsGerman) {
    const katest::LanguageTexts german("de");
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

TEST_F(TranslatedTextsTest, FilledTextsReadAsFrenchAndSpanish) {
    // X has four passages inside the one passage of Y; text "B" has one passage each of X, Y, Z.
    const auto t = text(u"Some words of a text long enough for four passages and more");
    const auto X = code(u"X"), Y = code(u"Y"), Z = code(u"Z");
    for (int at : {0, 5, 10, 15})
        coding(t, Range(at, 3), X);
    coding(t, Range(0, 20), Y);
    const auto b = text(u"B");
    coding(b, Range(0, 4), X);
    coding(b, Range(5, 4), Y);
    coding(b, Range(10, 4), Z);

    TableFilterData overlaps;
    overlaps.setTexts(std::vector{t});
    overlaps.setCodes(std::vector{X, Y});
    TableFilterData shares;
    shares.setTexts(std::vector{b});
    shares.setCodes(std::vector{X, Y, Z});

    struct Case {
        const char* language;
        const char* takeOver; // all three finished transcripts
        const char* intersection;
        const char* share;
    };
    const Case cases[] = {
        {"fr", "Tout reprendre (3)", "\"X\" intersecte 4 de fois avec \"Y\"",
         "33,33% des passages sélectionnés du texte \"B\" ont été attribués au code \"Y\""},
        {"es", "Aceptar todos (3)", "\"X\" se interseca 4 veces con \"Y\"",
         "33,33% de los pasajes de texto seleccionados del texto \"B\" se asignaron al código "
         "\"Y\""},
        // Turkish puts the number after both names and keeps its suffix after the percentage;
        // Portuguese puts it between the names.
        {"tr", "T\u00FCm\u00FCn\u00FC devral (3)", "\"X\" \"Y\" ile 4 kez kesi\u015Fiyor",
         "\"B\" metninden se\u00E7ilen metin pasajlar\u0131n\u0131n 33,33%'i \"Y\" koduna "
         "atand\u0131."},
        {"pt", "Assumir todos (3)", "\"X\" intersecta 4 vezes com \"Y\"",
         "33,33% das passagens de texto selecionadas do texto \"B\" foram atribu\u00EDdas ao "
         "c\u00F3digo \"Y\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const katest::LanguageTexts texts(c.language);
        IntersectionData intersections;
        intersections.calculateCells(overlaps);
        PercentagesPerTextData perText;
        perText.calculateCells(shares);
        EXPECT_EQ(wxString::Format(uiText("RYN_TAKE_OVER_ALL"), 3).utf8_string(), c.takeOver);
        EXPECT_EQ(intersections.getToolTip(0, 1).utf8_string(), c.intersection);
        EXPECT_EQ(perText.getToolTip(1, 0).utf8_string(), c.share);
    }

    // Names that look like tokens stand literally: each token is filled once, in one pass.
    const katest::LanguageTexts turkish("tr");
    X->setName(u"%number%");
    Y->setName(u"%text%");
    IntersectionData intersections;
    intersections.calculateCells(overlaps);
    EXPECT_EQ(intersections.getToolTip(0, 1).utf8_string(),
              "\"%number%\" \"%text%\" ile 4 kez kesi\u015Fiyor");
}
