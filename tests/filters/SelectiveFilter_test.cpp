/*
 * Builds a filter panel with a sources column and a codes column in a real frame, changes it
 * through setters, simulated pointer actions and project commands, and compares what it announces
 * and shows. Announcements collect in the recorder as one space-separated string; reading it with
 * take() also empties it, so tests call take() before a step to drop the noise of their setup. Row
 * order is read back from the canvases' sizers, and geometry is asked for after pending events
 * have run. The case tables run top to bottom on one shared panel, so a case may start from what
 * the one before it left, and reordering cases can change expected results.
 */
#include "FilterPanelTestSupport.h"

#include "common/window_pixels.h"
#include "dropdowns/DropDownTestSupport.h"

#include "analysis/FilterManagerControllers.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "dnd/DropIndicators.h"
#include "dnd/DropInterfaces.h"
#include "dnd/DropPosition.h"
#include "dnd/DropTarget.h"
#include "dnd/ListDropPositionFinders.h"
#include "dropdowns/DropDownCtrl.h"
#include "entityrows/PaintedEntity.h"
#include "filters/SelectiveFilter.h"
#include "gui/DropDownOption.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "pgf/KaCanvas.h"
#include "pgf/KaCanvasPanel.h"
#include "pgf/Painted.h"
#include "pgf/PaintedSizer.h"
#include "prefs/FeatureController.h"

#include <functional>
#include <optional>

using namespace filtertest;

namespace {

// A change on the sources side announces texts, groups and dialogs together and in this order,
// even if just one of the three kinds changed. Deleting a listed text, for instance, is expected
// to log all three names.
constexpr const char* SELECTIVE_FILTER_LEFT = "TEXT_SELECTION_CHANGED GROUP_SELECTION_CHANGED "
                                              "AIDIALOG_SELECTION_CHANGED";
// The full log of one step that touches the sources side alone: the three selection names, then
// FILTER_CHANGED last.
const std::string SELECTIVE_FILTER_LEFT_CHANGE =
    std::string(SELECTIVE_FILTER_LEFT) + " FILTER_CHANGED";
const std::string SELECTIVE_FILTER_CODE_CHANGE = "CODE_SELECTION_CHANGED FILTER_CHANGED";
// One step that touches both sides ends in a single FILTER_CHANGED. Two separate steps, one per
// side, log SELECTIVE_FILTER_LEFT_CHANGE and then SELECTIVE_FILTER_CODE_CHANGE, which contains
// FILTER_CHANGED twice.
const std::string SELECTIVE_FILTER_BOTH_CHANGE =
    std::string(SELECTIVE_FILTER_LEFT) + " CODE_SELECTION_CHANGED FILTER_CHANGED";
/// The row id that stands for the element hosting the operator drop-down.
constexpr int OPERATOR_ROW = -7;

// The first number of a pair goes to create() for the sources, the second for the codes. The two
// pairs differ so that two panels can stand in one frame and still tell their drags apart.
constexpr int SOURCES_A = 11;
constexpr int SOURCES_B = 12;
constexpr int CODES_A = 13;
constexpr int CODES_B = 14;

/// Offers one fixed place wherever the pointer is.
struct FixedFinder : DropPositionFinder {
    explicit FixedFinder(DropPosition position) : position(std::move(position)) {}
    // Ignores the target, the pointer position and the drag result, so a drop can be completed at
    // a place the canvas's own finder would refuse. It returns a copy, so it can be asked
    // repeatedly during one drag.
    std::optional<DropPosition> findDropPosition(DropTarget*, int, int, wxDragResult) override {
        return position;
    }
    DropPosition position;
};

// Gives each test a new panel that is already connected to the recorder. The helpers below act on
// the member panel, so a second panel made inside a test has to be filled through its own setters.
class SelectiveFilterTest : public FilterPanelFixture {
protected:
    // The base runs first because the panel is created in its frame. The recorder is attached
    // after creation, so it logs nothing the panel may announce while it is being built.
    void SetUp() override {
        FilterPanelFixture::SetUp();
        panel = SelectiveFilter::create(frame, "A ...", SOURCES_A, CODES_A);
        place(panel);
        attach(*panel, recorder);
    }
    // The feature is held by a singleton and would outlive the test that enabled it. Left on, it
    // would change the sources hint that later tests expect to read "Click on texts or groups".
    void TearDown() override {
        FeatureController::getInstance()->disableFeature(FeatureId::AI_DIALOG_READ);
        FilterPanelFixture::TearDown();
    }

    // Connects the signals shared by the filter kinds first, then the ones of
    // SelectiveFilterAction, value by value. The lambda hands the new connection back to the
    // recorder, with one slot object per value.
    static void attach(SelectiveFilter& filter, HubRecorder& to) {
        to.attach(filter);
        to.each<SelectiveFilterAction>([&](SelectiveFilterAction value, HubRecorder::One* one) {
            return filter.connectSelectiveFilterAction(
                value, &HubRecorder::One::onAction<SelectiveFilterActionSlotData>, one);
        });
    }

    // Replaces the listed texts and leaves groups, dialogs and codes alone. The panel is given
    // weak pointers, so the caller's shared pointers or the project must keep the texts alive; an
    // empty list removes the texts.
    void setTexts(const std::vector<std::shared_ptr<Text>>& list) {
        const auto weak = weakList(list);
        panel->setTextFilterData(TextFilterData(weak.begin(), weak.end()));
    }
    void setGroups(const std::vector<std::shared_ptr<Group>>& list) {
        const auto weak = weakList(list);
        panel->setGroupFilterData(GroupFilterData(weak.begin(), weak.end()));
    }
    void setDialogs(const std::vector<std::shared_ptr<AIDialog>>& list) {
        const auto weak = weakList(list);
        panel->setAIDialogFilterData(AIDialogFilterData(weak.begin(), weak.end()));
    }
    // Codes, subcode flag and operator travel in one record, so the defaults are written too: a
    // plain setCodes({c1}) after a choice of NAND sets the operator back to OR and the flag back
    // to false.
    void setCodes(const std::vector<std::shared_ptr<Code>>& list, bool withSubcodes = false,
                  CodeFilterOperator op = CodeFilterOperator::OR) {
        const auto weak = weakList(list);
        CodeFilterData record(weak.begin(), weak.end());
        record.withSubcodes = withSubcodes;
        record.codeFilterOperator = op;
        panel->setCodeFilterData(record);
    }

    /// The business ids of a canvas's rows in order; the operator's element as OPERATOR_ROW.
    static std::vector<int> rowIds(KaCanvas* canvas) {
        std::vector<int> ids;
        for (const PaintedSizerItem& item : *canvas->getSizer()) {
            const LayoutSupport* element = item.getElement();
            // A sizer item without an element has nothing to identify it, so it is left out of the
            // result.
            if (!element)
                continue;
            const auto* painted = dynamic_cast<const Painted*>(element);
            // A painted element that hosts a real window is taken for the operator's row. With C1,
            // the drop-down and C2 on the canvas the result is the id of C1, -7, the id of C2.
            ids.push_back(painted && painted->hasWindow() ? OPERATOR_ROW
                                                          : element->getBusinessId());
        }
        return ids;
    }
    std::vector<int> sourceRows() const { return rowIds(panel->getSourcesCanvas()); }
    std::vector<int> codeRows() const { return rowIds(panel->getCodesCanvas()); }
    static PaintedScope rowScope(KaCanvas* canvas, int businessId,
                                 ScopeId scopeId = PaintedEntity::BODY_SCOPE) {
        // Rows may still be waiting for layout after a change, so pending events run before the
        // scope is looked up.
        katest::processEvents();
        const auto scope = katest::scopeOf(canvas, businessId, scopeId);
        // A missing scope fails the test without stopping it; the caller then goes on with an
        // empty scope instead of reading an empty optional.
        EXPECT_TRUE(scope.has_value()) << "no scope " << scopeId << " of row " << businessId;
        return scope.value_or(PaintedScope());
    }
    /// A scene point in the upper quarter of a row (a drop before it).
    static wxPoint above(KaCanvas* canvas, int businessId) {
        const wxRect rect = rowScope(canvas, businessId).getRect();
        // Two units below the row's top edge and in the middle of its width. The result is in
        // scene coordinates, like the row's rectangle, not in client coordinates of the window.
        return rect.GetPosition() + wxPoint(rect.width / 2, 2);
    }
    std::string sourcesHint() const {
        return panel->getSourcesHint()->getLabelText().utf8_string();
    }
    std::string codesHint() const { return panel->getCodesHint()->getLabelText().utf8_string(); }
    std::string sourcesHeader() const {
        return panel->getSourcesHeader()->getLabelText().utf8_string();
    }
    std::string codesHeader() const {
        return panel->getCodesHeader()->getLabelText().utf8_string();
    }
    /// The operator option the drop-down shows as selected; none without drop-down or option.
    std::optional<CodeFilterOperator> shownOperator() const {
        // There is no drop-down while fewer than two codes are listed. A drop-down without a
        // selection also ends in nullopt, because dynamic_cast of a null pointer yields null.
        DropDownCtrl* ctrl = panel->getOperatorCtrl();
        const auto* option = ctrl ? dynamic_cast<const TypedDropDownOption<CodeFilterOperator>*>(
                                        ctrl->getSelectedOption())
                                  : nullptr;
        return option ? std::optional(option->getValue()) : std::nullopt;
    }
    /// The drop-down's option for the operator.
    DropDownOption* optionOf(CodeFilterOperator op) const {
        // Needs an existing drop-down, so at least two codes must be listed before the call. The
        // result is null if no option carries the operator.
        for (DropDownOption* option : panel->getOperatorCtrl()->getOptions()) {
            const auto* typed =
                dynamic_cast<const TypedDropDownOption<CodeFilterOperator>*>(option);
            if (typed && typed->getValue() == op)
                return option;
        }
        return nullptr;
    }

    // The window tree owns the panel, so nothing here deletes it. After a test has called
    // Destroy() on it, the pointer must not be used again.
    SelectiveFilter* panel = nullptr;
    // Stays attached to the panel made in SetUp; a panel that a test creates later is not recorded
    // unless it is attached as well.
    HubRecorder recorder;
};

} // namespace

// Checks the empty state: both hints visible, both canvases and the four buttons hidden, no
// operator drop-down, yet the code record already holds OR as its operator.
TEST_F(SelectiveFilterTest, ANewPanel) {
    EXPECT_EQ(panel->GetId(), SelectiveFilter::PANEL_ID);
    EXPECT_EQ(panel->getTitle(), "A ...");
    EXPECT_EQ(sourcesHint(), "Click on texts or groups");
    EXPECT_EQ(codesHint(), "Click on codes");
    EXPECT_TRUE(panel->getSourcesHint()->IsShown());
    EXPECT_TRUE(panel->getCodesHint()->IsShown());
    EXPECT_FALSE(panel->getSourcesCanvasPanel()->IsShown());
    EXPECT_FALSE(panel->getCodesCanvasPanel()->IsShown());
    EXPECT_EQ(sourcesHeader(), "Sources");
    EXPECT_EQ(codesHeader(), "Codes");
    for (KaButton* button : {panel->getClearButton(), panel->getSubcodeButton(),
                             panel->getPassagesButton(), panel->getTextsAsGroupButton()})
        EXPECT_FALSE(button->IsShown()) << button->GetId();
    EXPECT_TRUE(panel->isEmpty());
    EXPECT_EQ(panel->getOperatorCtrl(), nullptr);
    EXPECT_EQ(panel->getCodeFilterData().codeFilterOperator, CodeFilterOperator::OR);
    const SelectiveFilterState& state = panel->getState();
    EXPECT_FALSE(state.active || state.textsAsGroup || state.passagesAsCodings ||
                 state.passagesInFilter);
    // The minimum height follows the sources header.
    const double factor = panel->getScaleFactor() > 0 ? panel->getScaleFactor() : 1.0;
    // The header's best size is in device pixels while the minimum is in unscaled units, hence the
    // division. A header 30 pixels high at factor 1.5 counts as 20, to which the padding is added
    // twice, for top and bottom.
    EXPECT_EQ(panel->getMinSizeBase().get(panel->getElementStyle()),
              static_cast<int>(panel->getSourcesHeader()->GetBestSize().y / factor) +
                  2 * FILTER_PADDING_TOP_BOTTOM_BASE.get(panel->getElementStyle()));

    // With feature 4 a new panel offers AI dialogs too, and a running one follows the feature.
    FeatureController::getInstance()->enableFeature(FeatureId::AI_DIALOG_READ);
    EXPECT_EQ(sourcesHint(), "Click on texts, groups or <em>AI</em>\u00A0Dialogs");
    // Created while the feature is on, this panel must have the longer hint from the start,
    // whereas the first one had to switch to it while running.
    auto* second = SelectiveFilter::create(frame, "B ...", SOURCES_B, CODES_B);
    EXPECT_EQ(second->getSourcesHint()->getLabelText(), panel->getSourcesHint()->getLabelText());
    second->Destroy();
    FeatureController::getInstance()->disableFeature(FeatureId::AI_DIALOG_READ);
    EXPECT_EQ(sourcesHint(), "Click on texts or groups");
    // Covers the whole test: neither creating the panel nor switching its hint with the feature
    // may look like a change of the filter.
    EXPECT_EQ(recorder.take(), "");
}

// An empty column shows a hint, and its wording depends on the other column: with something listed
// there it says that nothing is restricted on this side. The headers count what is listed.
TEST_F(SelectiveFilterTest, HintsAndHeaders) {
    const auto t1 = newText(u"T1");
    const auto t2 = newText(u"T2");
    const auto g = newGroup(u"G", {t1, t2});
    const auto c1 = newCode(u"C1");
    const auto c2 = newCode(u"C2");
    std::weak_ptr<Code> expired;
    {
        // Held by this block alone, so the code dies at its end. The weak pointer can then no
        // longer be locked but still takes up an entry in a list.
        auto loose = std::make_shared<Code>(u"loose", project);
        expired = loose;
    }
    struct Case {
        const char* name;
        std::function<void()> fill;
        // An empty string in a case stands for a hidden hint, and the column's canvas must then be
        // visible in its place.
        std::string sourcesHint; // empty: the hint is hidden
        std::string codesHint;
        std::string sourcesHeader;
        std::string codesHeader;
    };
    const Case cases[] = {
        {"codes without sources", [&] { setCodes({c1}); }, "All texts - select text to filter", "",
         "Sources", "Codes (1)"},
        {"sources without codes", [&] { setTexts({t1}); }, "", "All codes - select code to filter",
         "Sources (1)", "Codes"},
        {"a group of T1 and T2 and the text T1",
         [&] {
             // T1 is listed directly and is also a member of G. The header counts distinct texts,
             // so it shows 2 (T1 and T2), not 3.
             setGroups({g});
             setTexts({t1});
         },
         "", "All codes - select code to filter", "Sources (2)", "Codes"},
        {"an expired code counts in the header",
         [&] {
             // The header counts the entries of the record, three here, while rows are made just
             // for entries that can still be locked, two here.
             CodeFilterData record{c1, expired, c2};
             panel->setCodeFilterData(record);
         },
         "All texts - select text to filter", "", "Sources", "Codes (3)"},
    };
    for (const Case& c : cases) {
        // Starts from empty columns, since the setters replace one kind at a time and would leave
        // the other side of the previous case in place.
        panel->clear();
        c.fill();
        EXPECT_EQ(panel->getSourcesHint()->IsShown(), !c.sourcesHint.empty()) << c.name;
        EXPECT_EQ(panel->getCodesHint()->IsShown(), !c.codesHint.empty()) << c.name;
        if (!c.sourcesHint.empty()) {
            EXPECT_EQ(sourcesHint(), c.sourcesHint) << c.name;
        }
        if (!c.codesHint.empty()) {
            EXPECT_EQ(codesHint(), c.codesHint) << c.name;
        }
        EXPECT_EQ(panel->getSourcesCanvasPanel()->IsShown(), c.sourcesHint.empty()) << c.name;
        EXPECT_EQ(sourcesHeader(), c.sourcesHeader) << c.name;
        EXPECT_EQ(codesHeader(), c.codesHeader) << c.name;
    }
    // Reads the rows the last case of the table left, so the case with the expired code has to
    // stay last.
    EXPECT_EQ(codeRows(), (std::vector<int>{c1->getId(), OPERATOR_ROW, c2->getId()}))
        << "the expired entry has no row";
}

// The operator matters from two codes on, so its drop-down comes and goes with the second entry.
// The test follows it from creation through a choice by pointer, reuse and replacement to removal.
TEST_F(SelectiveFilterTest, Operator) {
    const auto c1 = newCode(u"C1");
    const auto c2 = newCode(u"C2");
    const auto c3 = newCode(u"C3");
    setCodes({c1});
    EXPECT_EQ(panel->getOperatorCtrl(), nullptr);
    EXPECT_EQ(codeRows(), (std::vector<int>{c1->getId()}));
    setCodes({c1, c2});
    ASSERT_NE(panel->getOperatorCtrl(), nullptr);
    EXPECT_EQ(panel->getOperatorCtrl()->GetId(), SelectiveFilter::OPERATOR_ID);
    EXPECT_EQ(codeRows(), (std::vector<int>{c1->getId(), OPERATOR_ROW, c2->getId()}));
    EXPECT_EQ(shownOperator(), CodeFilterOperator::OR);
    EXPECT_EQ(panel->getOperatorCtrl()->GetValue(), "Or ...");
    katest::processEvents();
    // The drop-down stands between the two rows.
    const wxRect first = rowScope(panel->getCodesCanvas(), c1->getId()).getRect();
    const wxRect second = rowScope(panel->getCodesCanvas(), c2->getId()).getRect();
    const wxRect ctrl = panel->getOperatorCtrl()->GetRect();
    // The control's rectangle is relative to the visible client area, the rows' rectangles to the
    // scene. Without this conversion the comparison would hold just for an unscrolled canvas.
    const wxPoint ctrlTop = panel->getCodesCanvas()->clientToVirtualPos(ctrl.GetPosition());
    // wxRect::GetBottom() is the last row of pixels inside the rectangle, so a control that starts
    // directly below the first row also passes.
    EXPECT_GE(ctrlTop.y, first.GetBottom());
    // Allows the control to reach one unit into the second row.
    EXPECT_LE(ctrlTop.y + ctrl.height, second.y + 1);
    EXPECT_GT(ctrl.width, 0);

    // "And not" chosen with the real pointer.
    recorder.take();
    // Kept to check later that a rebuild with the same operator leaves this very window in place.
    DropDownCtrl* dropDown = panel->getOperatorCtrl();
    click(dropDown->getButton());
    // The popup opens through the event loop, so the test waits until it is on screen; a click
    // before that would miss the option.
    ASSERT_TRUE(katest::waitFor([&] { return dropDown->getPopup()->IsShownOnScreen(); }));
    katest::processEvents();
    ddtest::clickRow(dropDown->getPopup(), optionOf(CodeFilterOperator::NAND));
    // count() leaves the log as it is, so the complete sequence can still be compared below. The
    // setup's own announcements were taken before, so any hit stems from the choice.
    ASSERT_TRUE(katest::waitFor([&] { return recorder.count("FILTER_CHANGED") > 0; }));
    katest::processEvents();
    EXPECT_EQ(panel->getCodeFilterData().codeFilterOperator, CodeFilterOperator::NAND);
    EXPECT_EQ(recorder.take(), SELECTIVE_FILTER_CODE_CHANGE);

    // A rebuild with the operator unchanged keeps the window; another operator makes it anew.
    const int made = panel->getOperatorCreationCount();
    // The chosen NAND is passed along on purpose; with the helper's default OR this would be a
    // change of operator and the window would be replaced.
    setCodes({c1, c2, c3}, false, CodeFilterOperator::NAND);
    EXPECT_EQ(panel->getOperatorCtrl(), dropDown) << "the same window";
    EXPECT_EQ(panel->getOperatorCreationCount(), made);
    setCodes({c1, c2, c3}, false, CodeFilterOperator::AND);
    EXPECT_EQ(panel->getOperatorCreationCount(), made + 1);
    EXPECT_EQ(shownOperator(), CodeFilterOperator::AND);
    EXPECT_EQ(panel->getOperatorCtrl()->GetValue(), "And ...");

    // An expired first entry: the drop-down exists, but no operator row in that rebuild.
    std::weak_ptr<Code> expired;
    {
        auto loose = std::make_shared<Code>(u"loose", project);
        expired = loose;
    }
    // Three entries are enough for a drop-down, but its row belongs behind the row of the first
    // entry. That entry has no row, so the expected rows are C2 and C3 without OPERATOR_ROW
    // between them.
    CodeFilterData record{expired, c2, c3};
    record.codeFilterOperator = CodeFilterOperator::AND;
    panel->setCodeFilterData(record);
    EXPECT_EQ(codeRows(), (std::vector<int>{c2->getId(), c3->getId()}));
    // One code left: no drop-down at all.
    setCodes({c3});
    EXPECT_EQ(panel->getOperatorCtrl(), nullptr);
}

// Pins down which steps announce a change and which do not. Comparing contents ignores order but
// counts duplicates, while a finished drop announces even if nothing moved.
TEST_F(SelectiveFilterTest, Announcements) {
    const auto t1 = newText(u"T1");
    const auto t2 = newText(u"T2");
    const auto g = newGroup(u"G");
    const auto c1 = newCode(u"C1");
    const auto c2 = newCode(u"C2");
    KaCanvas* sources = panel->getSourcesCanvas();
    // Reads the order from the panel's data rather than from its canvas, so the two can be
    // compared with each other. Entries are dereferenced unchecked, which requires the listed
    // items to be alive.
    const auto order = [&] {
        std::vector<int> ids;
        for (const auto& entry : panel->getFilterData().getTextAndGroups())
            ids.push_back(std::dynamic_pointer_cast<DataItem>(entry.lock())->getId());
        return ids;
    };
    // Announcements made by before are discarded, those made by step are compared with announced,
    // and check then looks at the resulting state.
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> step;
        std::string announced;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"G dropped before T1",
         [&] {
             setTexts({t1, t2});
             setGroups({g});
         },
         [&] {
             // The drag ends in the upper quarter of T1, so G goes in front of it and the order
             // becomes G, T1, T2. The expected log names the codes side too, although just the
             // sources were reordered.
             EXPECT_TRUE(katest::dragRowTo(sources, panel->getSourcesDropTarget(),
                                           rowScope(sources, g->getId()),
                                           above(sources, t1->getId())));
         },
         SELECTIVE_FILTER_BOTH_CHANGE,
         [&] {
             EXPECT_EQ(order(), (std::vector<int>{g->getId(), t1->getId(), t2->getId()}));
             EXPECT_EQ(sourceRows(), order());
         }},
        {"T1 dropped before T2, where it stands", [] {},
         [&] {
             // The canvas's own finder offers no such place; the drop is finished as if it had.
             DropTarget* target = panel->getSourcesDropTarget();
             const PaintedScope beside = rowScope(sources, t2->getId());
             // Puts the drop before T2, directly behind T1, so the order stays G, T1, T2. The drop
             // must be announced nevertheless.
             target->setFinder(std::make_unique<FixedFinder>(
                 DropPosition(beside.getRect().GetPosition(), beside, beside,
                              RelativePosition::BEFORE, beside.getRect().GetPosition())));
             EXPECT_TRUE(katest::dragRowTo(sources, target, rowScope(sources, t1->getId()),
                                           above(sources, t2->getId())));
             // The target owns its finder and the one it had was replaced above, so a new finder
             // of the usual kind is installed for whatever uses this column next.
             target->setFinder(std::make_unique<SearchFilterDropPositionFinder>(sources));
         },
         SELECTIVE_FILTER_BOTH_CHANGE,
         [&] {
             EXPECT_EQ(order(), (std::vector<int>{g->getId(), t1->getId(), t2->getId()}));
         }},
        {"the same texts in another order", [] {},
         [&] {
             // The panel already lists T1 and T2; the same items in another order count as equal,
             // so nothing may be announced.
             setTexts({t2, t1});
         },
         "", [] {}},
        {"C2 dropped before C1",
         [&] {
             setCodes({c1, c2});
         },
         [&] {
             KaCanvas* codes = panel->getCodesCanvas();
             EXPECT_TRUE(katest::dragRowTo(codes, panel->getCodesDropTarget(),
                                           rowScope(codes, c2->getId()),
                                           above(codes, c1->getId())));
         },
         SELECTIVE_FILTER_CODE_CHANGE,
         [&] {
             // The operator belongs to the gap, not to a code: after the swap it still stands
             // behind whichever code is first.
             EXPECT_EQ(codeRows(), (std::vector<int>{c2->getId(), OPERATOR_ROW, c1->getId()}));
         }},
        {"clear with sources and codes", [] {}, [&] { panel->clear(); },
         std::string(SELECTIVE_FILTER_LEFT) + " " + SELECTIVE_FILTER_CODE_CHANGE,
         [&] {
             EXPECT_TRUE(panel->isEmpty());
             EXPECT_TRUE(panel->getClearButton()->IsShown()) << "clear alone leaves the button";
         }},
        {"clear on an empty panel", [] {}, [&] { panel->clear(); }, "", [] {}},
        {"clear with codes only", [&] { setCodes({c1}); }, [&] { panel->clear(); },
         SELECTIVE_FILTER_CODE_CHANGE, [] {}},
        {"clear with sources only", [&] { setTexts({t1}); }, [&] { panel->clear(); },
         SELECTIVE_FILTER_LEFT_CHANGE, [] {}},
        {"the clear button", [&] { setCodes({c1}, true, CodeFilterOperator::NAND); },
         [&] { click(panel->getClearButton()); }, SELECTIVE_FILTER_CODE_CHANGE,
         [&] {
             // Here the press hides the button as well, which a call of clear() by itself does not
             // do.
             EXPECT_FALSE(panel->getClearButton()->IsShown());
             // The case before set the flag to true and the operator to NAND; the press removes
             // the codes but must not reset either of them.
             EXPECT_TRUE(panel->getCodeFilterData().withSubcodes) << "the settings stay";
             EXPECT_EQ(panel->getCodeFilterData().codeFilterOperator, CodeFilterOperator::NAND);
         }},
        {"setFilterData with another record",
         [&] {
             setTexts({t1, t2});
             setCodes({c1});
         },
         [&] {
             // Starts from a copy of the current data, so the codes stay equal and just the texts
             // differ. The panel still announces both sides for a record that differs anywhere.
             FilterData record = panel->getFilterData();
             record.setTexts(std::vector<std::shared_ptr<Text>>{t2});
             panel->setFilterData(record);
         },
         SELECTIVE_FILTER_BOTH_CHANGE,
         [&] { EXPECT_EQ(sourceRows(), (std::vector<int>{t2->getId()})); }},
        {"setFilterData with an equal record (other order)",
         [&] {
             setTexts({t1, t2});
             setCodes({c1, c2});
         },
         [&] {
             // Built from scratch in the opposite order on both sides. It must count as equal to
             // the panel's data, so setting it announces nothing and leaves the rows where they
             // are.
             FilterData record;
             record.setTexts(std::vector<std::shared_ptr<Text>>{t2, t1});
             record.setCodes(std::vector<std::shared_ptr<Code>>{c2, c1});
             panel->setFilterData(record);
         },
         "",
         [&] {
             // T1 came back after T2 and keeps its place behind it.
             EXPECT_EQ(sourceRows(), (std::vector<int>{t2->getId(), t1->getId()}));
         }},
        {"setFilterData with [T1, T1] against [T1, T2]", [] {},
         [&] {
             // Both lists have two entries, and each entry of the new one also occurs in the old
             // one. A comparison by size and one-way membership would call them equal; duplicates
             // have to be counted.
             FilterData record = panel->getFilterData();
             record.setTexts(std::vector<std::shared_ptr<Text>>{t1, t1});
             panel->setFilterData(record);
         },
         SELECTIVE_FILTER_BOTH_CHANGE, [] {}},
    };
    for (const Case& c : cases) {
        c.before();
        katest::processEvents();
        // Pending events have run just before, so late announcements of the preparation are
        // dropped here and cannot be charged to the step.
        recorder.take();
        c.step();
        katest::processEvents();
        EXPECT_EQ(recorder.take(), c.announced) << c.name;
        c.check();
    }
}

// Follows the visibility of the optional buttons, which depends on both the contents and switches
// set from outside, and checks what a press on them announces.
TEST_F(SelectiveFilterTest, Buttons) {
    const auto t1 = newText(u"T1");
    const auto c1 = newCode(u"C1");
    const auto c2 = newCode(u"C2");
    KaButton* passages = panel->getPassagesButton();
    struct Case {
        const char* name;
        bool enabled;
        bool inFilter;
        std::function<void()> content;
        bool shown;
    };
    // The passages button needs both switches on, and either two codes or one code together with a
    // source. One code alone or a source alone is too little.
    const Case cases[] = {
        {"one code, no sources", true, true, [&] { setCodes({c1}); }, false},
        {"two codes", true, true,
         [&] {
             setCodes({c1, c2});
         },
         true},
        {"one code and a source", true, true,
         [&] {
             setCodes({c1});
             setTexts({t1});
         },
         true},
        {"a source only", true, true, [&] { setTexts({t1}); }, false},
        {"two codes, no passages reported", true, false,
         [&] {
             setCodes({c1, c2});
         },
         false},
        {"two codes, not offered", false, true,
         [&] {
             setCodes({c1, c2});
         },
         false},
    };
    for (const Case& c : cases) {
        panel->clear();
        panel->enablePassagesAsCodings(c.enabled);
        // Both switches are set again for each case because clear() empties the contents and is
        // not expected to reset them. The contents come last here, so the button has to react to
        // them too.
        panel->setPassagesInFilter(c.inFilter);
        c.content();
        EXPECT_EQ(passages->IsShown(), c.shown) << c.name;
        // Each order of the calls gives the same.
        panel->setPassagesInFilter(!c.inFilter);
        // Switches the flag away and back while the contents are in place, so the button must also
        // follow the flag when that is the last thing to change.
        panel->setPassagesInFilter(c.inFilter);
        EXPECT_EQ(passages->IsShown(), c.shown) << c.name;
    }

    // Its press announces PASSAGES_AS_CODING alone.
    panel->enablePassagesAsCodings(true);
    panel->setPassagesInFilter(true);
    setCodes({c1, c2});
    ASSERT_TRUE(passages->IsShown());
    // A copy for comparison after the press: the button passes on a request and must leave the
    // filter itself as it was.
    const FilterData before = panel->getFilterData();
    recorder.take();
    click(passages);
    EXPECT_EQ(recorder.take(), "PASSAGES_AS_CODING");
    EXPECT_TRUE(panel->getFilterData() == before);
    panel->enablePassagesAsCodings(false);
    EXPECT_FALSE(passages->IsShown());

    // "+subcodes" follows the children of the listed codes.
    KaButton* subcodes = panel->getSubcodeButton();
    EXPECT_FALSE(subcodes->IsShown());
    // Creates a child of the listed C2 in the project without touching the panel, so the button
    // can appear just because the panel listens to the project's codes.
    const auto child = newCode(u"child", c2);
    EXPECT_TRUE(subcodes->IsShown()) << "a listed code got its first child";
    recorder.take();
    click(subcodes);
    // The toggle writes its state into the code record, so the press counts as a change of the
    // codes side.
    EXPECT_TRUE(panel->getCodeFilterData().withSubcodes);
    EXPECT_EQ(recorder.take(), SELECTIVE_FILTER_CODE_CHANGE);
    deleteCode(child);
    EXPECT_FALSE(subcodes->IsShown()) << "no listed code has a child left";
    // Another flag from outside shows on the toggle.
    setCodes({c1, c2}, false);
    // The button is hidden at this point, since the child is gone, but its toggle state must still
    // follow the record.
    EXPECT_FALSE(subcodes->isSelected());
    setCodes({c1, c2}, true);
    EXPECT_TRUE(subcodes->isSelected());
    FilterData record = panel->getFilterData();
    // The same flag set through the complete record, a second way into the panel that must reach
    // the toggle too.
    record.withSubcodes = false;
    panel->setFilterData(record);
    EXPECT_FALSE(subcodes->isSelected());

    // Texts as group: offered only while enabled and texts are listed; a press changes nothing.
    KaButton* group = panel->getTextsAsGroupButton();
    EXPECT_EQ(group->getLabelText(), "Texts as group");
    // Texts alone do not bring the button up: offering texts as a group is off until it is
    // enabled.
    setTexts({t1});
    EXPECT_FALSE(group->IsShown());
    panel->enableTextsAsGroup(true);
    EXPECT_TRUE(group->IsShown());
    recorder.take();
    click(group);
    EXPECT_EQ(recorder.take(), "");
    // Removing the texts hides the button although the offer is still enabled.
    setTexts({});
    EXPECT_FALSE(group->IsShown());
    panel->enableTextsAsGroup(false);
}

// Changes the project rather than the panel and checks how much the panel does in response.
// Besides announcements, it compares counters for rebuilt columns and repaints, so unnecessary
// work fails the test as well.
TEST_F(SelectiveFilterTest, TheProject) {
    const auto t1 = newText(u"T1");
    const auto t2 = newText(u"T2");
    const auto t3 = newText(u"T3");
    const auto g1 = newGroup(u"G1", {t1});
    const auto g2 = newGroup(u"G2");
    const auto d1 = newDialog(u"D1");
    const auto d2 = newDialog(u"D2");
    const auto parent = newCode(u"P");
    const auto c = newCode(u"C", parent);
    const auto unlisted = newCode(u"U");
    // A second project with a dialog of its own, used to show that a deletion there does not reach
    // this panel. It is registered globally and therefore removed at the end of the test.
    auto other = ProjectRegistry::create();
    const auto foreign = AIDialogRegistry::create(u"F", other, -1, true);
    recorder.take();

    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> step;
        // Announced is what changes the set the filter stands for. A new member of a listed group
        // counts although no row changes; a new name does not count.
        std::string announced;
        // Deleting a listed item costs one rebuild of its own column and none of the other.
        // Deleting an unlisted item costs nothing.
        int sourceRebuilds;
        int codeRebuilds;
        // Renaming a listed group or code repaints once without a rebuild. Retitling a listed text
        // is expected to leave this counter alone.
        int repaints;
    };
    const Case cases[] = {
        {"a listed text retitled",
         [&] {
             setTexts({t1, t2});
         },
         [&] { Command::execute(DocumentCommand::createSetTitleCommand(t1, u"T1b")); }, "", 0, 0,
         0},
        {"an unlisted text deleted", [] {}, [&] { deleteText(t3); }, "", 0, 0, 0},
        {"a listed text deleted", [] {}, [&] { deleteText(t2); }, SELECTIVE_FILTER_LEFT_CHANGE, 1,
         0, 0},
        {"a listed group renamed", [&] { setGroups({g1}); },
         [&] { Command::execute(GroupCommand::createRenameGroupCommand(g1, u"G1b")); }, "", 0, 0,
         1},
        {"a member added to a listed group", [] {},
         [&] { Command::execute(GroupCommand::createInsertToGroupCommand(g1, newText(u"T4"))); },
         SELECTIVE_FILTER_LEFT_CHANGE, 0, 0, 0},
        {"an unlisted group deleted", [] {}, [&] { deleteGroup(g2); }, "", 0, 0, 0},
        {"a listed group deleted", [] {}, [&] { deleteGroup(g1); }, SELECTIVE_FILTER_LEFT_CHANGE, 1,
         0, 0},
        {"an unlisted dialog deleted", [&] { setDialogs({d1}); }, [&] { deleteDialog(d2); }, "", 0,
         0, 0},
        {"a dialog of another project deleted", [] {}, [&] { AIDialogRegistry::remove(foreign); },
         "", 0, 0, 0},
        {"a listed dialog deleted", [] {}, [&] { deleteDialog(d1); }, SELECTIVE_FILTER_LEFT_CHANGE,
         1, 0, 0},
        {"a listed code renamed",
         [&] {
             // Both the parent P and its child C are listed; the renaming and subcode cases that
             // follow rely on this.
             setCodes({parent, c});
         },
         [&] { Command::execute(CodeCommand::createRenameCodeCommand(c, u"Cb")); }, "", 0, 0, 1},
        {"an unlisted code renamed", [] {},
         [&] { Command::execute(CodeCommand::createRenameCodeCommand(unlisted, u"Ub")); }, "", 0, 0,
         0},
        {"a subcode while subcodes are off", [] {}, [&] { newCode(u"s1", c); }, "", 0, 0, 0},
        {"a subcode below two listed codes while subcodes are on",
         [&] {
             // Switching the flag on makes descendants part of the filter. The case before added a
             // child with the flag off and nothing happened; here a child of C concerns both P and
             // C, hence three announcements and three rebuilds of the codes column.
             setCodes({parent, c}, true);
         },
         [&] { newCode(u"s2", c); },
         // Once per listed ancestor, and once for the children of the code that got it.
         SELECTIVE_FILTER_CODE_CHANGE + " " + SELECTIVE_FILTER_CODE_CHANGE + " " +
             SELECTIVE_FILTER_CODE_CHANGE,
         0, 3, 0},
        {"an unlisted code deleted while subcodes are off",
         [&] {
             setCodes({parent, c}, false);
         },
         [&] { deleteCode(unlisted); }, "", 0, 0, 0},
        {"a listed code deleted", [] {}, [&] { deleteCode(c); }, SELECTIVE_FILTER_CODE_CHANGE, 0, 1,
         0},
    };
    for (const Case& c : cases) {
        c.before();
        recorder.take();
        // The counters are running totals, so they are noted after the preparation, which may
        // rebuild columns itself, and just the difference made by the step is compared.
        const int sourceRebuilds = panel->getSourcesRebuildCount();
        const int codeRebuilds = panel->getCodesRebuildCount();
        const int repaints = panel->getRepaintCount();
        c.step();
        // Lets work the step has put off run now, so that it counts for this case and not for the
        // next one.
        katest::processEvents();
        EXPECT_EQ(recorder.take(), c.announced) << c.name;
        EXPECT_EQ(panel->getSourcesRebuildCount() - sourceRebuilds, c.sourceRebuilds) << c.name;
        EXPECT_EQ(panel->getCodesRebuildCount() - codeRebuilds, c.codeRebuilds) << c.name;
        EXPECT_EQ(panel->getRepaintCount() - repaints, c.repaints) << c.name;
    }
    // What remains of the sources after the table: T2, G1 and D1 were deleted while listed, which
    // leaves T1. On the codes side C went and P stays.
    EXPECT_EQ(sourceRows(), (std::vector<int>{t1->getId()}));
    EXPECT_EQ(sourcesHeader(), "Sources (1)");
    EXPECT_EQ(codeRows(), (std::vector<int>{parent->getId()}));
    ProjectRegistry::remove(other);
}

// A group's size is part of what the panel displays: inserting T2 into the listed G raises the
// header from 1 to 2 without a setter call. The checks follow the command directly, so the header
// must be updated while the command runs.
TEST_F(SelectiveFilterTest, AGroupsMembersRefreshTheHeaderAndTheButton) {
    const auto t1 = newText(u"T1");
    const auto t2 = newText(u"T2");
    const auto g = newGroup(u"G", {t1});
    const auto c = newCode(u"C");
    panel->enablePassagesAsCodings(true);
    panel->setPassagesInFilter(true);
    setGroups({g});
    setCodes({c});
    EXPECT_EQ(sourcesHeader(), "Sources (1)");
    Command::execute(GroupCommand::createInsertToGroupCommand(g, t2));
    EXPECT_EQ(sourcesHeader(), "Sources (2)");
    EXPECT_TRUE(panel->getPassagesButton()->IsShown());
}

TEST_F(SelectiveFilterTest, CloseIcons) {
    const auto t1 = newText(u"T1");
    const auto g = newGroup(u"G");
    const auto c1 = newCode(u"C1");
    const auto c2 = newCode(u"C2");
    setTexts({t1});
    setGroups({g});
    setCodes({c1, c2});
    recorder.take();
    KaCanvas* sources = panel->getSourcesCanvas();
    KaCanvas* codes = panel->getCodesCanvas();
    // The scope of the close icon is aimed at rather than the row's body; a click there takes the
    // group out of the filter but does not delete it from the project.
    katest::clickScope(sources, rowScope(sources, g->getId(), PaintedEntity::CLOSE_SCOPE));
    EXPECT_EQ(recorder.take(), SELECTIVE_FILTER_LEFT_CHANGE);
    EXPECT_EQ(sourceRows(), (std::vector<int>{t1->getId()}));
    // A click beside the icons removes nothing.
    katest::clickScope(codes, rowScope(codes, c1->getId()));
    EXPECT_EQ(recorder.take(), "");
    katest::clickScope(codes, rowScope(codes, c1->getId(), PaintedEntity::CLOSE_SCOPE));
    EXPECT_EQ(recorder.take(), SELECTIVE_FILTER_CODE_CHANGE);
    EXPECT_EQ(codeRows(), (std::vector<int>{c2->getId()}));
    // With C1 gone a single code is left, which needs no operator, so the drop-down has to go
    // together with its row.
    EXPECT_EQ(panel->getOperatorCtrl(), nullptr);
    // The next icon in another column, so that no click series forms.
    katest::clickScope(sources, rowScope(sources, t1->getId(), PaintedEntity::CLOSE_SCOPE));
    katest::clickScope(codes, rowScope(codes, c2->getId(), PaintedEntity::CLOSE_SCOPE));
    // Two clicks are two separate steps, so FILTER_CHANGED appears once for the sources and once
    // for the codes.
    EXPECT_EQ(recorder.take(), SELECTIVE_FILTER_LEFT_CHANGE + " " + SELECTIVE_FILTER_CODE_CHANGE);
    // Removing the last item by its icon hides the clear button, unlike a call of clear().
    EXPECT_FALSE(panel->getClearButton()->IsShown()) << "the last item went";
    // With both columns empty the hints return to their initial wording instead of speaking of all
    // texts or all codes.
    EXPECT_EQ(codesHint(), "Click on codes");
    EXPECT_EQ(sourcesHint(), "Click on texts or groups");
}

// Two panels list the same items, so the ids of the rows cannot tell their drags apart. A refusal
// has to rest on where the drag comes from.
TEST_F(SelectiveFilterTest, EachCanvasAcceptsItsOwnDragsOnly) {
    const auto t1 = newText(u"T1");
    const auto t2 = newText(u"T2");
    const auto c1 = newCode(u"C1");
    const auto c2 = newCode(u"C2");
    setTexts({t1, t2});
    setCodes({c1, c2});
    // The other side's panel, with the same items, below this one.
    auto* sideB = SelectiveFilter::create(frame, "B ...", SOURCES_B, CODES_B);
    // Both panels need a real place in the layout, because the drags are aimed at the rectangles
    // of their rows.
    sizer->Add(sideB, 1, wxEXPAND);
    frame->Layout();
    {
        const auto texts = weakList(std::vector<std::shared_ptr<Text>>{t1, t2});
        // Filled through its own setters, since the helpers address the member panel. It is not
        // attached to the recorder, so the log shows the reactions of the first panel alone.
        sideB->setTextFilterData(TextFilterData(texts.begin(), texts.end()));
        const auto codes = weakList(std::vector<std::shared_ptr<Code>>{c1, c2});
        sideB->setCodeFilterData(CodeFilterData(codes.begin(), codes.end()));
    }
    katest::processEvents();
    KaCanvas* sources = panel->getSourcesCanvas();
    KaCanvas* codes = panel->getCodesCanvas();
    struct Case {
        const char* name;
        KaCanvas* from;
        int row;
        DropTarget* target;
        // The row of the target's canvas in whose upper quarter the drag ends. A drop there would
        // be valid for a row of that column, so a refusal is not due to the position.
        int beside;
        bool accepted;
    };
    const Case cases[] = {
        {"a code to the sources column", codes, c2->getId(), panel->getSourcesDropTarget(),
         t1->getId(), false},
        {"a source to the codes column", sources, t2->getId(), panel->getCodesDropTarget(),
         c1->getId(), false},
        {"the other side's code", sideB->getCodesCanvas(), c2->getId(), panel->getCodesDropTarget(),
         c1->getId(), false},
        {"the other side's source", sideB->getSourcesCanvas(), t2->getId(),
         panel->getSourcesDropTarget(), t1->getId(), false},
        {"a code within its column", codes, c2->getId(), panel->getCodesDropTarget(), c1->getId(),
         true},
    };
    for (const Case& c : cases) {
        recorder.take();
        KaCanvas* targetCanvas = c.target->getCanvas();
        // The point is given in the dragged row's scene, which the drag converts with its own
        // canvas: both canvases stand unscrolled.
        const bool dropped = katest::dragRowTo(c.from, c.target, rowScope(c.from, c.row),
                                               above(targetCanvas, c.beside));
        EXPECT_EQ(dropped, c.accepted) << c.name;
        // An accepted drop must announce something and a refused one must stay silent.
        EXPECT_EQ(recorder.take().empty(), !c.accepted) << c.name;
    }
    // A drag of a side panel (its drop-source id) finds no place either.
    const wxRect row = rowScope(sources, t1->getId()).getRect();
    // The drop target takes client coordinates, so the scene point near the top of T1 is converted
    // first.
    const wxPoint at = sources->virtualToClientPos(row.GetPosition() + wxPoint(row.width / 2, 3));
    DropTarget* target = panel->getSourcesDropTarget();
    // Names the drag's source by hand, so that entering the target can be tested without
    // performing a real drag from a side panel.
    target->setActiveDropSource(GroupManagerDropIndicator::TEXT_SOURCE);
    EXPECT_EQ(target->OnEnter(at.x, at.y, wxDragMove), wxDragNone);
    target->OnLeave();
    // Clears the source set by hand, so that it does not stay behind as a running drag.
    target->setActiveDropSource(NO_DROP_SOURCE_ID);
}

TEST_F(SelectiveFilterTest, BadInput) {
    const auto t1 = newText(u"T1");
    const auto t2 = newText(u"T2");
    const auto c1 = newCode(u"C1");
    const auto c2 = newCode(u"C2");
    setTexts({t1, t2});
    setCodes({c1, c2});
    recorder.take();
    // A finished drop whose data is not a weak memoable pointer, or none at all.
    for (DropTarget* target : {panel->getSourcesDropTarget(), panel->getCodesDropTarget()}) {
        // The notification is sent with no drag before it, so the handlers have to cope with a
        // drop that brought no usable item.
        target->notifyDropTargetAction(DropTargetAction::INTERNAL_DROP_FINISHED);
        EXPECT_EQ(recorder.take(), "");
    }
    // A text event of the drop-down with no option selected.
    panel->getOperatorCtrl()->setSelection(nullptr, false);
    // The event is built by hand with the drop-down's id and object, so that the panel's handler
    // takes it for a real one while there is no selection to read.
    wxCommandEvent text(wxEVT_TEXT, SelectiveFilter::OPERATOR_ID);
    text.SetEventObject(panel->getOperatorCtrl());
    panel->GetEventHandler()->ProcessEvent(text);
    EXPECT_EQ(recorder.take(), "");
    // Without a selected option the handler has no operator to store, so the previous one must
    // stay.
    EXPECT_EQ(panel->getCodeFilterData().codeFilterOperator, CodeFilterOperator::OR);

    // A subscriber of the operator's change sets another operator from outside: the drop-down
    // whose commit is still running is replaced and goes only afterwards.
    {
        // Runs inside the announcement of the user's AND and puts OR back. The nested change
        // announces itself again, but setting the same record once more changes nothing, so the
        // chain ends.
        Reaction replace{[&] { setCodes({c1, c2}, false, CodeFilterOperator::OR); }};
        // Declared after the reaction, so it is destroyed first and no connection is left pointing
        // to a reaction that is gone.
        ScopedConnections connections;
        connections +=
            panel->connectCodeFilterAction(CodeFilterAction::CODE_SELECTION_CHANGED,
                                           &Reaction::on<CodeFilterActionSlotData>, &replace);
        // Chosen in the open list with the real pointer: the list's own handler still runs on
        // the control after the commit.
        DropDownCtrl* committing = panel->getOperatorCtrl();
        click(committing->getButton());
        ASSERT_TRUE(katest::waitFor([&] { return committing->getPopup()->IsShownOnScreen(); }));
        katest::processEvents();
        ddtest::clickRow(committing->getPopup(), optionOf(CodeFilterOperator::AND));
        // A different control in the panel shows that the replacement took place. From here on the
        // old pointer serves for comparison and is not dereferenced.
        ASSERT_TRUE(katest::waitFor([&] { return panel->getOperatorCtrl() != committing; }));
        connections.clear();
        // The reaction is disconnected first; then the event loop can finish the click and remove
        // the replaced control.
        katest::processEvents();
        EXPECT_NE(panel->getOperatorCtrl(), committing);
        EXPECT_EQ(shownOperator(), CodeFilterOperator::OR);
        // The nested change sits inside the outer one: CODE_SELECTION_CHANGED for AND, then
        // CODE_SELECTION_CHANGED and FILTER_CHANGED for OR, and last the FILTER_CHANGED that still
        // belongs to AND.
        EXPECT_EQ(recorder.take(),
                  "CODE_SELECTION_CHANGED " + SELECTIVE_FILTER_CODE_CHANGE + " FILTER_CHANGED");
    }

    // Expired entries from outside, also at the head of the code list.
    std::weak_ptr<Text> goneText;
    std::weak_ptr<Code> goneCode;
    {
        auto text = std::make_shared<Text>(u"loose", project);
        auto code = std::make_shared<Code>(u"loose", project);
        goneText = text;
        goneCode = code;
        // Both loose items are alive while the setters run and expire at the end of the block, so
        // the panel first lists them normally and then holds dead entries.
        panel->setTextFilterData(TextFilterData{t1, goneText});
        panel->setCodeFilterData(CodeFilterData{goneCode, c1, c2});
    }
    EXPECT_EQ(recorder.take(), SELECTIVE_FILTER_LEFT_CHANGE + " " + SELECTIVE_FILTER_CODE_CHANGE);
    // The expiry of a weak pointer notifies nobody, so the rows are rebuilt explicitly before they
    // are read.
    panel->update();
    EXPECT_EQ(sourceRows(), (std::vector<int>{t1->getId()}));
    // The dead entry heads the list, so no operator row is made even though two live codes follow.
    EXPECT_EQ(codeRows(), (std::vector<int>{c1->getId(), c2->getId()}));
    panel->setTextFilterData(TextFilterData{goneText, t1});
    EXPECT_EQ(recorder.take(), "") << "an expired entry matches an expired one";
    // Items deleted while listed, then their close icons gone with their rows.
    deleteCode(c1);
    EXPECT_EQ(recorder.take(), SELECTIVE_FILTER_CODE_CHANGE);
    EXPECT_EQ(codeRows(), (std::vector<int>{c2->getId()}));

    // Notifications of a project that is not active change nothing.
    auto other = ProjectRegistry::create();
    const auto foreignText = DocumentRegistry::createText(u"F", u"text", {0}, other);
    // Inserting and removing a document elsewhere sends notifications while this panel's project
    // stays the active one.
    DocumentRegistry::insert(foreignText, -1, other, true);
    DocumentRegistry::remove(foreignText);
    EXPECT_EQ(recorder.take(), "");
    ProjectRegistry::remove(other);
}

// Activation enters the panel in the filter managers' list of active filters. Repeating
// setActive(true) must neither announce nor register it a second time.
TEST_F(SelectiveFilterTest, ActivationAndTheFilterManagers) {
    const auto t1 = newText(u"T1");
    panel->setActive(true);
    panel->setActive(true);
    EXPECT_EQ(recorder.take(), "ACTIVATE");
    EXPECT_TRUE(panel->isActive());
    EXPECT_EQ(TextFilterManagerController::getInstance().activeFilterCount(), 1u);
    setTexts({t1});
    EXPECT_EQ(panel->getTextFilterData().front().lock(), t1);
    panel->setActive(false);
    // The log still holds the change made by setTexts, so it is expected in front of DEACTIVATE.
    EXPECT_EQ(recorder.take(), SELECTIVE_FILTER_LEFT_CHANGE + " DEACTIVATE");
    EXPECT_EQ(TextFilterManagerController::getInstance().activeFilterCount(), 0u);
}

// Brings the panel into contact with everything it listens to, destroys it and then triggers those
// sources again. A connection that outlived the panel would call into freed memory.
TEST_F(SelectiveFilterTest, NothingOfADestroyedPanelIsCalled) {
    const auto t1 = newText(u"T1");
    const auto g = newGroup(u"G", {t1});
    const auto c1 = newCode(u"C1");
    const auto c2 = newCode(u"C2");
    const auto d = newDialog(u"D");
    setTexts({t1});
    setGroups({g});
    setCodes({c1, c2}, true);
    setDialogs({d});
    // Active on purpose: the managers then know the panel, and its destruction has to take it off
    // their list without a call of setActive(false).
    panel->setActive(true);
    panel->Destroy();
    katest::processEvents();
    EXPECT_EQ(TextFilterManagerController::getInstance().activeFilterCount(), 0u);
    // Every source of calls goes on.
    newText(u"T2");
    // This and the following commands concern items the panel had listed, the ones it had reason
    // to observe.
    Command::execute(GroupCommand::createRenameGroupCommand(g, u"G2"));
    Command::execute(GroupCommand::createInsertToGroupCommand(g, newText(u"T3")));
    deleteText(t1);
    deleteGroup(g);
    Command::execute(CodeCommand::createRenameCodeCommand(c1, u"C1b"));
    newCode(u"child", c1);
    deleteCode(c1);
    deleteDialog(d);
    // The hint follows this feature, so switching it would reach a panel that had not
    // disconnected. TearDown switches it off again.
    FeatureController::getInstance()->enableFeature(FeatureId::AI_DIALOG_READ);
    // Asks the manager to go through its active filters, which would touch the destroyed panel if
    // it were still registered.
    CodeFilterManagerController::getInstance().getCodesOfActiveFilters();
    katest::processEvents();
    // There is no value to compare after the calls. Getting here without a crash or a memory error
    // report is the result.
    SUCCEED() << "clean under AddressSanitizer";
}

TEST_F(SelectiveFilterTest, Screenshot) {
    const auto t1 = newText(u"Interview with Anna");
    const auto t2 = newText(u"Interview with Ben");
    const auto g = newGroup(u"Second round", {t1, t2});
    const auto c1 = newCode(u"Work and family");
    const auto c2 = newCode(u"Migration");
    const auto c3 = newCode(u"Early years");
    // A child of the listed C3 is what makes the subcode button appear in the picture.
    newCode(u"Childhood", c3);
    // Parks the pointer outside the window, which covers x from 40 to 940 and y from 40 to 460, so
    // that no row is painted as hovered.
    sim.MouseMove(wxPoint(1500, 1100));
    auto* window =
        new wxFrame(nullptr, wxID_ANY, "selective filter", wxPoint(40, 40), wxSize(900, 420));
    // From here the helpers address this panel in its own window. The one from SetUp stays in the
    // base's frame, and the recorder stays connected to that one.
    panel = SelectiveFilter::create(window, "A ...", SOURCES_A, CODES_A);
    panel->enablePassagesAsCodings(true);
    panel->setPassagesInFilter(true);
    setTexts({t1, t2});
    setGroups({g});
    setCodes({c1, c2, c3}, false, CodeFilterOperator::NAND);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(panel, 1, wxEXPAND | wxALL, 12);
    window->SetSizer(column);
    window->SetBackgroundColour(EDITOR_FILTER_BG);
    window->Layout();
    ASSERT_TRUE(katest::showAndWait(window));
    katest::processEvents();
    EXPECT_EQ(sourceRows().size(), 3u);
    // Three codes and one operator row behind the first of them: a longer list does not repeat the
    // drop-down.
    EXPECT_EQ(codeRows().size(), 4u);
    EXPECT_EQ(panel->getOperatorCtrl()->GetValue(), "And not");
    EXPECT_TRUE(panel->getPassagesButton()->IsShown());
    EXPECT_TRUE(panel->getSubcodeButton()->IsShown());
    wxImage shown;
    EXPECT_TRUE(katest::waitForScreen(panel, [&](const wxImage& image) {
        // Keeps the image of the latest attempt, so the one saved below is the one for which the
        // condition held.
        shown = image;
        // The condition looks at the control, not at pixels: the picture counts once the drop-down
        // has a width and is on screen.
        const wxRect ctrl = panel->getOperatorCtrl()->GetScreenRect();
        return ctrl.width > 0 && panel->getOperatorCtrl()->IsShownOnScreen();
    }));
    EXPECT_TRUE(shown.SaveFile((katest::artifactDir() / "selective_filter.png").string(),
                               wxBITMAP_TYPE_PNG));
    // This top-level window was made by the test, so the test removes it. wxWidgets puts off the
    // deletion of a frame, so events have to run once more.
    window->Destroy();
    katest::processEvents();
}
