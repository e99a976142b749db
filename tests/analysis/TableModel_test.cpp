// The analysis table's model without windows: its calculation objects per table kind, the text
// keys per calculation, the rebuild's scroll choice, the computation and the CHANGED wiring.
#include "AnalysisFixture.h"

#include "analysis/RelationalData.h"
#include "analysis/TableData.h"
#include "analysis/TableFilter.h"
#include "analysis/TableModel.h"
#include "data/PassageRegistry.h"
#include "prefs/Inits.h"
#include "prefs/LanguageTables.h"
#include "uitexts/UiTexts.h"

using namespace analysistest;

namespace {

// INTERSECTIONS has to stay last: the first test gets the frequency-based calculations by cutting
// off the final element.
const Calculation ALL_CALCULATIONS[] = {
    Calculation::FREQUENCY_ABSOLUTE, Calculation::PERCENTAGES_PER_TEXT,
    Calculation::PERCENTAGES_PER_CODE, Calculation::OCCURRENCE_PER_TEXT,
    Calculation::INTERSECTIONS};

class TableModelTest : public AnalysisFixture {
protected:
    // The UI text tables are registered for each test because the check of the text keys looks
    // them up there.
    void SetUp() override {
        AnalysisFixture::SetUp();
        registerUiTextTables();
        Inits::setLanguage();
    }
    // Takes a start and a length, not an end: (2, 5) covers the characters 2 to 6. The passage
    // goes straight into the registry, without a command.
    void coding(const std::shared_ptr<Document>& document, int start, int length,
                const std::shared_ptr<Code>& c) {
        PassageRegistry::insert(PassageRegistry::create(document, Range(start, length), c), false);
    }
};

} // namespace

// Offered and held differ for a texts-codes table: it holds an object for all five calculations
// but offers only four, without the intersections. A codes-codes table holds and offers the
// intersections alone.
TEST_F(TableModelTest, EachKindHoldsItsCalculations) {
    struct Case {
        TableType type;
        bool aggregation;
        std::vector<Calculation> offered;
        Calculation start;
        std::vector<Calculation> held;
    };
    // The end is moved back by one to leave out INTERSECTIONS.
    const std::vector<Calculation> frequencyBased(std::begin(ALL_CALCULATIONS),
                                                  std::end(ALL_CALCULATIONS) - 1);
    const std::vector<Calculation> all(std::begin(ALL_CALCULATIONS), std::end(ALL_CALCULATIONS));
    const std::vector<Calculation> intersections{Calculation::INTERSECTIONS};
    const Case cases[] = {
        {TableType::TEXTS_CODES, false, frequencyBased, Calculation::FREQUENCY_ABSOLUTE, all},
        {TableType::TEXTS_CODES, true, frequencyBased, Calculation::FREQUENCY_ABSOLUTE, all},
        {TableType::CODES_CODES, false, intersections, Calculation::INTERSECTIONS, intersections},
        {TableType::CODES_CODES, true, intersections, Calculation::INTERSECTIONS, intersections},
    };
    for (const Case& c : cases) {
        // Joins both settings in one number for the failure message: a type with the value 1 gives
        // 10 without aggregation and 11 with it.
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.aggregation);
        TableModel model(c.type, c.aggregation);
        EXPECT_EQ(TableModel::offeredCalculations(c.type), c.offered);
        EXPECT_EQ(model.getCalculation(), c.start);
        ASSERT_NE(model.getTableData(), nullptr);
        EXPECT_EQ(model.getTableData()->getCalculation(), c.start);
        for (Calculation calculation : ALL_CALCULATIONS) {
            const bool held = std::find(c.held.begin(), c.held.end(), calculation) != c.held.end();
            // A calculation that this kind of table does not hold yields null, which is the
            // expected result for four of the five in a codes-codes table.
            TableData* data = model.getTableData(calculation);
            EXPECT_EQ(data != nullptr, held) << static_cast<int>(calculation);
            if (data) {
                EXPECT_EQ(data->getCalculation(), calculation);
                EXPECT_EQ(data->isAggregationByCodes(), c.aggregation);
                EXPECT_FALSE(data->isActive());
            }
        }
        // The providers are those of the shown object; the addresses stay when it changes.
        TableCellLabelProvider** labels = model.getLabelProviderRef();
        // These are addresses of the model's own provider pointers. Whoever keeps such an address
        // sees the new provider after a switch without fetching it again, which works only while
        // the address itself stays the same.
        TableCellToolTipProvider** tips = model.getToolTipProviderRef();
        EXPECT_EQ(*labels, model.getTableData());
        EXPECT_EQ(*tips, model.getTableData());
        // A codes-codes table refuses the percentages: the call returns false and the
        // intersections stay the shown calculation.
        const bool switched = model.setCalculation(Calculation::PERCENTAGES_PER_CODE);
        EXPECT_EQ(switched, c.type == TableType::TEXTS_CODES);
        EXPECT_EQ(model.getCalculation(),
                  switched ? Calculation::PERCENTAGES_PER_CODE : Calculation::INTERSECTIONS);
        EXPECT_EQ(model.getLabelProviderRef(), labels);
        EXPECT_EQ(*labels, model.getTableData());
        EXPECT_EQ(*tips, model.getTableData());
    }
}

TEST_F(TableModelTest, TheTextKeysOfEveryCalculationExist) {
    struct Case {
        Calculation calculation;
        const char* row;
        const char* col;
        const char* shortCol;
    };
    const Case cases[] = {
        {Calculation::FREQUENCY_ABSOLUTE, "CALCULATION_FREQUENCY_ABSOLUTE_AGGREGATION_ROW",
         "CALCULATION_FREQUENCY_ABSOLUTE_AGGREGATION_COL",
         "CALCULATION_FREQUENCY_ABSOLUTE_AGGREGATION_COL_SHORT"},
        {Calculation::PERCENTAGES_PER_TEXT, "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_ROW",
         "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_COL", ""},
        {Calculation::PERCENTAGES_PER_CODE, "CALCULATION_PERCENTAGES_PER_CODE_AGGREGATION_ROW",
         "CALCULATION_PERCENTAGES_PER_CODE_AGGREGATION_COL",
         "CALCULATION_PERCENTAGES_PER_CODE_AGGREGATION_COL_SHORT"},
        {Calculation::OCCURRENCE_PER_TEXT, "CALCULATION_OCCURENCE_AGG_ROW",
         "CALCULATION_OCCURENCE_AGG_COL", ""},
        {Calculation::INTERSECTIONS, "CALCULATION_INTERSECTION_AGG", "CALCULATION_INTERSECTION_AGG",
         "CALCULATION_INTERSECTION_AGG_SHORT"},
    };
    // A fallback that no real text should equal, so getting it back means that the key has no
    // entry. The escape ends after 01 because m is not a hexadecimal digit.
    const wxString missing = "\x01missing";
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.calculation));
        // The three aggregation keys are compared with the table above. The option and details
        // keys are only looked up in the loop, apart from the two spelled out at the end.
        const TableCalculationTexts& texts = TableModel::calculationTexts(c.calculation);
        EXPECT_STREQ(texts.aggregationRowKey, c.row);
        EXPECT_STREQ(texts.aggregationColKey, c.col);
        EXPECT_STREQ(texts.aggregationColShortKey, c.shortCol);
        for (const char* key : {texts.optionKey, texts.detailsKey, texts.aggregationRowKey,
                                texts.aggregationColKey, texts.aggregationColShortKey}) {
            // A calculation may have no short column text. Its key is then empty, and there is
            // nothing to look up.
            if (*key) {
                EXPECT_NE(uiTextOr(key, missing), missing) << key;
            }
        }
    }
    EXPECT_STREQ(TableModel::calculationTexts(Calculation::OCCURRENCE_PER_TEXT).optionKey,
                 "CALCULATION_OCCURENCE_PER_TEXT");
    EXPECT_STREQ(TableModel::calculationTexts(Calculation::INTERSECTIONS).detailsKey,
                 "CALCULATION_INTERSECTION_INFO");
}

TEST_F(TableModelTest, TheRebuildChoosesItsScrollPositionFromTheChangeRecords) {
    // The remembered position and the two edges are four different numbers, none of them 0, so
    // each expected value shows which source it was taken from.
    const TableScrollPosition remembered{40, 70};
    const int right = 900, bottom = 600;
    struct Case {
        TableType type;
        int codes;
        int leftItems;
        TableScrollPosition expected;
    };
    using C = TableFilter::Change;
    // For the codes, ONE_ADDED gives the far edge, ONE_REMOVED and UNCHANGED keep the remembered
    // value, and OTHER and NONE go to 0. In a texts-codes table the codes decide x and the left
    // items decide y. In a codes-codes table the codes decide both, so a left item record of
    // ONE_ADDED still gives 40, 70.
    const Case cases[] = {
        // One code added at the end: x at the right edge, y kept.
        {TableType::TEXTS_CODES, C::ONE_ADDED, C::UNCHANGED, {right, 70}},
        // One removed: both kept.
        {TableType::TEXTS_CODES, C::ONE_REMOVED, C::UNCHANGED, {40, 70}},
        // Replaced: x 0.
        {TableType::TEXTS_CODES, C::OTHER, C::UNCHANGED, {0, 70}},
        {TableType::TEXTS_CODES, C::NONE, C::NONE, {0, 0}},
        {TableType::TEXTS_CODES, C::UNCHANGED, C::ONE_ADDED, {40, bottom}},
        {TableType::TEXTS_CODES, C::UNCHANGED, C::OTHER, {40, 0}},
        // Both axes follow the codes.
        {TableType::CODES_CODES, C::ONE_ADDED, C::OTHER, {right, bottom}},
        {TableType::CODES_CODES, C::ONE_REMOVED, C::OTHER, {40, 70}},
        {TableType::CODES_CODES, C::UNCHANGED, C::ONE_ADDED, {40, 70}},
        {TableType::CODES_CODES, C::OTHER, C::UNCHANGED, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.type) << " " << c.codes << " " << c.leftItems);
        // The choice is a static function of its arguments, so no model or window has to exist
        // here.
        const TableScrollPosition got = TableModel::chooseScrollPosition(
            c.type, c.codes, c.leftItems, remembered, right, bottom);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
    }
}

// An intersection table without left items counts over every text of the project at each
// computation, a text made after the filter was set included.
TEST_F(TableModelTest, TheComputationRecordsTheShownCalculation) {
    const auto A = code(u"A"), B = code(u"B");
    const auto first = text(u"first");
    // A covers the characters 0 to 4 and B 2 to 6. They overlap in 2 to 4, which makes the one
    // intersection expected below.
    coding(first, 0, 5, A);
    coding(first, 2, 5, B);
    TableFilterData filter;
    filter.setCodes(std::vector{A, B});

    TableModel model(TableType::CODES_CODES, false);
    // Marked beforehand to show that a computation replaces the set of calculated calculations
    // instead of adding to it: afterwards only INTERSECTIONS is in it.
    model.markCalculated(Calculation::FREQUENCY_ABSOLUTE);
    model.calculateCells(filter);
    EXPECT_EQ(model.getCalculatedCalculations(), std::set<Calculation>{Calculation::INTERSECTIONS});
    // Fetched once and read again after the second computation, which therefore has to refill the
    // same object.
    TableData* data = model.getTableData();
    ASSERT_EQ(data->getColCount(), 2);
    EXPECT_EQ(data->getLabel(1, 0), "1");

    const auto second = text(u"second");
    coding(second, 0, 5, A);
    coding(second, 1, 5, B);
    // The filter is the same as before. The count rises from 1 to 2 only because the project's
    // texts are gone through again.
    model.calculateCells(filter);
    EXPECT_EQ(data->getLabel(1, 0), "2");

    // A frequency table computes the shown calculation only.
    TableModel frequencies(TableType::TEXTS_CODES, false);
    // Rows are named here, so the first cell belongs to code A in the first text, where A was
    // coded once.
    filter.setTexts(std::vector{first, second});
    frequencies.calculateCells(filter);
    EXPECT_EQ(frequencies.getCalculatedCalculations(),
              std::set<Calculation>{Calculation::FREQUENCY_ABSOLUTE});
    EXPECT_EQ(frequencies.getTableData()->getLabel(0, 0), "1");
    // The percentages object exists from the start but has no columns until its own calculation is
    // the one computed.
    EXPECT_EQ(frequencies.getTableData(Calculation::PERCENTAGES_PER_TEXT)->getColCount(), 0);
}

// One connection per object, made once: however often the calculation is switched, one
// CHANGED of the shown object reaches the listener once, and those of the others never.
TEST_F(TableModelTest, OnlyTheShownObjectsChangeReachesTheListenerOnce) {
    auto model = std::make_unique<TableModel>(TableType::TEXTS_CODES, false);
    int calls = 0;
    model->setDataChangeListener([&] { ++calls; });
    // Ten switches in all. If each one connected the listener again, the single CHANGED below
    // would raise the counter by more than one.
    for (int i = 0; i < 5; ++i) {
        model->setCalculation(Calculation::PERCENTAGES_PER_TEXT);
        model->setCalculation(Calculation::FREQUENCY_ABSOLUTE);
    }
    // The signal is sent by hand, so no passage has to be edited. The count of 1 also shows that
    // the switches themselves did not call the listener.
    model->getTableData()->notifyRelationalDataAction(RelationalDataAction::CHANGED);
    EXPECT_EQ(calls, 1);
    // Two signals that must not count: CHANGED from an object that is not shown, and ADDED from
    // the one that is.
    model->getTableData(Calculation::PERCENTAGES_PER_TEXT)
        ->notifyRelationalDataAction(RelationalDataAction::CHANGED);
    model->getTableData()->notifyRelationalDataAction(RelationalDataAction::ADDED);
    EXPECT_EQ(calls, 1);
    // The object whose signal was ignored a moment ago is now shown, so its CHANGED gets through.
    model->setCalculation(Calculation::PERCENTAGES_PER_TEXT);
    model->getTableData()->notifyRelationalDataAction(RelationalDataAction::CHANGED);
    EXPECT_EQ(calls, 2);
    // Covers all five objects, the intersections too, which this table holds without offering
    // them. One slot each shows that the ten switches and the last one left no further
    // connections.
    for (Calculation calculation : ALL_CALCULATIONS)
        EXPECT_EQ(model->getTableData(calculation)->slotCount(RelationalDataAction::CHANGED), 1u);
}
