// The factory and the calculations on top of the absolute frequencies: percentages per text
// and per code, and occurrence per text.
#include "AnalysisFixture.h"

#include "analysis/FrequenceAbsoluteData.h"
#include "analysis/IntersectionData.h"
#include "analysis/OccurencePerTextData.h"
#include "analysis/PercentagesData.h"
#include "analysis/TableDataFactory.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "common/other_locale.h"
#include "common/test_env.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "prefs/Inits.h"
#include "prefs/LanguageTables.h"
#include "uitexts/UiTexts.h"

#include <wx/uilocale.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <set>

using namespace analysistest;

namespace {

/// A text of 300 characters, so that 250 codings of one character fit.
const kastr CONTENT = [] {
    kastr s;
    for (int i = 0; i < 30; ++i)
        s += u"word word ";
    return s;
}();

/// A tool-tip text of the active table with its placeholders filled.
std::string filled(const char* key, const std::map<std::string, std::string>& values) {
    std::string text = uiText(key).utf8_string();
    for (const auto& [placeholder, value] : values) {
        for (std::size_t at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + value.size()))
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

class CalculationTest : public AnalysisFixture {
protected:
    void SetUp() override {
        AnalysisFixture::SetUp();
        registerUiTextTables();
        Inits::setLanguage();
    }
    std::shared_ptr<Text> longText(const kastr& title) {
        auto result = DocumentRegistry::createText(title, CONTENT, {0}, project);
        DocumentRegistry::insert(result, -1, project, false);
        return result;
    }
    void codings(const std::shared_ptr<Document>& document, const std::shared_ptr<Code>& c,
                 int count) {
        for (int i = 0; i < count; ++i) {
            auto coding = PassageRegistry::create(document, Range(i, 1), c);
            PassageRegistry::insert(coding, false);
        }
    }
    static std::string label(TableData& table, int column, int row) {
        return table.getLabel(column, row).utf8_string();
    }
    static std::string tip(TableData& table, int column, int row) {
        return table.getToolTip(column, row).utf8_string();
    }
};

} // namespace

TEST_F(CalculationTest, TheFactoryMakesEachCalculation) {
    for (int value : {0, 6, -1}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(TableDataFactory::create(static_cast<Calculation>(value)), nullptr);
    }
    const std::map<Calculation, int> types{{Calculation::FREQUENCY_ABSOLUTE, 1},
                                           {Calculation::PERCENTAGES_PER_TEXT, 1},
                                           {Calculation::PERCENTAGES_PER_CODE, 1},
                                           {Calculation::OCCURRENCE_PER_TEXT, 1},
                                           {Calculation::INTERSECTIONS, 2}};
    for (const auto& [calculation, type] : types) {
        SCOPED_TRACE(static_cast<int>(calculation));
        auto first = TableDataFactory::create(calculation);
        auto second = TableDataFactory::create(calculation);
        ASSERT_NE(first, nullptr);
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(first->getCalculation(), calculation);
        EXPECT_EQ(first->getCalculationType(), type);
        EXPECT_FALSE(first->isActive());
        EXPECT_EQ(first->size(), 0u);
        // The frequency-based family is what callers may treat as absolute frequencies.
        EXPECT_EQ(dynamic_cast<FrequenceAbsoluteData*>(first.get()) != nullptr, type == 1);
        EXPECT_EQ(dynamic_cast<IntersectionData*>(first.get()) != nullptr, type == 2);
    }
    EXPECT_NE(dynamic_cast<OccurencePerTextData*>(
                  TableDataFactory::create(Calculation::OCCURRENCE_PER_TEXT).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<PercentagesPerCodeData*>(
                  TableDataFactory::create(Calculation::PERCENTAGES_PER_CODE).get()),
              nullptr);
}

TEST_F(CalculationTest, PercentagesOfTheEdgeCases) {
    // X: 3 passages in a, 1 in b (75 and 25 per code). Y, Z, W: one passage each in c
    // (33.33 per text). V: 249 in d and 1 in e (99.6 and 0.4 per code).
    const auto X = code(u"X"), Y = code(u"Y"), Z = code(u"Z"), W = code(u"W"), V = code(u"V");
    const auto a = longText(u"a"), b = longText(u"b"), c = longText(u"c"), d = longText(u"d"),
               e = longText(u"e");
    codings(a, X, 3);
    codings(b, X, 1);
    codings(c, Y, 1);
    codings(c, Z, 1);
    codings(c, W, 1);
    codings(d, V, 249);
    codings(e, V, 1);
    TableFilterData filter;
    filter.setTexts(std::vector{a, b, c, d, e});
    filter.setCodes(std::vector{X, Y, Z, W, V});
    PercentagesPerCodeData perCode;
    perCode.calculateCells(filter);
    PercentagesPerTextData perText;
    perText.calculateCells(filter);
    enum { cX, cY, cZ, cW, cV };
    enum { rA, rB, rC, rD, rE };

    struct Case {
        const char* name;
        TableData* table;
        int column, row;
        const char* label;
        const char* key;      // the tool tip's text key
        const char* number;   // its number
        const char* codeName; // "" when the text names no code
        const char* textName; // "" when it names no text
    };
    const Case cases[] = {
        {"per code: 3 of 4", &perCode, cX, rA, "75%",
         "CALCULATION_PERCENTAGES_PER_CODE_CELL_TOOLTIP", "75%", "X", "a"},
        {"per code: 1 of 4", &perCode, cX, rB, "25%",
         "CALCULATION_PERCENTAGES_PER_CODE_CELL_TOOLTIP", "25%", "X", "b"},
        {"per code: the code's total is 100% with its count", &perCode, cX, -1, "100%",
         "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_ROW_TOOLTIP", "4", "X", ""},
        {"per code: 249 of 250 rounds up in the label only", &perCode, cV, rD, "100%",
         "CALCULATION_PERCENTAGES_PER_CODE_CELL_TOOLTIP", "99.6%", "V", "d"},
        {"per code: 1 of 250 is above 0", &perCode, cV, rE, "0%",
         "CALCULATION_PERCENTAGES_PER_CODE_CELL_TOOLTIP", "0.4%", "V", "e"},
        {"per code: a row total against the grand total of 257", &perCode, -1, rA, "1%",
         "CALCULATION_PERCENTAGES_PER_CODE_AGGREGATION_COL_TOOLTIP_TEXT", "1.17%", "", "a"},
        {"per code: a missing cell", &perCode, cY, rA, "-",
         "CALCULATION_PERCENTAGES_PER_CODE_CELL_TOOLTIP", "0%", "Y", "a"},
        {"per code: the grand total", &perCode, -1, -1, "100%",
         "CALCULATION_PERCENTAGES_PER_CODE_GLOBAL_AGGREGATION_TOOLTIP", "", "", ""},
        {"per text: 1 of 3", &perText, cY, rC, "33%",
         "CALCULATION_PERCENTAGES_PER_TEXT_CELL_TOOLTIP", "33.33%", "Y", "c"},
        {"per text: the text's total is 100% with its count", &perText, -1, rC, "100%",
         "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_COL_TOOLTIP_TEXT", "3", "", "c"},
        {"per text: 3 of 4 in a", &perText, cX, rA, "100%",
         "CALCULATION_PERCENTAGES_PER_TEXT_CELL_TOOLTIP", "100%", "X", "a"},
        {"per text: a code's total against the grand total", &perText, cX, -1, "2%",
         "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_ROW_TOOLTIP", "1.56%", "X", ""},
        {"per text: a missing cell", &perText, cV, rA, "-",
         "CALCULATION_PERCENTAGES_PER_TEXT_CELL_TOOLTIP", "0%", "V", "a"},
        {"per text: the grand total", &perText, -1, -1, "100%",
         "CALCULATION_PERCENTAGES_PER_TEXT_GLOBAL_AGGREGATION_TOOLTIP", "", "", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(label(*test.table, test.column, test.row), test.label);
        EXPECT_EQ(tip(*test.table, test.column, test.row),
                  filled(test.key, {{"%number%", test.number},
                                    {"%code%", test.codeName},
                                    {"%text%", test.textName}}));
    }
    // The shares are held exactly as computed: count × 100 / total per text, count / total ×
    // 100 per code.
    EXPECT_EQ(perText.find(cY, rC)->doubleValue, 1.0 * 100.0 / 3.0);
    EXPECT_EQ(perCode.find(cV, rE)->doubleValue, 1.0 / 250.0 * 100.0);
    EXPECT_EQ(perCode.find(cV, rE)->kind, BaseTypeDataEntry::FLOATING);
    EXPECT_EQ(perCode.find(cV, rE)->intValue, 1);

    // With no counts at all the grand total is missing.
    TableFilterData empty;
    empty.setTexts(std::vector{a});
    empty.setCodes(std::vector{Y});
    PercentagesPerTextData none;
    none.calculateCells(empty);
    EXPECT_EQ(label(none, -1, -1), "-");
    EXPECT_EQ(label(none, -1, 0), "-");
}

TEST_F(CalculationTest, PercentagesFollowEveryChange) {
    const auto X = code(u"X"), Y = code(u"Y");
    const auto a = longText(u"a"), b = longText(u"b");
    codings(a, X, 1);
    codings(a, Y, 1);
    codings(b, X, 2);
    TableFilterData filter;
    filter.setTexts(std::vector{a, b});
    filter.setCodes(std::vector{X, Y});
    for (Calculation calculation :
         {Calculation::PERCENTAGES_PER_TEXT, Calculation::PERCENTAGES_PER_CODE}) {
        SCOPED_TRACE(static_cast<int>(calculation));
        const bool perText = calculation == Calculation::PERCENTAGES_PER_TEXT;
        auto table = TableDataFactory::create(calculation);
        table->calculateCells(filter);
        table->setActive(true);
        const auto snapshot = [&] {
            std::map<std::pair<int, int>, std::string> result;
            for (int c = -1; c < 2; ++c)
                for (int r = -1; r < 2; ++r)
                    result[{c, r}] = tip(*table, c, r);
            return result;
        };
        const auto before = snapshot();
        // One more passage of X in a: per text every percentage of a's row changes, per code
        // every percentage of X's column.
        const auto added = PassageCommand::executeNewCoding(a, Range(50, 3), X);
        const auto after = snapshot();
        const std::vector<std::pair<int, int>> changed =
            perText ? std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, -1}, {1, -1}}
                    : std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {-1, 0}, {-1, 1}};
        for (const auto& key : changed)
            EXPECT_NE(before.at(key), after.at(key)) << key.first << "," << key.second;
        // Each row (per text) or column (per code) of cells still sums to 100.
        for (int k = 0; k < 2; ++k) {
            double sum = 0;
            for (int j = 0; j < 2; ++j)
                if (const auto* entry = perText ? table->find(j, k) : table->find(k, j))
                    sum += entry->doubleValue;
            EXPECT_NEAR(sum, 100.0, 1e-9) << k;
        }
        // Removed again: the percentages of before come back.
        Command::execute(PassageCommand::createDeletePassageCommand(added));
        EXPECT_EQ(snapshot(), before);
    }
}

// Percentages in tool tips carry the locale's decimal separator. The Turkish locale is made
// with localedef into a private folder and switched to in a child process, which keeps the
// rest of the tests in the C locale.
TEST_F(CalculationTest, PercentagesUnderATurkishLocale) {
    katest::TempDir dir;
    const auto locales = dir / "locales";
    ASSERT_TRUE(katest::makeTurkishLocale(locales));

    const auto Y = code(u"Y"), Z = code(u"Z"), W = code(u"W");
    const auto c = longText(u"c");
    codings(c, Y, 1);
    codings(c, Z, 1);
    codings(c, W, 1);
    TableFilterData filter;
    filter.setTexts(std::vector{c});
    filter.setCodes(std::vector{Y, Z, W});
    PercentagesPerTextData table;
    table.calculateCells(filter);
    ASSERT_EQ(formatPercentage(100.0 / 3.0, 2), "33.33%");

    // The separator is the active UI language's, never the process locale's: English under a
    // Turkish locale writes a point, Turkish a comma even with the numeric category "C".
    const auto received = katest::outputInLocale(locales, "tr_TR.UTF-8", [&table] {
        wxUILocale::UseDefault();
        std::setlocale(LC_ALL, "");
        std::string out = table.getToolTip(0, 0).utf8_string() + "\n";
        LanguageTables::setActiveLanguage("tr");
        std::setlocale(LC_NUMERIC, "C");
        out += table.getToolTip(0, 0).utf8_string() + "\n" + table.getLabel(0, 0).utf8_string();
        return out;
    });
    const auto tip = [&](const char* number) {
        return filled("CALCULATION_PERCENTAGES_PER_TEXT_CELL_TOOLTIP",
                      {{"%number%", number}, {"%code%", "Y"}, {"%text%", "c"}});
    };
    EXPECT_EQ(received, tip("33.33%") + "\n" + tip("33,33%") + "\n33%");
}

TEST_F(CalculationTest, OccurrencePerText) {
    const auto X = code(u"X"), Y = code(u"Y");
    const auto a = longText(u"a"), b = longText(u"b");
    codings(a, X, 5);
    codings(b, Y, 1);
    auto comment = PassageRegistry::create(b, Range(100, 5));
    PassageRegistry::insert(comment, false);
    Command::execute(DocumentCommand::createNewMemoCommand(comment, u"memo words", {0}));
    TableFilterData filter;
    filter.setTexts(std::vector{a, b});
    filter.setCodes(std::vector{X, Y, project->getMemoCode()});
    OccurencePerTextData table;
    table.calculateCells(filter);
    table.setActive(true);

    EXPECT_EQ(label(table, 0, 0), "Yes");
    EXPECT_EQ(table.find(0, 0)->passageIds.size(), 5u);
    EXPECT_EQ(table.getPassages(0, 0).size(), 5u);
    EXPECT_EQ(tip(table, 0, 0),
              filled("CALCULATION_OCCURENCE_CELL_TOOLTIP", {{"%code%", "X"}, {"%text%", "a"}}));
    EXPECT_EQ(label(table, 0, -1), "1");
    EXPECT_EQ(label(table, 2, 1), "Yes");
    EXPECT_EQ(tip(table, 2, -1),
              filled("CALCULATION_OCCURENCE_AGGREGATION_ROW_TOOLTIP_MEMO", {{"%number%", "1"}}));
    EXPECT_EQ(label(table, -1, 1), "2");
    EXPECT_EQ(tip(table, -1, 1), filled("CALCULATION_OCCURENCE_AGGREGATION_COL_TOOLTIP_TEXT",
                                        {{"%number%", "2"}, {"%text%", "b"}}));
    EXPECT_EQ(label(table, -1, -1), "3");
    EXPECT_EQ(tip(table, -1, -1), uiText("CALCULATION_OCCURENCE_GLOBAL_AGGREGATION_TOOLTIP"));

    // X now occurs in b too: its total rises by one, b's by one, the grand total with them.
    const auto added = PassageCommand::executeNewCoding(b, Range(50, 3), X);
    EXPECT_EQ(label(table, 0, 1), "Yes");
    EXPECT_EQ(label(table, 0, -1), "2");
    EXPECT_EQ(label(table, -1, 1), "3");
    EXPECT_EQ(label(table, -1, -1), "4");
    int totals = 0;
    for (int column = 0; column < 3; ++column)
        totals += std::stoi(label(table, column, -1));
    EXPECT_EQ(label(table, -1, -1), std::to_string(totals));

    // A cell dropping to 0 shows "-" with an empty tool tip.
    Command::execute(PassageCommand::createDeletePassageCommand(added));
    EXPECT_EQ(label(table, 0, 1), "-");
    EXPECT_EQ(tip(table, 0, 1), "");
    EXPECT_EQ(table.find(0, 1), nullptr);
    EXPECT_EQ(label(table, 0, -1), "1");

    // The same as a fresh computation after the edits.
    OccurencePerTextData fresh;
    fresh.calculateCells(filter);
    for (int c = -1; c < 3; ++c)
        for (int r = -1; r < 2; ++r)
            EXPECT_EQ(label(table, c, r), label(fresh, c, r)) << c << "," << r;
}
