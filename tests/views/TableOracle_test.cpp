// The painted labels of the analysis table against the independent computation of
// tools/table_oracle.py on a generated project: every value cell and total, read through the
// cells' providers and keyed by the header titles.
#include "TableTestSupport.h"

#include "analysis/TableData.h"
#include "common/test_env.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Group.h"
#include "dropdowns/DropDownCtrl.h"
#include "entityrows/PaintedAIDialog.h"
#include "entityrows/PaintedCode.h"
#include "entityrows/PaintedGroup.h"
#include "entityrows/PaintedText.h"
#include "import/KaProjectLoader.h"
#include "xml/XercesLibrary.h"

#include <cstdlib>
#include <fstream>
#include <string>

using namespace tabletest;

namespace {

// Has the same tables computed twice, by the program and by an outside Python script, and compares
// the results as text. A project file is generated, dumped to JSON for the script and loaded for
// the table; the painted headers and labels are then written as JSON too, and an embedded script
// compares both sides and prints the differences to a report. The two sides meet only in string
// keys, so codeKey and rowKey must spell items exactly as the oracle's output does. The steps run
// as shell commands whose exit code must be 0; a command that did not exit normally counts as -1,
// so it cannot pass.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// A JSON string literal.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c < 0x20) {
            // The escape takes six characters and the closing zero, seven of the eight bytes.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string utf8(const kastr& text) {
    return Converter::kastr2wxstr(text).utf8_string();
}

/// How the oracle names a code: its path, or the two pseudo-codes.
std::string codeKey(const std::shared_ptr<Code>& code) {
    // The pseudo-codes are recognised by identity with those of the active project, so the loaded
    // project must be the active one whenever keys are built.
    const auto project = Project::getActiveProject();
    if (code == project->getMemoCode())
        return "<memos>";
    if (code == project->getAIMemoCode())
        return "<ai impulses>";
    return utf8(code->getPath());
}

/// How the oracle names a row: {"text": title}, {"group": name}, {"dialog": name} or a code.
std::string rowKey(const Painted* painted) {
    // The kind in front keeps a text and a group of the same name apart, and matches row_key in
    // the script: {"text": "A"} becomes "text A". Codes carry no such prefix. The painted elements
    // hold weak references, so their items must still exist here.
    if (const auto* text = dynamic_cast<const PaintedText*>(painted))
        return "text " + utf8(text->getText().lock()->getTitle());
    if (const auto* group = dynamic_cast<const PaintedGroup*>(painted))
        return "group " + utf8(group->getGroup().lock()->getName());
    if (const auto* dialog = dynamic_cast<const PaintedAIDialog*>(painted))
        return "dialog " + utf8(dialog->getDialog().lock()->getName());
    if (const auto* code = dynamic_cast<const PaintedCode*>(painted))
        return codeKey(code->getCode().lock());
    // An element of an unexpected kind gets a key that shows up as a difference in the report.
    return "?";
}

/// The keys of a header canvas's elements in their painted order.
std::vector<std::string> keysOf(KaCanvas* canvas, bool rows) {
    std::vector<std::string> result;
    const PaintedSizer* root = canvas->getSizer();
    for (std::size_t i = 0; i < root->size(); ++i) {
        const Painted* painted = paintedAt(root, i);
        const auto* code = dynamic_cast<const PaintedCode*>(painted);
        // Column headers may hold only codes; anything else there becomes "?" even if rowKey would
        // know it.
        result.push_back(rows ? rowKey(painted) : code ? codeKey(code->getCode().lock()) : "?");
    }
    return result;
}

/// Compares the oracle's table with the painted one by keys; prints each difference.
const char* const COMPARE = R"(
import json, sys
oracle = json.load(open(sys.argv[1], encoding="utf-8"))
painted = json.load(open(sys.argv[2], encoding="utf-8"))
def row_key(entry):
    if isinstance(entry, str):
        return entry
    (kind, name), = entry.items()
    return kind + " " + name
rows = [row_key(r) for r in oracle["rows"]] if oracle["calculation"] != 5 else oracle["columns"]
cols = oracle["columns"]
bad = 0
if rows != painted["rows"]:
    print("rows differ: %r != %r" % (rows, painted["rows"])); bad += 1
if cols != painted["columns"]:
    print("columns differ: %r != %r" % ([c for c in cols if c not in painted["columns"]],
                                        [c for c in painted["columns"] if c not in cols]))
    bad += 1
for cell in oracle["cells"]:
    key = (rows[cell["row"]] if cell["row"] >= 0 else "") + "\t" + \
          (cols[cell["col"]] if cell["col"] >= 0 else "")
    got = painted["labels"].get(key)
    if got != cell["label"]:
        bad += 1
        if bad < 30:
            print("%r: oracle %r, painted %r" % (key, cell["label"], got))
if len(oracle["cells"]) < 20:
    print("too few cells: %d" % len(oracle["cells"])); bad += 1
sys.exit(1 if bad else 0)
)";

class TableOracleTest : public TableFixture {
protected:
    // The assertions end the set-up at the first failure. GoogleTest then skips the test body but
    // still calls TearDown, which therefore checks what exists.
    void SetUp() override {
        TableFixture::SetUp();
        const std::string file = path("analysis.kaproject");
        ASSERT_EQ(run(std::string(KA_PROJTOOL) + " generate " + file +
                      " --texts 20 --words 800 --codes 30 --codings 1500 --seed 5 --analysis"),
                  0);
        // Dumped from the very file that is loaded below, so the oracle and the table start from
        // the same data.
        ASSERT_EQ(run(std::string(KA_PROJTOOL) + " dump " + file + " > " + path("dump.json")), 0);
        // The unnamed stream closes at the end of the statement, so the file is complete before a
        // command reads it. The script compares rows and columns with their order, then looks up
        // every oracle cell by "row, tab, column"; an index of -1 gives an empty half, which is
        // how totals are keyed. For calculation 5 it takes the oracle's columns as the rows too.
        // Fewer than 20 cells count as a failure, so an almost empty result cannot pass.
        std::ofstream(path("compare.py")) << COMPARE;
        std::string error;
        loaded = KaProjectLoader::openProject(file, &error);
        ASSERT_NE(loaded, nullptr) << error;
    }
    void TearDown() override {
        // The window goes first, while the project it shows still exists. wxWidgets may delay the
        // deletion of a frame, so events are processed before the project is deactivated and
        // removed.
        if (frame)
            frame->Destroy();
        frame = nullptr;
        katest::processEvents();
        if (loaded) {
            Project::setActiveProject(nullptr);
            ProjectRegistry::remove(loaded);
        }
        TableFixture::TearDown();
    }
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }

    /// Writes the painted table (rows, columns and labels by keys) to a file.
    void writePainted(Table* table, const std::string& file) {
        const std::vector<std::string> rows = keysOf(table->getHeaderColCanvas(), true);
        const std::vector<std::string> cols = keysOf(table->getHeaderRowCanvas(), false);
        // The key lists are passed in painted order, because a label finds its row and column by
        // position.
        const auto labels = labelsByKeys(table, rows, cols);
        std::string out = "{\"rows\": [";
        for (std::size_t i = 0; i < rows.size(); ++i)
            out += (i ? ", " : "") + quoted(rows[i]);
        out += "], \"columns\": [";
        for (std::size_t i = 0; i < cols.size(); ++i)
            out += (i ? ", " : "") + quoted(cols[i]);
        out += "], \"labels\": {";
        bool first = true;
        // Joins the two halves with a tab exactly as the script does; the tab is escaped by quoted
        // and restored by the JSON parser.
        const auto add = [&](const std::string& key, const std::string& label) {
            out += std::string(first ? "" : ",\n") + quoted(key) + ": " + quoted(label);
            first = false;
        };
        for (const auto& [key, label] : labels)
            add(key.first + "\t" + key.second, label);
        out += "}}\n";
        std::ofstream(file) << out;
    }

    // Declared first, so it is built before and destroyed after the temporary directory and the
    // loaded project.
    XercesLibrary::Scope xerces;
    katest::TempDir dir;
    std::shared_ptr<Project> loaded;
};

} // namespace

TEST_F(TableOracleTest, ThePaintedLabelsAgreeWithTheOracle) {
    // Every text, group and dialog in registry order; every code depth first with the two
    // pseudo-codes for the frequencies, the tree codes alone for the intersections.
    TableFilterData filter;
    filter.setTexts(DocumentRegistry::getAllTexts(loaded));
    filter.setGroups(GroupRegistry::getAllGroups(loaded));
    filter.setAIDialogs(AIDialogRegistry::registeredItems(loaded));
    std::vector<std::shared_ptr<Code>> treeCodes = loaded->getCodes();
    // A copy, so that the two pseudo-codes appended to it do not get into treeCodes, which the
    // intersections use.
    std::vector<std::shared_ptr<Code>> withPseudo = treeCodes;
    withPseudo.push_back(loaded->getMemoCode());
    withPseudo.push_back(loaded->getAIMemoCode());
    // Guards against a comparison that agrees only because the project has next to nothing in it.
    ASSERT_GT(filter.allTextsSize(), 10);
    ASSERT_GT(treeCodes.size(), 10u);

    Table* frequencies = makeTable(Table::Type::TEXTS_CODES);
    TableFilterData frequencyFilter = filter;
    frequencyFilter.setCodes(withPseudo);
    frequencies->setData(frequencyFilter);
    writePainted(frequencies, path("painted1.json"));
    ASSERT_EQ(run("python3 " + std::string(KA_TOOLS_DIR) + "/table_oracle.py " + path("dump.json") +
                  " --calc 1 > " + path("oracle1.json")),
              0);
    // An expectation and not an assertion: differences in the frequencies are reported and the
    // intersections are still checked. The report is read only on failure.
    EXPECT_EQ(run("python3 " + path("compare.py") + " " + path("oracle1.json") + " " +
                  path("painted1.json") + " > " + path("report1.txt")),
              0)
        << katest::readFile(path("report1.txt"));

    Table* intersections = makeTable(Table::Type::CODES_CODES, "Intersections");
    TableFilterData intersectionFilter;
    intersectionFilter.setCodes(treeCodes);
    intersections->setData(intersectionFilter);
    writePainted(intersections, path("painted5.json"));
    std::string codes;
    for (const auto& code : treeCodes)
        codes += (codes.empty() ? "" : ", ") + quoted(codeKey(code));
    // Tells the oracle to use the tree codes alone, by the same keys and in the same order as the
    // table's filter.
    std::ofstream(path("filter5.json")) << "{\"rows\": [], \"codes\": [" << codes << "]}";
    ASSERT_EQ(run("python3 " + std::string(KA_TOOLS_DIR) + "/table_oracle.py " + path("dump.json") +
                  " --calc 5 --filter " + path("filter5.json") + " > " + path("oracle5.json")),
              0);
    EXPECT_EQ(run("python3 " + path("compare.py") + " " + path("oracle5.json") + " " +
                  path("painted5.json") + " > " + path("report5.txt")),
              0)
        << katest::readFile(path("report5.txt"));
}

// One table through the calculations 1 to 4, with aggregation off and on, switched as the user
// does: after each step every label agrees with the oracle for that calculation and aggregation.
TEST_F(TableOracleTest, EverySwitchedCalculationAgreesWithTheOracle) {
    TableFilterData filter;
    filter.setTexts(DocumentRegistry::getAllTexts(loaded));
    filter.setGroups(GroupRegistry::getAllGroups(loaded));
    filter.setAIDialogs(AIDialogRegistry::registeredItems(loaded));
    std::vector<std::shared_ptr<Code>> codes = loaded->getCodes();
    codes.push_back(loaded->getMemoCode());
    codes.push_back(loaded->getAIMemoCode());
    filter.setCodes(codes);
    Table* table = makeTable(Table::Type::TEXTS_CODES);
    // The filter is set once; from here on the one table is only switched, so a label kept from an
    // earlier step would disagree with the oracle.
    table->setData(filter);
    DropDownCtrl* aggregation = table->getAggregationDropDown();
    for (bool aggregated : {false, true}) {
        // Option 0 is off and option 1 is on. When it is turned on, all four calculations have
        // already been shown without aggregation, so results left from then would be noticed.
        aggregation->setSelection(aggregation->getOptions().at(aggregated ? 1 : 0), true);
        ASSERT_EQ(table->getTableData()->isAggregationByCodes(), aggregated);
        for (Calculation calculation :
             {Calculation::PERCENTAGES_PER_TEXT, Calculation::FREQUENCY_ABSOLUTE,
              Calculation::PERCENTAGES_PER_CODE, Calculation::OCCURRENCE_PER_TEXT}) {
            // Names the files of the step: value 3 with aggregation gives "3agg" and
            // painted3agg.json, so none of the eight steps reads another's output. The enum's
            // numeric value is also what --calc receives, so renumbering Calculation would break
            // the agreement with the oracle.
            const std::string step =
                std::to_string(static_cast<int>(calculation)) + (aggregated ? "agg" : "");
            SCOPED_TRACE(step);
            table->switchCalculation(calculation);
            ASSERT_EQ(table->getCalculation(), calculation);
            writePainted(table, path("painted" + step + ".json"));
            ASSERT_EQ(run("python3 " + std::string(KA_TOOLS_DIR) + "/table_oracle.py " +
                          path("dump.json") + " --calc " +
                          std::to_string(static_cast<int>(calculation)) +
                          (aggregated ? " --agg" : "") + " > " + path("oracle" + step + ".json")),
                      0);
            EXPECT_EQ(run("python3 " + path("compare.py") + " " + path("oracle" + step + ".json") +
                          " " + path("painted" + step + ".json") + " > " +
                          path("report" + step + ".txt")),
                      0)
                << katest::readFile(path("report" + step + ".txt"));
        }
    }
}
