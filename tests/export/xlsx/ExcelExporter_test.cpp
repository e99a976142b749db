/*
 * Exports small projects to real .xlsx files and checks what other programs read back from them.
 * WorkbookTest builds one project with known codes, texts, codings and memos; its exportAndRead
 * runs the exporter and returns the parsed workbook, whose cells are compared with values worked
 * out from that project. Tables come from the real calculations or from FakeTable, which is filled
 * by hand. SheetWriterTest adds an open library workbook, so that sheet writers can be driven
 * without a full export. Further tests cover failing, refused and stopped exports, which must
 * leave an existing target as it was and no files in the temporary folder.
 */
#include "export/xlsx/ExcelExporter.h"

#include "analysis/FrequenceAbsoluteData.h"
#include "analysis/TableDataFactory.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "export/xlsx/ExcelSheetWriter.h"
#include "export/xlsx/ExportUtils.h"
#include "export/xlsx/LibXlsxFacade.h"
#include "export/xlsx/TableDataSheetWriter.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/TempFolder.h"
#include "utils/Timestamp.h"
#include "utils/WorkProgress.h"
#include "xlsx_test_tools.h"

#include "common/language_texts.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using katest::XlsxBook;
using katest::XlsxCell;
using katest::XlsxSheet;

/// A table whose cells the test sets directly, for the calculations whose tables are made
/// elsewhere: the writers see only the item maps, the calculation and the value kinds.
class FakeTable : public TableData {
public:
    explicit FakeTable(int calculation) {
        // The family of the calculation, as the real tables report it: 1 frequency-based,
        // 2 intersections.
        calculationType_ = calculation == 5 ? 2 : 1;
        calculation_ = static_cast<Calculation>(calculation);
        // Only the intersection table is symmetric: a value stored for one order of a pair then
        // also answers for the other.
        setSymmetric(calculation == 5);
    }
    void addRow(int itemId) {
        // The index is read before the maps grow, so items are numbered 0, 1, 2 in the order they
        // are added. Both maps must stay in step. Adding the same item twice would leave two
        // indexes for it in one map and only the later one in the other.
        const int index = getRowCount();
        rowToItems_[index] = itemId;
        itemsToRow_[itemId] = index;
    }
    void addCol(int itemId) {
        const int index = getColCount();
        colToItems_[index] = itemId;
        itemsToCol_[itemId] = index;
    }
    // Cells are addressed by table column, then table row. The exported sheet turns this round: a
    // table column (a code) becomes a sheet row, and a table row becomes a sheet column. The index
    // -1 addresses the totals.
    void setInt(int column, int row, int value) {
        auto* entry = new BaseTypeDataEntry;
        // The kind must match the member that is filled, because readers choose the member by the
        // kind.
        entry->kind = BaseTypeDataEntry::INTEGER;
        entry->intValue = value;
        insert(column, row, entry);
    }
    void setDouble(int column, int row, double value) {
        auto* entry = new BaseTypeDataEntry;
        entry->kind = BaseTypeDataEntry::FLOATING;
        entry->doubleValue = value;
        insert(column, row, entry);
    }
    void setBool(int column, int row, bool value) {
        auto* entry = new BaseTypeDataEntry;
        entry->kind = BaseTypeDataEntry::BOOLEAN;
        entry->boolValue = value;
        insert(column, row, entry);
    }
    std::vector<std::shared_ptr<Passage>> getPassages(int column, int row) override {
        // Looks up with find, so asking for a cell without passages returns an empty list and adds
        // no entry to the map.
        const auto it = passages.find({column, row});
        return it == passages.end() ? std::vector<std::shared_ptr<Passage>>() : it->second;
    }
    // The filter and update hooks do nothing, so the cells stay exactly as the test set them.
    bool applyFilterData(const TableFilterData&) override { return false; }
    void updateRow(int, bool) override {}
    void updateCol(int, bool) override {}
    void updateGlobal(bool) override {}
    void doUpdate() override {}
    wxString getLabel(int, int) override { return {}; }
    wxString getToolTip(int, int) override { return {}; }

    // Keyed by column and row, like the setters, but independent of the numbers: a test that wants
    // text in a cell has to fill this as well.
    std::map<std::pair<int, int>, std::vector<std::shared_ptr<Passage>>> passages;
};

// Interview: the speaker marker at 0 (a person over 0..15), "Hello ", the timestamp marker at
// 7, " again", a paragraph separator and "=1+1 and more words here".
const kastr INTERVIEW = u"\uF476Hello \uF475 again\u2029=1+1 and more words here";

/// Codes Alpha (red) with the child Beta, "=1+2" (black), Empty (no codings) with the child
/// Deep; texts Interview and "@Second". Alpha codes the speaker's sentence once in Interview,
/// Beta two passages there, "=1+2" one passage of "@Second". Interview has two memos and an AI
/// impulse, Alpha a memo.
class WorkbookTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The text tables and the language come first, since the expected sheet names and labels
        // are those of the language chosen here.
        registerUiTextTables();
        Inits::setLanguage();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        alpha = code(u"Alpha");
        alpha->setColour(CoreColour(255, 0, 0));
        beta = code(u"Beta", alpha);
        formula = code(u"=1+2");
        formula->setColour(CoreColour(0, 0, 0));
        empty = code(u"Empty");
        deep = code(u"Deep", empty);
        interview = addText(u"Interview", INTERVIEW);
        second = addText(u"@Second", u"-5 words +3 and @sum more");
        auto person = std::make_shared<Person>(u"Interviewer", interview, project);
        PersonRegistry::insert(person, interview, -1, false);
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(interview, Range(0, 15), info),
                                false);
        interview->getTimestampsRef() = {{7, Timestamp(61000)}};
        // Covers 0 to 13, from the speaker marker up to the last letter before the separator at
        // 14, so the exported passage has to resolve both a speaker and a timestamp.
        alphaCoding = coding(interview, Range(0, 14), alpha);
        // Offsets 15 to 18 are "=1+1" and 20 to 22 are "and", which gives Beta two separate
        // passages in this text and one of them the look of a formula.
        coding(interview, Range(15, 4), beta);
        coding(interview, Range(20, 3), beta);
        coding(second, Range(0, 8), formula);
        memo(interview, u"first memo");
        // A speaker without person and a timestamp marker (memos have no timestamps) are
        // left out; the speaker at 18 has a person.
        auto withSpeaker = memo(interview, u"second\u2029line \uF476x\uF475 + \uF476y");
        auto memoPerson = std::make_shared<Person>(u"Interviewer", withSpeaker, project);
        PersonRegistry::insert(memoPerson, withSpeaker, -1, false);
        PassageRegistry::insert(
            PassageRegistry::createMetaInfoRange(
                withSpeaker, Range(18, 2),
                MetaInfoRegistry::createAndInsertPersonMetaInfo(memoPerson, project)),
            false);
        // The impulse hangs on the same text as the two memos, so the text comment cell can show
        // that impulses are left out.
        auto impulse = DocumentRegistry::createImpuls(interview, u"impulse text", {0});
        interview->insertMemo(impulse, -1);
        DocumentRegistry::insert(impulse, -1, project, false);
        memo(alpha, u"code memo");
    }
    void TearDown() override {
        // The active project is cleared before the removal, so that it does not go on naming a
        // project that has been removed.
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    std::shared_ptr<Code> code(const kastr& name, const std::shared_ptr<Code>& parent = nullptr) {
        // Without a parent the code goes under the root code and becomes a top-level code.
        return CodeRegistry::create(parent ? parent : project->getRootCode(), name, -1, false);
    }
    std::shared_ptr<Text> addText(const kastr& title, const kastr& content) {
        auto added = DocumentRegistry::createText(title, content,
                                                  Document::computeParaStarts(content), project);
        DocumentRegistry::insert(added, -1, project, false);
        return added;
    }
    std::shared_ptr<Coding> coding(const std::shared_ptr<Text>& text, const Range& range,
                                   const std::shared_ptr<Code>& c) {
        auto result = PassageRegistry::create(text, range, c);
        PassageRegistry::insert(result, false);
        return result;
    }
    // A template, so that texts and codes can both own memos. The memo is attached to its owner
    // and also inserted into the project's documents.
    template <class Owner>
    std::shared_ptr<Memo> memo(const std::shared_ptr<Owner>& owner, const kastr& content) {
        auto added =
            DocumentRegistry::createMemo(owner, content, Document::computeParaStarts(content));
        owner->insertMemo(added, -1);
        DocumentRegistry::insert(added, -1, project, false);
        return added;
    }

    /// Runs an export into the file and reads the result back; checks that it loaded.
    XlsxBook exportAndRead(ExcelExporter& exporter, ExcelExportType type,
                           const std::string& name = "table.xlsx") {
        // Exports of one test that keep the default name write to the same path, each replacing
        // the workbook before it. Warnings are not checked here, so tests that care about them
        // look afterwards.
        const auto file = dir / name;
        exporter.doExport(file.string(), type);
        // The streamed message is evaluated only when the check fails, so begin() is not
        // dereferenced on an empty set.
        EXPECT_TRUE(exporter.getErrors().empty()) << *exporter.getErrors().begin();
        XlsxBook book = katest::readXlsx(file);
        EXPECT_TRUE(book.loaded) << book.output;
        return book;
    }

    katest::TempDir dir;
    std::shared_ptr<Project> project;
    std::shared_ptr<Code> alpha, beta, formula, empty, deep;
    std::shared_ptr<Text> interview, second;
    // Kept because the expected cell text contains the reference string of exactly this range.
    std::shared_ptr<Coding> alphaCoding;
};

/// Files in the private temporary folder (none when it was never made).
int filesInTempFolder() {
    if (!TempFolder::isCreated())
        return 0;
    int count = 0;
    // The walk counts folders as well as files, so an empty working folder left behind is noticed
    // too.
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::recursive_directory_iterator(TempFolder::get()))
        ++count;
    return count;
}

TEST_F(WorkbookTest, AllCodesAndTextsGivesTheNumberAndTextSheets) {
    // Exporting all codes and texts needs no table view, hence the null table. The expected layout
    // is: A and B for the codes, C and D for the two texts, E empty, F for the totals; row 1 is
    // the header, rows 2 to 6 are the codes, row 7 is empty and row 8 holds the totals.
    ExcelExporter exporter(project, nullptr);
    const XlsxBook book = exportAndRead(exporter, ExcelExportType::ALL_CODES_AND_TEXTS);
    ASSERT_EQ(book.sheets.size(), 2u);
    const XlsxSheet& numbers = book.sheets[0];
    const XlsxSheet& texts = book.sheets[1];
    EXPECT_EQ(numbers.name, "Absolute code frequencies");
    EXPECT_EQ(texts.name, "Codings of all texts");
    EXPECT_TRUE(exporter.getWarnings().empty());

    for (const XlsxSheet* sheet : {&numbers, &texts}) {
        SCOPED_TRACE(sheet->name);
        // The freeze mark names the first cell that scrolls, so columns A and B and row 1 stay in
        // view.
        EXPECT_EQ(sheet->freeze, "C2");
        EXPECT_EQ(sheet->merged, std::vector<std::string>{"A1:B1"});
        // Header: row items rotated, with a blank before the title.
        EXPECT_EQ(sheet->value("C1"), " Interview");
        EXPECT_EQ(sheet->value("D1"), " @Second");
        EXPECT_EQ(sheet->cell("C1").rotation, 90);
        // Code rows in the order of the code tree; indent = depth, white on 5F5E5F.
        const std::vector<std::pair<std::string, int>> rows = {
            {"Alpha", 1}, {"Beta", 2}, {"=1+2", 1}, {"Empty", 1}, {"Deep", 2}};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Row 1 is the header, so the entry at index i stands in row i + 2: "Empty", at index
            // 3, is expected in B5.
            const XlsxCell name = sheet->cell("B" + std::to_string(i + 2));
            EXPECT_EQ(name.text, rows[i].first);
            EXPECT_EQ(name.type, "s") << "a name that looks like a formula stays text";
            EXPECT_EQ(name.indent, rows[i].second);
            EXPECT_EQ(name.font, "FFFFFF");
            EXPECT_EQ(name.fill, "5F5E5F");
            EXPECT_EQ(name.fontName, "Liberation Sans");
        }
        // Column A carries the code's colour as its fill, while the name in column B keeps the
        // common fill.
        EXPECT_EQ(sheet->cell("A2").fill, "FF0000");
        EXPECT_EQ(sheet->cell("A4").fill, "000000") << "a black code is filled black";
        EXPECT_EQ(sheet->value("B7"), "") << "one empty row before the totals";
    }
    EXPECT_EQ(numbers.value("A1"),
              "Frequency absolute\n\nEach code counts separately\n(Only passages assigned to "
              "the selected code itself are counted.)");

    // Numbers: each code counts only its own codings.
    const std::map<std::string, std::string> values = {{"C2", "1"},
                                                       {"D2", "-"},
                                                       {"F2", "1"},
                                                       {"C3", "2"},
                                                       {"D3", "-"},
                                                       {"F3", "2"},
                                                       {"C4", "-"},
                                                       {"D4", "1"},
                                                       {"F4", "1"},
                                                       {"C5", "-"},
                                                       {"F5", "-"},
                                                       {"F6", "-"},
                                                       {"B8", "Passages in the text"},
                                                       {"C8", "3"},
                                                       {"D8", "1"},
                                                       {"F8", "4"},
                                                       {"F1", " Passages in the code"}};
    // The totals follow from the fixture's four codings: C8 is one of Alpha plus two of Beta, D8
    // is the single one of "=1+2", and F8 is their sum of 4. Alpha's own total stays 1, because
    // the codings of its child are not added.
    for (const auto& [coordinate, value] : values)
        EXPECT_EQ(numbers.value(coordinate), value) << coordinate;
    // Counts must arrive as numeric cells; as text they would look the same but could not be
    // calculated with.
    EXPECT_EQ(numbers.cell("C2").type, "n");
    EXPECT_EQ(numbers.cell("D2").horizontal, "center");
    EXPECT_EQ(numbers.cell("D2").fill, "") << "a missing value is no total";
    for (const std::string coordinate : {"F2", "F5", "C8", "F8"}) {
        EXPECT_EQ(numbers.cell(coordinate).fill, "EEEEEE") << coordinate;
        EXPECT_EQ(numbers.cell(coordinate).font, "8C8C8C") << coordinate;
        EXPECT_EQ(numbers.cell(coordinate).horizontal, "center") << coordinate;
    }
    EXPECT_DOUBLE_EQ(numbers.rowHeights.at("1"), 30 * 5.55);

    // Passages with speakers, timestamps and references.
    const std::string time =
        Converter::kastr2str(interview->toDisplayTimestamp(Timestamp(61000)).getKaString());
    // The speaker marker becomes the name with a colon, the timestamp marker becomes the time, and
    // the reference follows on its own line in brackets.
    EXPECT_EQ(texts.value("C2"),
              "Interviewer: Hello " + time + " again\n(" +
                  Converter::kastr2str(interview->getReferenceString(alphaCoding->getRange())) +
                  ")");
    // A pair without passages is an empty cell on the text sheet, while the number sheet shows "-"
    // for it.
    EXPECT_EQ(texts.value("D2"), "");
    EXPECT_NE(texts.value("D4").find("-5 words"), std::string::npos);
    EXPECT_EQ(texts.cell("D4").type, "s");
    // A search back from position 0 can match only at the very start, so this is a test for a
    // prefix.
    EXPECT_EQ(texts.value("A1").rfind("In the text:\nFrequency absolute", 0), 0u);
    // Comments: code comments in the totals column, text comments in the totals row; one
    // empty line between memos, paragraph signs as line feeds, no AI impulse.
    EXPECT_EQ(texts.value("F1"), " Code comment");
    EXPECT_EQ(texts.value("F2"), "code memo");
    EXPECT_EQ(texts.cell("F2").fill, "FFFFCE");
    EXPECT_EQ(texts.value("B8"), "Text comment");
    EXPECT_EQ(texts.value("C8"), "first memo\n\nsecond\nline x + Interviewer: y");
    EXPECT_EQ(texts.value("D8"), "");
}

TEST_F(WorkbookTest, CalcReadsTheSameValuesAsOpenpyxl) {
    ExcelExporter exporter(project, nullptr);
    const XlsxBook book = exportAndRead(exporter, ExcelExportType::ALL_CODES_AND_TEXTS);
    ASSERT_EQ(book.sheets.size(), 2u);
    katest::TempDir out;
    const auto csv = katest::calcCsv(dir / "table.xlsx", out.path());
    // The conversion yields an optional, so the test has to stop here before the result is
    // dereferenced.
    ASSERT_TRUE(csv.has_value());
    ASSERT_EQ(csv->size(), 2u);
    // The number sheet's cells as CSV lines, built from what openpyxl read.
    const XlsxSheet& numbers = book.sheets[0];
    std::string expected;
    // Covers the whole used area, eight rows by six columns. Empty cells count too: the blank row
    // 7 must come out as five commas.
    for (int row = 1; row <= 8; ++row) {
        std::string line;
        for (char column = 'A'; column <= 'F'; ++column) {
            std::string value = numbers.value(std::string(1, column) + std::to_string(row));
            // Follows the usual CSV quoting: a field with a comma, quote or line feed is put in
            // quotes and its own quotes are doubled. A1 needs this because its text has line
            // feeds.
            if (value.find_first_of(",\"\n") != std::string::npos) {
                std::string quoted = "\"";
                for (char c : value)
                    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
                value = quoted + "\"";
            }
            line += (column == 'A' ? "" : ",") + value;
        }
        expected += line + "\n";
    }
    EXPECT_EQ(csv->at(numbers.name), expected);
    // The text sheet: every passage and comment that openpyxl read appears in Calc's text.
    const XlsxSheet& texts = book.sheets[1];
    const std::string& textCsv = csv->at(texts.name);
    // The cell text is searched for as it stands. That works for values without a double quote,
    // since CSV would double it.
    for (const std::string coordinate : {"B4", "F2", "D4"})
        EXPECT_NE(textCsv.find(texts.value(coordinate)), std::string::npos) << coordinate;
}

TEST_F(WorkbookTest, ParentsMissingFromTheTableGetOnePlaceholderRowAndPathComments) {
    // Absolute frequencies of Beta, Deep and Deeper (subcodes only) and of the top-level "=1+2".
    auto sibling = code(u"Deeper", empty);
    FrequenceAbsoluteData table;
    TableFilterData filter;
    filter.setTexts(std::vector{interview, second});
    // Alpha and Empty are left out on purpose while their children are kept; the placeholders
    // stand for these two parents.
    filter.setCodes(std::vector{beta, formula, deep, sibling});
    table.calculateCells(filter);
    ExcelExporter exporter(project, &table);
    const XlsxBook book = exportAndRead(exporter, ExcelExportType::CURRENT_VIEW);
    ASSERT_EQ(book.sheets.size(), 2u);
    const XlsxSheet& sheet = book.sheets[0];
    EXPECT_EQ(sheet.name, "Current View (Number)");
    EXPECT_EQ(book.sheets[1].name, "Current View (Text)");
    // Rows: "..." (Alpha missing), Beta, =1+2, "..." (Empty missing), Deep, Deeper.
    EXPECT_EQ(sheet.value("A2"), "...");
    EXPECT_EQ(sheet.value("B3"), "Beta");
    EXPECT_EQ(sheet.value("B4"), "=1+2");
    EXPECT_EQ(sheet.value("A5"), "...");
    EXPECT_EQ(sheet.value("B6"), "Deep");
    EXPECT_EQ(sheet.value("B7"), "Deeper");
    EXPECT_EQ(sheet.cell("A2").fill, "DDDDDD");
    // A placeholder is merged over the full width: A and B for the names, C and D for the texts,
    // the blank E and the totals in F.
    const std::vector<std::string> merged = {"A1:B1", "A2:F2", "A5:F5"};
    EXPECT_EQ(sheet.merged, merged);
    const std::map<std::string, std::string> comments = {
        {"B3", Converter::kastr2str(beta->getPath())},
        {"B6", Converter::kastr2str(deep->getPath())},
        {"B7", Converter::kastr2str(sibling->getPath())}};
    // Comparing the whole map also shows that no other cell has a comment, neither "=1+2" nor the
    // placeholders.
    EXPECT_EQ(sheet.comments, comments) << "a top-level code gets no path comment";
    EXPECT_EQ(sheet.value("C3"), "2");
}

TEST_F(WorkbookTest, EveryCalculationOfTheCodeTablesIsShownCellByCell) {
    // Alpha and Beta overlap in Interview, so the intersection table has a value.
    coding(interview, Range(1, 4), beta);
    for (const int calculation : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(calculation);
        std::unique_ptr<TableData> table =
            TableDataFactory::create(static_cast<Calculation>(calculation));
        ASSERT_TRUE(table);
        TableFilterData filter;
        filter.setTexts(std::vector{interview, second});
        filter.setCodes(std::vector{alpha, beta, formula});
        table->calculateCells(filter);
        ExcelExporter exporter(project, table.get());
        const XlsxBook book = exportAndRead(exporter, ExcelExportType::CURRENT_VIEW,
                                            "calc" + std::to_string(calculation) + ".xlsx");
        ASSERT_EQ(book.sheets.size(), 2u);
        const XlsxSheet& sheet = book.sheets[0];
        // The intersection table has two header rows, so its codes start in row 3 and not in row
        // 2.
        const int H = calculation == 5 ? 2 : 1;
        EXPECT_EQ(sheet.freeze, calculation == 5 ? "C3" : "C2");
        const bool percent = calculation == 2 || calculation == 3;
        // Each sheet cell against the table's value: the code rows follow the code tree.
        const int n = table->getRowCount();
        int checked = 0;
        for (const auto& [c, excelRow] : std::vector<std::pair<std::shared_ptr<Code>, int>>{
                 {alpha, 1}, {beta, 2}, {formula, 3}}) {
            // The column is looked up by the code's id, so the check does not rely on the table
            // keeping its columns in the order of the code tree.
            const int column = table->getItemsToCol().at(c->getId());
            const std::string row = std::to_string(excelRow + H);
            EXPECT_EQ(sheet.value("B" + row), Converter::kastr2str(c->getName()));
            // Starts at -1 to include the totals, then runs over the table's rows.
            for (int k = -1; k < n; ++k) {
                // Index k maps to the column k places after C, and the totals stand one blank
                // column after the last item. With two texts they are in F, with three codes in G.
                // One letter is enough for tables this small.
                const std::string coordinate =
                    std::string(1, static_cast<char>(k < 0 ? 'C' + n + 1 : 'C' + k)) + row;
                const BaseTypeDataEntry* entry = table->find(column, k);
                const XlsxCell cell = sheet.cell(coordinate);
                SCOPED_TRACE(coordinate);
                // A value missing from the table must be visible as "-"; it is not the same as a
                // stored zero.
                if (!entry) {
                    EXPECT_EQ(cell.text, "-");
                    continue;
                }
                ++checked;
                switch (entry->kind) {
                case BaseTypeDataEntry::BOOLEAN:
                    EXPECT_EQ(cell.text, entry->boolValue ? "Yes" : "No");
                    break;
                case BaseTypeDataEntry::INTEGER:
                    ASSERT_TRUE(cell.number);
                    EXPECT_EQ(*cell.number, entry->intValue);
                    break;
                case BaseTypeDataEntry::FLOATING:
                    ASSERT_TRUE(cell.number);
                    // The table holds percentages as 25 for 25 %, while the sheet stores the
                    // fraction 0.25 and leaves the percent sign to the cell format.
                    EXPECT_NEAR(*cell.number,
                                percent ? entry->doubleValue / 100 : entry->doubleValue, 1e-12);
                    EXPECT_EQ(cell.numberFormat, percent ? "0.00%" : "General");
                    break;
                default:
                    ADD_FAILURE() << "unknown kind";
                }
            }
        }
        // Keeps the loop from passing with nothing but missing values, which would compare only
        // "-" cells.
        EXPECT_GT(checked, 2) << "the table holds values";
    }
}

TEST_F(WorkbookTest, PercentagesAreStoredAsFractionsWithAPercentFormat) {
    for (const int calculation : {2, 3}) {
        SCOPED_TRACE(calculation);
        FakeTable table(calculation);
        table.addRow(interview->getId());
        table.addCol(alpha->getId());
        table.addCol(beta->getId());
        // With one text and two codes the cells land as follows: 25 in C2, the column's total of
        // 100 in E2 and the overall total of 12.5 in E5. Beta's cell C3 and the row total C5 are
        // left unset and must show "-".
        table.setDouble(0, 0, 25);
        table.setDouble(0, -1, 100);
        table.setDouble(-1, -1, 12.5);
        ExcelExporter exporter(project, &table);
        const XlsxBook book = exportAndRead(exporter, ExcelExportType::CURRENT_VIEW,
                                            "p" + std::to_string(calculation) + ".xlsx");
        ASSERT_EQ(book.sheets.size(), 2u);
        const XlsxSheet& sheet = book.sheets[0];
        EXPECT_EQ(sheet.value("C2"), "0.25");
        EXPECT_EQ(sheet.cell("C2").numberFormat, "0.00%");
        EXPECT_EQ(sheet.value("E2"), "1");
        EXPECT_EQ(sheet.cell("E2").numberFormat, "0.00%");
        EXPECT_EQ(sheet.cell("E2").fill, "EEEEEE");
        EXPECT_EQ(sheet.value("E5"), "0.125");
        EXPECT_EQ(sheet.value("C3"), "-");
        EXPECT_EQ(sheet.value("C5"), "-") << "a missing row total";
        EXPECT_EQ(sheet.cell("C5").fill, "EEEEEE");
        // The two calculations swap their labels: what one calls the total in the bottom row, the
        // other calls the total in the last column.
        EXPECT_EQ(sheet.value("B5"), calculation == 2 ? "Total" : "Percentage in selected codes");
        EXPECT_EQ(sheet.value("E1"), calculation == 2 ? " Percentage in selected texts" : " Total");
    }
}

// The yes/no cells, the labels and the current view's two sheet names are the UI language's
// (each language's names are ones the workbook accepts as they stand, none falls back).
TEST_F(WorkbookTest, OccurrencesShowYesAndNo) {
    struct Case {
        const char* language;
        const char* yes;
        const char* no;
        const char* total;
        const char* title;
        const char* numberSheet;
        const char* textSheet;
    };
    const Case cases[] = {
        {"en", "Yes", "No", "Total in texts", "Occurrence per text", "Current View (Number)",
         "Current View (Text)"},
        {"de", "Ja", "Nein", "Summe in Texten", "Vorkommen pro Text", "Aktuelle Ansicht (Zahl)",
         "Aktuelle Ansicht (Text)"},
        {"fr", "Oui", "Non", "Total dans les textes", "Occurrence par texte",
         "Vue actuelle (Nombre)", "Vue actuelle (Texte)"},
        {"es", "S\u00ed", "No", "Total en textos", "Aparici\u00f3n por texto",
         "Vista actual (N\u00famero)", "Vista actual (Texto)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // A named object, so that it lives until the end of this pass and covers the export, which
        // looks up its labels only then.
        const katest::LanguageTexts texts(c.language);
        FakeTable table(4);
        table.addRow(interview->getId());
        table.addRow(second->getId());
        table.addCol(alpha->getId());
        table.setBool(0, 0, true);
        table.setBool(0, 1, false);
        // The total of a yes/no table is a number, here the one text in which the code occurs, so
        // it is stored as an integer beside the boolean cells.
        table.setInt(0, -1, 1);
        ExcelExporter exporter(project, &table);
        const XlsxBook book = exportAndRead(exporter, ExcelExportType::CURRENT_VIEW);
        ASSERT_EQ(book.sheets.size(), 2u);
        EXPECT_EQ(book.sheets[0].name, c.numberSheet);
        EXPECT_EQ(book.sheets[1].name, c.textSheet);
        const XlsxSheet& sheet = book.sheets[0];
        EXPECT_EQ(sheet.value("C2"), c.yes);
        EXPECT_EQ(sheet.value("D2"), c.no);
        EXPECT_EQ(sheet.value("F2"), "1");
        // One code in row 2 and a blank row 3 put the totals label in row 4.
        EXPECT_EQ(sheet.value("B4"), c.total);
        EXPECT_EQ(sheet.value("A1").rfind(c.title, 0), 0u);
    }
}

TEST_F(WorkbookTest, AnIntersectionTableHasTwoHeaderRowsAndNoTextComments) {
    FakeTable table(5);
    for (const auto& c : {alpha, beta, formula}) {
        table.addRow(c->getId());
        table.addCol(c->getId());
    }
    // Each pair is stored in one order only. Alpha with Beta is 3 and must appear in D3 and in C4;
    // Alpha with "=1+2" is 1 and appears in C5.
    table.setInt(0, 1, 3);
    table.setInt(2, 0, 1);
    ExcelExporter exporter(project, &table);
    const XlsxBook book = exportAndRead(exporter, ExcelExportType::CURRENT_VIEW);
    ASSERT_EQ(book.sheets.size(), 2u);
    for (const XlsxSheet& sheet : book.sheets) {
        SCOPED_TRACE(sheet.name);
        EXPECT_EQ(sheet.freeze, "C3");
        EXPECT_EQ(sheet.merged, std::vector<std::string>{"A1:B2"});
        EXPECT_EQ(sheet.value("C1"), " Alpha");
        EXPECT_EQ(sheet.cell("C1").fill, "5F5E5F");
        EXPECT_EQ(sheet.cell("C1").font, "FFFFFF");
        EXPECT_EQ(sheet.cell("C2").fill, "FF0000") << "the row item's colour";
        EXPECT_EQ(sheet.cell("E2").fill, "000000");
        // The second header row is a thin strip that shows the colour of each column's item below
        // its name.
        EXPECT_DOUBLE_EQ(sheet.rowHeights.at("2"), 5);
        EXPECT_EQ(sheet.value("B3"), "Alpha");
        EXPECT_EQ(sheet.value("B5"), "=1+2");
    }
    const XlsxSheet& numbers = book.sheets[0];
    // The symmetric store answers both orders of a pair.
    EXPECT_EQ(numbers.value("D3"), "3");
    EXPECT_EQ(numbers.value("C4"), "3");
    EXPECT_EQ(numbers.value("C5"), "1");
    EXPECT_EQ(numbers.value("B7"), "Intersections total");
    const XlsxSheet& texts = book.sheets[1];
    EXPECT_EQ(texts.value("B7"), "") << "no text comments in an intersection table";
    // Three codes fill C to E and F stays blank, so the last column is G. The code comments remain
    // here although the text comments are gone.
    EXPECT_EQ(texts.value("G1"), " Code comment");
    EXPECT_EQ(texts.value("G3"), "code memo");
}

TEST_F(WorkbookTest, OverlongCellsAreCutOnAWholeCharacterWithOneWarning) {
    // "ü" is two bytes: 20,000 of them (40,000 bytes) cannot end at byte 32,766 exactly
    // without splitting one when the passage begins at an odd offset.
    kastr longContent = u"x";
    for (int i = 0; i < 20000; ++i)
        longContent += u"\u00FC";
    auto longText = addText(u"Long", longContent);
    FakeTable table(1);
    table.addRow(longText->getId());
    table.addRow(interview->getId());
    table.addCol(alpha->getId());
    table.addCol(beta->getId());
    table.setInt(0, 0, 1);
    table.setInt(1, 0, 1);
    // The passages are put into the table by hand. The first starts at the "x" and the second
    // right after it, so the two-byte characters fall on odd offsets in one and on even offsets in
    // the other.
    table.passages[{0, 0}] = {coding(longText, Range(0, 20001), alpha)};
    table.passages[{1, 0}] = {coding(longText, Range(1, 20000), beta)};
    // A memo of 40,000 characters on the text: its comment cell is cut the same way.
    memo(longText, kastr(40000, u'm'));
    ExcelExporter exporter(project, &table);
    const XlsxBook book = exportAndRead(exporter, ExcelExportType::CURRENT_VIEW);
    ASSERT_EQ(book.sheets.size(), 2u);
    // Three cells are cut, but the warnings form a set, so the same text is held once.
    EXPECT_EQ(exporter.getWarnings(),
              std::set<std::string>{Converter::wxstr2str(uiText("EXCEL_OVERLENGTH_WARN"))});
    const XlsxSheet& texts = book.sheets[1];
    const std::string first = texts.value("C2");
    const std::string second = texts.value("C3");
    // 1 + 2 × 16,382 = 32,765 bytes; another whole character would make 32,767 and pass the limit
    // of 32,766. Without the "x", 16,383 characters fill the limit exactly.
    EXPECT_EQ(first.size(), 32765u) << "x and 16,382 whole characters of two bytes";
    EXPECT_EQ(second.size(), 32766u);
    EXPECT_EQ(first.substr(0, 3), "x\xC3\xBC");
    EXPECT_EQ(texts.value("C5"), std::string(32766, 'm'));
    const std::string overlength = Converter::wxstr2str(uiText("EXCEL_OVERLENGTH_COMMENT"));
    for (const std::string coordinate : {"C2", "C3", "C5"})
        EXPECT_EQ(texts.comments.count(coordinate) ? texts.comments.at(coordinate) : "", overlength)
            << coordinate;
    EXPECT_EQ(std::count(book.commentFills.begin(), book.commentFills.end(), "FF6600"), 3);
}

TEST_F(WorkbookTest, TargetsWithOtherCharactersLand) {
    for (const std::string name : {"Tabelle für Interviews.xlsx", "table (1), 'draft'.xlsx"}) {
        SCOPED_TRACE(name);
        ExcelExporter exporter(project, nullptr);
        const XlsxBook book = exportAndRead(exporter, ExcelExportType::ALL_CODES_AND_TEXTS, name);
        EXPECT_EQ(book.sheets.size(), 2u);
    }
    // Checked after both exports, so a working copy left by either of them would show.
    EXPECT_EQ(filesInTempFolder(), 0) << "the working copy is removed";
}

// A stop asked for while the workbook is written is raised to the caller, not taken for an error
// of the workbook: the existing target stays and the working copy goes.
TEST_F(WorkbookTest, AStoppedExportKeepsTheTargetAndIsNoWorkbookError) {
    const auto file = dir / "kept.xlsx";
    katest::writeFile(file, "an existing file");
    WorkProgress progress;
    // The stop is requested before the export begins, so the result does not depend on timing.
    progress.requestStop();
    ExcelExporter exporter(project, nullptr);
    {
        // The inner block ends the scope straight after the export, so the checks below run
        // without this progress in force.
        const WorkProgress::Scope scope(progress);
        EXPECT_THROW(exporter.doExport(file.string(), ExcelExportType::ALL_CODES_AND_TEXTS),
                     WorkProgress::Stopped);
    }
    // A stop reaches the caller as an exception only; it must not also be listed as an error.
    EXPECT_TRUE(exporter.getErrors().empty()) << *exporter.getErrors().begin();
    EXPECT_EQ(katest::readFile(file), "an existing file");
    EXPECT_EQ(filesInTempFolder(), 0) << "the working copy is removed";
}

TEST_F(WorkbookTest, ControlCharactersAndFormulaSignsStayText) {
    auto odd = addText(u"+Odd\u0001", u"@cmd\u0002 -1 \u000B=A1 tab\there");
    memo(odd, u"memo \u0007 with bell");
    auto c = code(u"-minus\u0003");
    // Covers "@cmd", the control character and " -1", so the exported passage begins with a
    // formula sign and has a control character inside.
    coding(odd, Range(0, 8), c);
    ExcelExporter exporter(project, nullptr);
    const XlsxBook book = exportAndRead(exporter, ExcelExportType::ALL_CODES_AND_TEXTS);
    ASSERT_EQ(book.sheets.size(), 2u);
    const XlsxSheet& numbers = book.sheets[0];
    EXPECT_EQ(numbers.cell("E1").type, "s");
    // The code is the sixth row of the tree and the text the third column, hence B7 and E7. Only
    // the part before the control character is compared, which leaves open what takes that
    // character's place.
    EXPECT_EQ(numbers.value("B7").substr(0, 6), "-minus");
    EXPECT_EQ(numbers.cell("B7").type, "s");
    EXPECT_EQ(numbers.value("E7"), "1");
    const XlsxSheet& texts = book.sheets[1];
    EXPECT_EQ(texts.value("E7").substr(0, 4), "@cmd");
    EXPECT_EQ(texts.cell("E7").type, "s");
    katest::TempDir out;
    // It is enough here that Calc can open the workbook and convert it; the values are not
    // compared.
    EXPECT_TRUE(katest::calcCsv(dir / "table.xlsx", out.path()).has_value());
}

TEST_F(WorkbookTest, CurrentViewWithoutAValidTableWritesNothing) {
    // This local table hides the fixture's code of the same name. It has a row and a column but no
    // cell value, which the exporter must reject just like a missing table.
    FakeTable empty(1);
    empty.addRow(interview->getId());
    empty.addCol(alpha->getId());
    struct Case {
        const char* name;
        TableData* table;
    };
    for (const Case& c : {Case{"no table view", nullptr}, Case{"a table without cells", &empty}}) {
        SCOPED_TRACE(c.name);
        const auto target = dir / "kept.xlsx";
        katest::writeFile(target, "earlier work");
        ExcelExporter exporter(project, c.table);
        exporter.doExport(target.string(), ExcelExportType::CURRENT_VIEW);
        EXPECT_EQ(exporter.getErrors(),
                  std::set<std::string>{Converter::wxstr2str(uiText("EXCEL_INVALID_TABLE"))});
        EXPECT_EQ(katest::readFile(target), "earlier work");
        // The second target does not exist beforehand. The first case shows that an old file is
        // kept, this one that no new file appears.
        const auto fresh = dir / "fresh.xlsx";
        // A new exporter, so that this run starts without the error collected above.
        ExcelExporter again(project, c.table);
        again.doExport(fresh.string(), ExcelExportType::CURRENT_VIEW);
        EXPECT_FALSE(std::filesystem::exists(fresh));
        EXPECT_EQ(filesInTempFolder(), 0);
    }
}

TEST_F(WorkbookTest, AnUnwritableTargetKeepsTheExistingFile) {
    const auto kept = dir / "kept.xlsx";
    katest::writeFile(kept, "earlier work");
    std::filesystem::create_directory(dir / "folder.xlsx");
    // Two ways for the target to be unusable: its parent folder does not exist, or a folder
    // already bears its name.
    for (const auto& target : {dir / "missing" / "table.xlsx", dir / "folder.xlsx"}) {
        SCOPED_TRACE(target.string());
        ExcelExporter exporter(project, nullptr);
        exporter.doExport(target.string(), ExcelExportType::ALL_CODES_AND_TEXTS);
        EXPECT_EQ(exporter.getErrors().size(), 1u);
        EXPECT_EQ(filesInTempFolder(), 0);
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.xlsx"));

    // A file-size limit (as on a full disk) in a child process: the workbook cannot be
    // written at all, and the existing target stays as it was.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Passing the size limit raises SIGXFSZ, which ends a process by default. With the signal
        // ignored the write fails with an error instead, and the exporter can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{2048, 2048};
        // The limit holds for the calling process, which is why this part runs in a child: the
        // test program itself can go on writing files.
        setrlimit(RLIMIT_FSIZE, &limit);
        ExcelExporter exporter(project, nullptr);
        exporter.doExport(kept.string(), ExcelExportType::ALL_CODES_AND_TEXTS);
        const int errors = static_cast<int>(exporter.getErrors().size());
        const int left = filesInTempFolder();
        // _exit leaves out destructors and exit handlers, so the child neither removes the folders
        // it shares with the parent nor goes on into the test runner. The code tells the cases
        // apart: no error and one file left gives 11, two errors and no file give 30.
        _exit(errors == 1 && left == 0 ? 0 : 10 + errors * 10 + left);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended by itself, so a child killed by a signal
    // has to be caught first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + 10 × errors + files left";
    EXPECT_EQ(katest::readFile(kept), "earlier work");
}

TEST_F(WorkbookTest, ASheetTheLibraryRefusesKeepsTheExistingFile) {
    // A header longer than a cell may hold: the library refuses it in both sheets.
    addText(kastr(40000, u't'), u"words");
    const auto kept = dir / "kept.xlsx";
    katest::writeFile(kept, "earlier work");
    ExcelExporter exporter(project, nullptr);
    exporter.doExport(kept.string(), ExcelExportType::ALL_CODES_AND_TEXTS);
    // Both sheets fail with the same message, and the set keeps it once.
    EXPECT_EQ(exporter.getErrors(),
              std::set<std::string>{lxw_strerror(LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)});
    EXPECT_EQ(katest::readFile(kept), "earlier work");
    EXPECT_EQ(filesInTempFolder(), 0);
}

// --- sheet writers -------------------------------------------------------------------------------

class SheetWriterTest : public WorkbookTest {
protected:
    void SetUp() override {
        // The base setup runs first because it builds the project that the sheet tests use.
        WorkbookTest::SetUp();
        file = dir / "sheets.xlsx";
        workbook = workbook_new(file.c_str());
        ASSERT_NE(workbook, nullptr);
    }
    XlsxBook close() {
        EXPECT_EQ(workbook_close(workbook), LXW_NO_ERROR);
        // Closing writes the file and frees the workbook, so the pointer is cleared to keep
        // TearDown from closing it a second time.
        workbook = nullptr;
        return katest::readXlsx(file);
    }
    void TearDown() override {
        // Still set when a test stopped early or did not close the workbook itself.
        if (workbook)
            workbook_close(workbook);
        WorkbookTest::TearDown();
    }
    std::filesystem::path file;
    lxw_workbook* workbook = nullptr;
};

// Every compiled language's sheet names are ones the library accepts as they stand, so no
// export of any language falls back to a default name.
TEST_F(SheetWriterTest, EveryLanguagesSheetNamesAreValid) {
    std::size_t names = 0;
    for (const UiTextLanguage& language : uiTextLanguages())
        for (const UiTextEntry& e : language.table()) {
            const std::string key = Converter::kastr2str(kastr(e.key));
            if (!key.starts_with("EXCEL_") || key.find("_SHEET") == std::string::npos)
                continue;
            const std::string name = Converter::kastr2str(kastr(e.text));
            // Names are only validated here and not added as sheets, so the same name in two
            // languages does not count as a duplicate.
            EXPECT_EQ(workbook_validate_sheet_name(workbook, name.c_str()), LXW_NO_ERROR)
                << language.id << " " << key << ": " << name;
            ++names;
        }
    // The two sheets of the whole table and the two of the current view, in every language.
    EXPECT_EQ(names, 4 * uiTextLanguages().size());
}

TEST_F(SheetWriterTest, RefusedTitlesFallBackToTheDefaultName) {
    struct Case {
        const char* first;
        const char* second;
        std::vector<std::string> names;
    };
    // Sheet names may have at most 31 characters, may not contain a colon and must differ by more
    // than upper and lower case. The last case shows the edge: 31 characters are accepted, and the
    // same name in other case is then refused. The fallback is numbered by the sheet's position,
    // so it becomes "Sheet2" even though the first sheet kept its title.
    const std::vector<Case> cases = {
        {"Absolute code frequencies",
         "Codings of all texts",
         {"Absolute code frequencies", "Codings of all texts"}},
        {"A title of thirty-two characters", "Number: one", {"Sheet1", "Sheet2"}},
        {"Thirty-one characters, accepted",
         "thirty-one characters, ACCEPTED",
         {"Thirty-one characters, accepted", "Sheet2"}},
    };
    // The workbook from SetUp is not used here and is closed before the loop replaces the pointer.
    workbook_close(workbook);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // The file takes the first five characters of the title, which differ between the cases,
        // so each workbook gets its own file.
        file = dir / (std::string(c.first).substr(0, 5) + ".xlsx");
        workbook = workbook_new(file.c_str());
        ExcelSheetWriter first(workbook, wxString::FromUTF8(c.first));
        ExcelSheetWriter second(workbook, wxString::FromUTF8(c.second));
        const XlsxBook book = close();
        ASSERT_EQ(book.sheets.size(), 2u) << book.output;
        EXPECT_EQ(book.sheets[0].name, c.names[0]);
        EXPECT_EQ(book.sheets[1].name, c.names[1]);
    }
}

TEST_F(SheetWriterTest, HeaderRowHeights) {
    struct Case {
        int a, b;
        double points;
    };
    // The results show which argument decides: 166.5 is 30 × 5.55 and 333 is 60 × 5.55, both from
    // the second, while 270 is 60 × 4.5, from the first.
    for (const Case& c : {Case{10, 30, 166.5}, Case{60, 30, 270}, Case{10, 60, 333}}) {
        EXPECT_NEAR(ExcelSheetWriter::headerRowHeight(c.a, c.b), c.points, 1e-9)
            << c.a << ", " << c.b;
    }
    ExcelSheetWriter writer(workbook, "Sheet");
    writer.adjustHeaderRowDimensions(60, 30);
    const XlsxBook book = close();
    ASSERT_EQ(book.sheets.size(), 1u) << book.output;
    EXPECT_DOUBLE_EQ(book.sheets[0].rowHeights.at("1"), 270);
}

TEST_F(SheetWriterTest, TheSameWarningOfBothSheetsIsHeldOnce) {
    kastr longContent(40000, u'w');
    auto longText = addText(u"Long", longContent);
    FakeTable table(1);
    table.addRow(longText->getId());
    table.addCol(alpha->getId());
    table.setInt(0, 0, 1);
    // 40,000 one-byte characters exceed what a cell may hold, so each of the two writers cuts the
    // passage and warns.
    table.passages[{0, 0}] = {coding(longText, Range(0, 40000), alpha)};
    ExcelExporter exporter(project, &table);
    TableDataPassageSheetWriter first(workbook, "One", &table, project);
    TableDataPassageSheetWriter second(workbook, "Two", &table, project);
    // The writers are passed to the exporter directly, without doExport, so what it collects comes
    // from these two sheets alone.
    exporter.write(first);
    exporter.write(second);
    EXPECT_EQ(first.getWarnings().size(), 1u);
    EXPECT_EQ(exporter.getWarnings(), first.getWarnings());
    EXPECT_TRUE(exporter.getErrors().empty());
    EXPECT_TRUE(close().loaded);
}

TEST(CutUtf8, CutsOnAWholeCharacter) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string expected;
        bool cut;
    };
    // The euro sign takes three bytes: after "a" a limit of 3 would split it and leaves only "a",
    // while 4 keeps it and drops the "b". That "b" stands in a literal of its own because it is a
    // hex digit and would otherwise be read as part of the escape before it. In the last case 7
    // bytes hold only one of the two four-byte characters.
    const std::vector<Case> cases = {
        {"abc", 3, "abc", false},
        {"abcd", 3, "abc", true},
        {"a\xC3\xBC", 2, "a", true},
        {"a\xE2\x82\xAC"
         "b",
         3, "a", true},
        {"a\xE2\x82\xAC"
         "b",
         4, "a\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 7, "\xF0\x9F\x98\x80", true},
    };
    for (const Case& c : cases) {
        // A copy, because cutUtf8 shortens its argument in place and returns whether anything was
        // removed.
        std::string text = c.text;
        EXPECT_EQ(TableDataSheetWriter::cutUtf8(text, c.max), c.cut) << c.text;
        EXPECT_EQ(text, c.expected);
    }
}

} // namespace
