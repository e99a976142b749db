/*
 * Drives the table view the way a user does, with pointer clicks and typed keys on a shown frame,
 * and checks which table, comment area, sizes and focus result. One fixture puts a code manager
 * and the view side by side; tests fill the project through commands, hand filters to the tables,
 * activate the view and then switch tabs. Two further parts take the tab controller and the
 * visibility controller out of the view and feed them hand-made windows, and the last runs the
 * view inside a panel area with a second view. Input and layout take effect through the event
 * loop, so steps are followed by event processing or a bounded wait before the checks that depend
 * on them.
 */
#include "views/TableViewArea.h"

#include "TableTestSupport.h"
#include "ViewTestSupport.h"
#include "common/canvas_rows.h"
#include "common/memo_commands.h"
#include "common/pointer_input.h"
#include "common/program_environment.h"
#include "common/screenshot.h"
#include "common/window_pixels.h"

#include "analysis/TableData.h"
#include "controls/KaGroupedButton.h"
#include "controls/KaInvisibleSplitter.h"
#include "controls/KaTextCtrl.h"
#include "editor/CommentArea.h"
#include "editor/CommentSelector.h"
#include "editor/Editor.h"
#include "editor/SearchBar.h"
#include "editorcore/EditorModel.h"
#include "gui/GuiSizes.h"
#include "gui/Themeable.h"
#include "input/HotkeyManager.h"
#include "managers/CodeManager.h"
#include "mediagui/MediaPlayer.h"
#include "views/SelectorVisibilityController.h"
#include "views/TableViewSelectorController.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Plain int copies, so that tab ids compare directly with window ids and the memo flag can be
// combined with the int that the code manager's mode is compared with.
constexpr int FREQUENCIES = TableViewArea::FREQUENCIES_TAB;
constexpr int INTERSECTIONS = TableViewArea::INTERSECTIONS_TAB;
constexpr int MEMO_FLAG = TableViewSelectorController::NO_MEMO_CODE_SELECTION;

/// Counts the recounts a calculation object announces.
struct RecountLog {
    // A null data object leaves the log unconnected with a count of 0. The slot is bound to this
    // object's address, so a log has to stay where it was constructed for as long as it is
    // connected.
    explicit RecountLog(TableData* data) {
        if (data)
            connections += data->connectRelationalDataAction(RelationalDataAction::CHANGED,
                                                             &RecountLog::on, this);
    }
    SlotResult on(RelationalDataActionSlotData) {
        ++count;
        return SlotResult::NEXT_SLOT;
    }
    int count = 0;
    // Declared after the counter on purpose of lifetime: members are destroyed in reverse order,
    // so the connections go first, while the counter they lead to still exists.
    ScopedConnections connections;
};

/// The table view in a 1200 x 900 frame beside a real code manager, on a project made with
/// commands.
class TableViewAreaTest : public tabletest::TableFixture {
protected:
    // The program environment is set up before the base creates the project and the frame. The
    // final ASSERT matters too: a fatal failure in SetUp makes googletest skip the test body, so
    // no test sends pointer input to a frame that did not appear.
    void SetUp() override {
        katest::setUpProgramEnvironment();
        TableFixture::SetUp();
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        codeManager = CodeManager::create(frame);
        // With proportion 0 the manager keeps this width of 280 and the view, with proportion 1,
        // gets the rest of the row, roughly 920 of the frame's 1200 pixels.
        codeManager->SetMinSize(wxSize(280, -1));
        row->Add(codeManager, 0, wxEXPAND);
        view = TableViewArea::create(frame);
        row->Add(view, 1, wxEXPAND);
        frame->GetSizer()->Add(row, 1, wxEXPAND);
        // The view needs the manager before the first tab switch, because switching to the
        // intersections sets a flag in the manager's mode and switching back clears it.
        view->setCodeManager(codeManager);
        frame->Layout();
        ASSERT_TRUE(katest::showAndWait(frame));
        katest::processEvents();
    }

    Table* table(int tab) const { return view->getTable(tab); }
    CommentArea* area(int tab) const { return view->getCommentArea(tab); }
    Editor* commentEditor(int tab) const { return area(tab)->getCommentEditor(); }
    // Finds the button by its window id and returns null for an id without a button; `clickTab`
    // asserts on that before it uses the pointer.
    KaGroupedButton* button(int tab) const {
        for (KaGroupedButton* b : view->getSelector()->getButtons())
            if (b->GetId() == tab)
                return b;
        return nullptr;
    }
    // Returns -1 when nothing is selected, so the wait in `clickTab` can poll it at any moment
    // without a null check.
    int selectedTab() const {
        const SelectorElement* element = view->getSelector()->getSelection();
        return element ? element->getId() : -1;
    }
    /// A click with the real pointer on the tab's button; waits until it is selected.
    void clickTab(int tab) {
        // The ASSERT macros return from this helper only. After a failed click the calling test
        // goes on, and its next checks fail as well. The button must be drawn before its centre is
        // taken, since the click goes to a screen position and not to the window object.
        KaGroupedButton* b = button(tab);
        ASSERT_TRUE(b);
        ASSERT_TRUE(katest::waitUntilDrawn(b));
        katest::clickAt(sim, katest::centreOf(b));
        ASSERT_TRUE(katest::waitFor([&] { return selectedTab() == tab; })) << tab;
        katest::processEvents();
    }
    // The fixture shows the frame but leaves the view inactive, so each test decides when
    // activation happens; some check or prepare the inactive state first.
    void activate() {
        view->setActive(true);
        katest::processEvents();
    }
    /// Fills the frequency table with all texts and codes, the intersection table with all codes.
    void fillBothTables() {
        // Call this after `fill`, as the filters are built from the lists that `fill` appends to.
        // The intersection table gets no texts: its rows and columns are both codes.
        table(FREQUENCIES)->setData(filterOf(texts, codes));
        TableFilterData intersections;
        intersections.setCodes(codes);
        table(INTERSECTIONS)->setData(intersections);
    }
    // Rounds once, after scaling, with halves going away from zero. The lower panel's minimum is a
    // base sum of 121, so a factor of 1.5 gives 181.5 and thus 182.
    int scaled(const BaseSize<int>& base) const {
        return static_cast<int>(
            std::lround(base.get(ElementStyle::normal) * view->getScaleFactor()));
    }
    int lowerMinimum() const {
        return scaled(COMMENTAREA_SELECTOR_HEIGHT_BASE + COMMENTAREA_PADDING_TOP_BASE +
                      COMMENTAREA_EDITOR_MARGIN_TOP_BASE + EDITOR_POINT_SIZE_BASE);
    }
    bool memoCodeSelectableByClick() {
        const std::shared_ptr<Code> memo = project->getMemoCode();
        // Clears the selection first, so that a memo code selected earlier cannot pass for the
        // result of this click.
        codeManager->doDeselectAll();
        KaCanvas* canvas = codeManager->getMemoCodeCanvas();
        const auto scope = katest::scopeOf(canvas, memo->getId(), Manager::ROW_SCOPE);
        // A missing row is reported here and not just returned as false, because one caller
        // expects false: without this check, a memo code that is not painted at all would look
        // like one that refuses the selection.
        EXPECT_TRUE(scope);
        if (!scope)
            return false;
        katest::clickScope(canvas, *scope);
        return codeManager->isSelected(memo);
    }

    // Neither pointer owns its window. Both are children of the frame and go with it in TearDown;
    // a test that destroys one earlier has to stop using the pointer.
    CodeManager* codeManager = nullptr;
    TableViewArea* view = nullptr;
    wxUIActionSimulator sim;
};

TEST_F(TableViewAreaTest, TheFrequencyTabComesFirstAndAClickShowsTheIntersections) {
    EXPECT_EQ(view->GetId(), 368);
    EXPECT_EQ(view->GetName(), "panel");
    EXPECT_TRUE(view->HasFlag(wxWANTS_CHARS));
    EXPECT_TRUE(view->isInitialized());
    EXPECT_EQ(view->getData().title, "Table");
    EXPECT_EQ(view->getUpperPanel()->GetId(), 335);
    // The comparison covers the order as well as the ids: 370 has to come before 369.
    EXPECT_EQ(view->getSelector()->getIds(), (std::vector<int>{370, 369}));
    EXPECT_EQ(table(FREQUENCIES)->getType(), TableType::TEXTS_CODES);
    EXPECT_EQ(table(INTERSECTIONS)->getType(), TableType::CODES_CODES);
    EXPECT_EQ(table(FREQUENCIES)->GetName(), "Frequencies");
    EXPECT_EQ(table(INTERSECTIONS)->GetName(), "Intersections");
    EXPECT_EQ(view->getDefaultFocusWindow(), table(FREQUENCIES));
    EXPECT_EQ(table(FREQUENCIES)->GetParent(), view->getTablePanel());
    EXPECT_EQ(area(FREQUENCIES)->GetParent(), view->getLowerPanel());
    EXPECT_EQ(view->getSearchBar()->GetParent(), view->getLowerPanel());
    EXPECT_EQ(area(FREQUENCIES)->getCommentSelector()->getMode(), CommentSelectorMode::MULTI_OWNER);

    EXPECT_EQ(selectedTab(), FREQUENCIES);
    EXPECT_TRUE(table(FREQUENCIES)->IsShown());
    EXPECT_TRUE(area(FREQUENCIES)->IsShown());
    EXPECT_FALSE(table(INTERSECTIONS)->IsShown());
    EXPECT_FALSE(area(INTERSECTIONS)->IsShown());
    EXPECT_FALSE(view->getSearchBar()->IsShown());
    EXPECT_EQ(view->getActiveTable(), table(FREQUENCIES));
    EXPECT_FALSE(view->getSplitter()->isEnabled());
    EXPECT_EQ(view->getLowerPanelMinHeight(), lowerMinimum());
    // The helper uses the same size constants as the view, so both would move together if a
    // constant changed. The literal pins the sum itself.
    EXPECT_EQ(lowerMinimum(), 121) << "60 + 32 + 20 + 9 at density 1";
    // The minimum height is known at once, but the panel's actual size follows from a layout,
    // hence the wait.
    EXPECT_TRUE(katest::waitFor([&] {
        return view->getLowerPanel()->GetSize().y == lowerMinimum();
    })) << view->getLowerPanel()->GetSize().y;

    activate();
    EXPECT_TRUE(view->getSplitter()->isEnabled());
    codeManager->initManager();
    // The starting mode is set explicitly and without the memo flag, so the later checks can tell
    // the flag being added from the flag having been there, and can prove that both other flags
    // survive the round trip.
    const int modeBefore =
        static_cast<int>(CodeManagerMode::SINGLE_SELECTION | CodeManagerMode::SELECT_ON_CLICK);
    codeManager->setMode(static_cast<CodeManagerMode>(modeBefore));
    frame->Layout();
    katest::processEvents();

    clickTab(INTERSECTIONS);
    EXPECT_TRUE(table(INTERSECTIONS)->IsShown());
    EXPECT_TRUE(area(INTERSECTIONS)->IsShown());
    EXPECT_FALSE(table(FREQUENCIES)->IsShown());
    EXPECT_FALSE(area(FREQUENCIES)->IsShown());
    EXPECT_EQ(view->getActiveTable(), table(INTERSECTIONS));
    EXPECT_EQ(codeManager->getMode(), modeBefore | MEMO_FLAG) << "the other flags stay";
    // Checks the effect of the flag and not just its value: the click must leave the memo code
    // unselected. The same helper returns true once the frequency tab is back.
    EXPECT_FALSE(memoCodeSelectableByClick());

    clickTab(FREQUENCIES);
    EXPECT_EQ(codeManager->getMode(), modeBefore);
    EXPECT_EQ(view->getActiveTable(), table(FREQUENCIES));
    EXPECT_TRUE(memoCodeSelectableByClick());
    EXPECT_EQ(katest::assertCount(), 0);
}

TEST_F(TableViewAreaTest, OnlyTheShownTableWorksAndAHiddenOneCatchesUpOnce) {
    // Text r gets codings of code c only when r + c is even, so code 0 lies in texts 0 and 2 and
    // code 1 in texts 1 and 3. The two share no text, and their intersection starts at zero.
    fill(4, 5);
    fillBothTables();
    activate();
    Table* frequencies = table(FREQUENCIES);
    Table* intersections = table(INTERSECTIONS);
    ASSERT_TRUE(frequencies->getTableData());
    ASSERT_TRUE(intersections->getTableData());
    EXPECT_TRUE(frequencies->isActive());
    EXPECT_TRUE(frequencies->getTableData()->isActive());
    EXPECT_FALSE(intersections->isActive());
    EXPECT_FALSE(intersections->getTableData()->isActive());

    // Codes 0 and 1 overlap nowhere yet (their codings sit at different places).
    const std::string key0 = "code 0", key1 = "code 1";
    // Connected after the tables were filled, so earlier recounts are not in the count. As a local
    // it is gone before TearDown destroys the tables.
    RecountLog recounts(intersections->getTableData());
    // 25 pairs at the same place of the same text, one coding of each code: 50 codings.
    for (int pair = 0; pair < 25; ++pair)
        for (int c = 0; c < 2; ++c)
            coding(texts[pair % 4], 200 + 10 * (pair / 4), 5, codes[c]);
    // Pair 24, the last, lies in text 24 % 4 = 0 at 200 + 10 * 6 = 260. Pairs in one text start 10
    // apart and are 5 long, so a pair overlaps only within itself; the default text of 420
    // characters has room for all, and the codings from `fill` end below 200. Running the events
    // before the check gives a postponed recount the chance to show up, which is what makes the 0
    // meaningful.
    katest::processEvents();
    EXPECT_EQ(recounts.count, 0) << "a hidden table recounts nothing";

    clickTab(INTERSECTIONS);
    // Fifty codings were added while the table was hidden, yet one recount must cover them all. A
    // second one, for instance from activating both the table and its data, would fail here.
    EXPECT_EQ(recounts.count, 1) << "the switch recounts once";
    EXPECT_TRUE(intersections->isActive());
    EXPECT_TRUE(intersections->getTableData()->isActive());
    EXPECT_FALSE(frequencies->isActive());
    EXPECT_FALSE(frequencies->getTableData()->isActive());
    // Each pair overlaps once; before, codes 0 and 1 never shared a text.
    const auto labels = tabletest::labelsByTitles(intersections);
    // Row title first, column title second. The lookup uses `find` so that a missing title stops
    // the test at the ASSERT instead of reading past the map's end.
    const auto cell = labels.find({key0, key1});
    ASSERT_NE(cell, labels.end());
    EXPECT_EQ(cell->second, "25");

    // Hiding the view switches the recorded table off and forgets the editor; the player stays.
    MediaPlayer* player = view->getMediaPlayer();
    EXPECT_TRUE(player->isActive());
    view->setActive(false);
    EXPECT_FALSE(intersections->isActive());
    EXPECT_FALSE(frequencies->isActive());
    EXPECT_EQ(view->getTableViewSelectorController()->getLastFocusedEditor(), nullptr);
    EXPECT_EQ(view->getTableViewSelectorController()->getLastActiveTable(), nullptr);
    EXPECT_TRUE(player->isActive()) << "deactivation leaves the player alone";
    // Turned off by hand, because deactivating the view leaves the player on; only from the off
    // state does the check below show that activation switches it on.
    player->setActive(false);
    view->setActive(true);
    EXPECT_TRUE(intersections->isActive()) << "the selected tab's table";
    EXPECT_FALSE(frequencies->isActive());
    EXPECT_TRUE(player->isActive());
    EXPECT_EQ(katest::assertCount(), 0);
}

TEST_F(TableViewAreaTest, ResetEmptiesBothFiltersAndBothCommentAreas) {
    fill(2, 3);
    fillBothTables();
    // Both memos are needed. The intersection filter holds codes but no texts, so this memo can
    // reach only the frequency table's comment area, and the memo on the code is the one that
    // fills the other.
    const auto memo = katest::newMemo(texts[0], u"A memo on the first text.");
    const auto codeMemo = katest::newMemo(codes[0], u"A memo on the first code.");
    activate();
    ASSERT_TRUE(katest::waitFor(
        [&] { return !area(FREQUENCIES)->getCommentSelector()->getTabOrder().empty(); }));
    // Precondition for the checks after the reset: areas that were empty from the start would pass
    // them without the reset doing anything. The hidden tab is included, as the reset must reach
    // it too.
    ASSERT_FALSE(area(INTERSECTIONS)->getCommentSelector()->getTabOrder().empty());
    ASSERT_FALSE(table(INTERSECTIONS)->IsShown());

    view->reset();
    for (int tab : {FREQUENCIES, INTERSECTIONS}) {
        SCOPED_TRACE(tab);
        EXPECT_TRUE(table(tab)->getData().getCodes(false).empty());
        EXPECT_TRUE(table(tab)->getData().getTexts().empty());
        EXPECT_TRUE(area(tab)->getCommentSelector()->getTabOrder().empty());
        EXPECT_EQ(area(tab)->getActualMemo(), nullptr);
    }
    EXPECT_EQ(katest::assertCount(), 0);
}

TEST_F(TableViewAreaTest, EachTablesMemosShowInItsOwnCommentAreaAndTheSearchFindsThem) {
    fill(2, 2);
    // The first filter deliberately leaves text 1 out, so that its memo, made next, belongs to the
    // second filter alone. Later the roles are swapped, which shows that a memo leaves an area as
    // well as entering one.
    table(FREQUENCIES)->setData(filterOf({texts[0]}, codes));
    const auto memo = katest::newMemo(texts[1], u"The cat sat on the mat with another cat.");
    table(INTERSECTIONS)->setData(filterOf({texts[1]}, {}));
    activate();
    // Text 1 is only in the intersection table's filter.
    auto has = [](CommentArea* a, const std::shared_ptr<Memo>& m) {
        // The entries are weak pointers. One whose memo has gone locks to null and so does not
        // match a live memo.
        for (const auto& entry : a->getCommentSelector()->getTabOrder())
            if (entry.lock() == m)
                return true;
        return false;
    };
    EXPECT_TRUE(has(area(INTERSECTIONS), memo));
    EXPECT_FALSE(has(area(FREQUENCIES), memo));

    table(FREQUENCIES)->setData(filterOf({texts[1]}, codes));
    table(INTERSECTIONS)->clear();
    EXPECT_TRUE(has(area(FREQUENCIES), memo)) << "a memo of a text in table 1's filter";
    EXPECT_FALSE(has(area(INTERSECTIONS), memo));

    Editor* editor = commentEditor(FREQUENCIES);
    // The document reaches the editor some time after the filter is set, and a search on a model
    // without blocks could find nothing, so typing waits for the first block.
    ASSERT_TRUE(katest::waitFor([&] { return editor->getModel().getStartBlock() != nullptr; }));
    SearchBar* bar = view->getSearchBar();
    bar->Show(true);
    view->getLowerPanel()->Layout();
    ASSERT_TRUE(katest::waitFor([&] { return bar->IsShownOnScreen(); }));
    // Simulated keys go to whichever window has the focus, so the field must be visible and
    // focused before the text is typed.
    bar->getSearchField()->textCtrl->SetFocus();
    ASSERT_TRUE(
        katest::waitFor([&] { return wxWindow::FindFocus() == bar->getSearchField()->textCtrl; }));
    sim.Text("cat");
    ASSERT_TRUE(katest::waitFor([&] { return editor->getModel().getSearchResults() == 2; }))
        << editor->getModel().getSearchResults();
    // The count alone does not show that the whole word arrived, since "c" and "ca" also occur
    // twice in the memo. The string settles it.
    EXPECT_EQ(editor->getModel().getSearchString(), u"cat");
    EXPECT_EQ(katest::assertCount(), 0);
}

TEST_F(TableViewAreaTest, ADensityChangeSizesTheLowerPanelUntilTheSplitterIsDragged) {
    activate();
    frame->Layout();
    katest::processEvents();
    // The factor has to be stored first, because updating the sizes and then the layout work from
    // it.
    auto rescale = [&](double factor) {
        view->scale(factor, ElementStyle::normal);
        view->updateSizes();
        frame->Layout();
        katest::processEvents();
    };
    auto height = [&] { return view->getLowerPanel()->GetSize().y; };
    // At 1.5 the minimum grows from 121 to 182, and as the splitter has not been used the panel
    // follows it, up here and down again in the next step.
    rescale(1.5);
    EXPECT_EQ(view->getLowerPanelMinHeight(), lowerMinimum());
    EXPECT_EQ(view->getLowerPanel()->GetMinSize().y, lowerMinimum());
    EXPECT_TRUE(katest::waitFor([&] { return height() == lowerMinimum(); })) << height();
    rescale(1.0);
    EXPECT_TRUE(katest::waitFor([&] { return height() == 121; })) << height();

    // The top sensitivity is 0: a press just above the lower panel's edge starts no drag.
    const wxPoint edge = view->getLowerPanel()->GetScreenPosition() + wxPoint(300, 0);
    // Moves in steps of 10 pixels and waits for the pointer to arrive at each, so the splitter
    // sees a continuous drag with the button held instead of one jump. Screen y grows downwards,
    // so subtracting from it pulls the edge up. A failed ASSERT leaves only this lambda.
    auto drag = [&](wxPoint start, int up) {
        sim.MouseMove(start);
        ASSERT_TRUE(katest::waitFor([start] { return wxGetMousePosition() == start; }));
        katest::processEvents();
        sim.MouseDown();
        ASSERT_TRUE(katest::waitFor([] { return wxGetMouseState().LeftIsDown(); }));
        katest::processEvents();
        for (int moved = 10; moved <= up; moved += 10) {
            const wxPoint to = start - wxPoint(0, moved);
            sim.MouseMove(to);
            ASSERT_TRUE(katest::waitFor([to] { return wxGetMousePosition() == to; }));
            katest::processEvents();
        }
        sim.MouseUp();
        ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        katest::processEvents();
    };
    drag(edge - wxPoint(0, scaled(VIEW_AREA_SPLITTER_HEIGHT_BASE) + 4), 100);
    EXPECT_EQ(height(), 121) << "the upper side starts no drag";
    EXPECT_FALSE(view->getSplitter()->isUsed());

    // Three pixels below the edge, thus inside the lower panel, the press does start a drag.
    drag(edge + wxPoint(0, 3), 100);
    // Ten of the 100 pixels may get lost, for example before the drag takes hold, so 211 is
    // enough.
    ASSERT_TRUE(katest::waitFor([&] { return height() >= 121 + 90; })) << height();
    EXPECT_TRUE(view->getSplitter()->isUsed());
    const int dragged = height();
    rescale(1.5);
    // The dragged height is at least 211 and the minimum at 1.5 is 182, so the new minimum does
    // not force a change either. A height of 182 here would mean that the drag had been forgotten.
    EXPECT_EQ(height(), dragged) << "a density change leaves a dragged height";
    EXPECT_EQ(katest::assertCount(), 0);
}

// --- focus ---------------------------------------------------------------------------------------

/// The focus cases, in the view and on the tab controller alone with two editors on one tab.
class TableViewFocusTest : public TableViewAreaTest {};

TEST_F(TableViewFocusTest, TheFocusFollowsTheTabsAndStaysInTheSearchField) {
    // A memo in each comment area: its editor then takes the focus.
    fill(2, 2);
    katest::newMemo(texts[0], u"The first text's memo.");
    katest::newMemo(texts[1], u"The second text's memo.");
    table(FREQUENCIES)->setData(filterOf({texts[0]}, codes));
    table(INTERSECTIONS)->setData(filterOf({texts[1]}, {}));
    activate();
    // Waits for the editors of both tabs, including the hidden one, since a disabled editor cannot
    // take the focus when its tab is selected.
    for (int tab : {FREQUENCIES, INTERSECTIONS})
        ASSERT_TRUE(katest::waitFor([&] { return commentEditor(tab)->IsEnabled(); })) << tab;
    Editor* first = commentEditor(FREQUENCIES);
    Editor* second = commentEditor(INTERSECTIONS);
    SearchBar* bar = view->getSearchBar();
    wxWindow* field = bar->getSearchField()->textCtrl;
    ASSERT_EQ(field->GetId(), SearchBar::SEARCH_FIELD_ID);
    auto focusOn = [](wxWindow* window) {
        window->SetFocus();
        return katest::waitFor([window] { return wxWindow::FindFocus() == window; });
    };
    struct Step {
        const char* what;
        wxWindow* focusBefore; ///< none: the focus stays where the last step left it
        int tab;
        wxWindow* expected;
    };
    // The order counts: a step without a window to focus starts from the focus and tab that the
    // previous one left. The last step therefore starts on the frequency tab and shows that
    // editors are followed again after the search field had held the focus.
    const Step steps[] = {
        {"comment editor 1 to the intersections", first, INTERSECTIONS, second},
        {"back to the frequencies", nullptr, FREQUENCIES, first},
        {"the search field to the intersections", field, INTERSECTIONS, field},
        {"the search field back", nullptr, FREQUENCIES, field},
        {"comment editor 1 again", first, INTERSECTIONS, second},
    };
    bar->Show(true);
    view->getLowerPanel()->Layout();
    ASSERT_TRUE(katest::waitFor([&] { return bar->IsShownOnScreen(); }));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.focusBefore) {
            ASSERT_TRUE(focusOn(step.focusBefore));
        }
        // Only the third step names the field, so the text is typed once and the final value must
        // be exactly "ca" after all the switches.
        if (step.focusBefore == field)
            sim.Text("ca");
        clickTab(step.tab);
        // The controller remembers editors, and the search field is not one, so its memory is
        // compared only in steps that end in a comment editor.
        if (step.expected != field) {
            EXPECT_EQ(view->getTableViewSelectorController()->getLastFocusedEditor(),
                      step.expected);
        }
        EXPECT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == step.expected; }))
            << "focus on "
            << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : wxString("none"));
    }
    EXPECT_EQ(bar->getSearchField()->GetValue(), "ca") << "nothing typed is lost";
    EXPECT_EQ(katest::assertCount(), 0);
}

TEST_F(TableViewFocusTest, TheControllerRemembersTheLastFocusedEditorOfATab) {
    // Two editors on tab A (370), one on tab B (369), a table without editors on 371.
    auto* panel = new wxPanel(frame);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    Editor* a1 = new Editor(panel, wxID_ANY, Theme::TRANSCRIPT_EDITOR);
    Editor* a2 = new Editor(panel, wxID_ANY, Theme::TRANSCRIPT_EDITOR);
    Editor* b = new Editor(panel, wxID_ANY, Theme::TRANSCRIPT_EDITOR);
    // Editors without a document refuse the focus; these stand for editors with one.
    for (Editor* editor : {a1, a2, b}) {
        editor->Enable(true);
        sizer->Add(editor, 1, wxEXPAND);
    }
    panel->SetSizer(sizer);
    panel->SetMinSize(wxSize(-1, 160));
    frame->GetSizer()->Add(panel, 0, wxEXPAND);
    frame->Layout();
    katest::processEvents();
    Table* tA = makeTable(Table::Type::TEXTS_CODES, "A");
    Table* tB = makeTable(Table::Type::CODES_CODES, "B");
    Table* tC = makeTable(Table::Type::TEXTS_CODES, "C");
    // A controller apart from the view's own, on the stack, so it is destroyed before TearDown
    // takes down the editors and tables it refers to.
    TableViewSelectorController controller;
    controller.addEditor(370, a1);
    controller.addEditor(370, a2);
    controller.addEditor(369, b);
    // A null editor, and below a null table, must leave the registrations as they are: the first
    // editor of 370 is still the fallback, and 372 gets no table.
    controller.addEditor(370, nullptr);
    controller.addTable(370, tA);
    controller.addTable(369, tB);
    controller.addTable(371, tC);
    controller.addTable(372, nullptr);
    EXPECT_EQ(controller.getLastFocusedEditor(), a1) << "the first added";

    struct Step {
        const char* what;
        Editor* focusBefore;
        int tab;
        Editor* expected;
    };
    // The expected values describe one remembered editor for the whole controller, not one per
    // tab. Tab 371 has no editors, so the second editor stays remembered and is found again on
    // 370. Going to 369 replaces it, and the next return to 370 falls back to the first editor
    // added there.
    const Step steps[] = {
        {"editor 2 of A, a tab without editors", a2, 371, a2},
        {"back to A: editor 2 again", nullptr, 370, a2},
        {"to B: its first editor", nullptr, 369, b},
        {"back to A: the first editor", nullptr, 370, a1},
        {"editor 2 of A, to A again", a2, 370, a2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.focusBefore) {
            step.focusBefore->SetFocus();
            // The controller learns of the new focus through an event. Switching before that has
            // arrived would work from the previous editor.
            ASSERT_TRUE(katest::waitFor(
                [&] { return controller.getLastFocusedEditor() == step.focusBefore; }));
        }
        controller.setActive(step.tab);
        EXPECT_EQ(controller.getLastFocusedEditor(), step.expected);
        EXPECT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == step.expected; }));
        EXPECT_EQ(tA->IsShown(), step.tab == 370);
        EXPECT_EQ(tC->IsShown(), step.tab == 371);
    }
    EXPECT_EQ(controller.getLastActiveTable(), tA);

    // Ids that are not the controller's change nothing; a destroyed editor is forgotten.
    controller.setActive(4711);
    EXPECT_EQ(controller.getLastActiveTable(), tA);
    EXPECT_TRUE(tA->IsShown());
    a2->Destroy();
    katest::processEvents();
    // The remembered editor was the one just destroyed, so its own tab has to fall back to the
    // first that is left.
    controller.setActive(370);
    EXPECT_EQ(controller.getLastFocusedEditor(), a1);
    tB->Destroy();
    katest::processEvents();
    controller.setActive(369);
    EXPECT_EQ(controller.getLastActiveTable(), tA) << "a destroyed table is gone";
    // The argument is a bool and not a tab id: this switches the controller off as a whole, so it
    // drops its last table and deactivates it.
    controller.setActive(false);
    EXPECT_EQ(controller.getLastActiveTable(), nullptr);
    EXPECT_FALSE(tA->isActive());
    EXPECT_EQ(katest::assertCount(), 0);
}

// --- bad input -----------------------------------------------------------------------------------

TEST_F(TableViewAreaTest, BadInputLeavesTheViewConsistent) {
    fill(2, 2);
    fillBothTables();
    activate();
    TableViewSelectorController* controller = view->getTableViewSelectorController();
    // Tab ids that are not the view's.
    controller->setActive(4711);
    // Each of the three entry points gets an id that matches no tab, and the frequency table must
    // stay shown and active after all of them.
    controller->switchTo(-1);
    view->getSelectorVisibilityController()->showOnly(4711);
    EXPECT_EQ(view->getActiveTable(), table(FREQUENCIES));
    EXPECT_TRUE(table(FREQUENCIES)->IsShown());
    EXPECT_TRUE(table(FREQUENCIES)->isActive());
    // A reset while a tab switch's layout waits.
    view->getSelector()->setSelection(INTERSECTIONS);
    // No events are processed between the selection and the reset, so whatever the switch
    // postponed runs on tables that are already empty.
    view->reset();
    katest::processEvents();
    EXPECT_TRUE(table(INTERSECTIONS)->getData().getCodes(false).empty());
    EXPECT_EQ(view->getActiveTable(), table(INTERSECTIONS));

    // Without a code manager the flag is left alone; one destroyed first is forgotten.
    codeManager->setMode(CodeManagerMode::SINGLE_SELECTION);
    view->setCodeManager(nullptr);
    // Goes through both directions while no manager is set, as one direction sets the flag and the
    // other clears it. The detached manager must keep exactly the mode it was given.
    view->getSelector()->setSelection(FREQUENCIES);
    view->getSelector()->setSelection(INTERSECTIONS);
    EXPECT_EQ(codeManager->getMode(), static_cast<int>(CodeManagerMode::SINGLE_SELECTION));
    view->setCodeManager(codeManager);
    view->getSelector()->setSelection(FREQUENCIES);
    codeManager->Destroy();
    // The child window is deleted by the call above, so the fixture's pointer is cleared. The next
    // selection would touch the manager's mode if the view still held on to it.
    codeManager = nullptr;
    katest::processEvents();
    view->getSelector()->setSelection(INTERSECTIONS);
    EXPECT_EQ(view->getActiveTable(), table(INTERSECTIONS));

    // Comment editors destroyed while remembered.
    commentEditor(INTERSECTIONS)->SetFocus();
    // Destroying the area takes its comment editor with it, the one that was just given the focus.
    // The switches and the deactivation that follow go through the places where a remembered
    // editor or area would be used again.
    area(INTERSECTIONS)->Destroy();
    katest::processEvents();
    view->getSelector()->setSelection(FREQUENCIES);
    view->getSelector()->setSelection(INTERSECTIONS);
    view->setActive(false);
    view->setActive(true);
    EXPECT_EQ(view->getActiveTable(), table(INTERSECTIONS));
    EXPECT_EQ(katest::assertCount(), 0);
}

// --- the visibility controller
// --------------------------------------------------------------------

class SelectorVisibilityTest : public tabletest::TableFixture {};

TEST_F(SelectorVisibilityTest, OnlyTheChosenTabsWindowsAndSizerItemsShow) {
    auto* parent = new wxPanel(frame);
    frame->GetSizer()->Add(parent, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    std::vector<wxPanel*> panels;
    for (int i = 0; i < 4; ++i) {
        panels.push_back(new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(50, 50)));
        sizer->Add(panels.back(), 0);
    }
    wxSizerItem* spacerA = sizer->AddSpacer(20);
    wxSizerItem* spacerC = sizer->AddSpacer(30);
    parent->SetSizer(sizer);
    ASSERT_TRUE(katest::showAndWait(frame));
    int layouts = 0;
    parent->Bind(wxEVT_SIZE, [&](wxSizeEvent& e) {
        ++layouts;
        e.Skip();
    });

    SelectorVisibilityController controller(parent);
    // Tab 1: panels 0 and 1 and spacer A; tab 2: panel 2; tab 3: only spacer C; panel 3 none.
    controller.addWindow(1, panels[0]);
    controller.addWindow(1, panels[1]);
    controller.addSizerItem(1, spacerA);
    controller.addWindow(2, panels[2]);
    controller.addSizerItem(3, spacerC);
    // Null registrations on a tab that also has a real window: the cases below show that tab 2
    // still switches normally.
    controller.addWindow(2, nullptr);
    controller.addSizerItem(2, nullptr);

    struct Case {
        const char* what;
        int tab;
        std::vector<bool> windows; ///< panels 0 to 3
        bool spacerAShown;
        bool spacerCShown;
        int shownTab;
    };
    // The cases build on each other, since the controller keeps the shown tab between them. Tab 0
    // stands for no call at all and checks the state right after registration. A tab without
    // windows leaves both the display and the shown tab alone, which is why spacer C stays hidden
    // throughout and why tab 3 gives -1 at first and 1 later.
    const Case cases[] = {
        {"registered means hidden at once", 0, {false, false, false, true}, false, false, -1},
        {"a tab with only sizer items changes nothing",
         3,
         {false, false, false, true},
         false,
         false,
         -1},
        {"a tab without anything changes nothing",
         9,
         {false, false, false, true},
         false,
         false,
         -1},
        {"the first showOnly", 2, {false, false, true, true}, false, false, 2},
        {"the previous tab hides", 1, {true, true, false, true}, true, false, 1},
        {"only sizer items again: nothing", 3, {true, true, false, true}, true, false, 1},
        {"the same tab again", 1, {true, true, false, true}, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.tab)
            controller.showOnly(c.tab);
        for (std::size_t i = 0; i < panels.size(); ++i)
            EXPECT_EQ(panels[i]->IsShown(), c.windows[i]) << "panel " << i;
        EXPECT_EQ(spacerA->IsShown(), c.spacerAShown);
        EXPECT_EQ(spacerC->IsShown(), c.spacerCShown);
        EXPECT_EQ(controller.getShownTab(), c.shownTab);
    }
    // `show` lays the parent out: the shown panels take their places at once.
    controller.show(2, true);
    // Unlike `showOnly`, this adds tab 2 to what tab 1 already shows, so panel 2 must be placed
    // below panel 1, its predecessor in the sizer.
    EXPECT_TRUE(panels[2]->IsShown());
    EXPECT_GT(panels[2]->GetPosition().y, panels[1]->GetPosition().y);
    controller.show(1, false);
    // A sizer gives hidden items no space, so with panels 0 and 1 gone panel 2 moves to the top.
    EXPECT_EQ(panels[2]->GetPosition().y, 0) << "laid out without the hidden ones";

    // A window destroyed first is forgotten.
    panels[0]->Destroy();
    // Switching away and back makes the controller pass over tab 1's registrations twice, once to
    // hide and once to show, with the first of its two windows gone.
    controller.showOnly(2);
    controller.showOnly(1);
    EXPECT_TRUE(panels[1]->IsShown());
    EXPECT_EQ(katest::assertCount(), 0);
}

// --- in the view framework ----------------------------------------------------------------------

TEST_F(TableViewAreaTest, TheViewShowsBothTabsForTheRecord) {
    fill(6, 6);
    fillBothTables();
    activate();
    // What the display shows: the frequency table, then the intersection table, whose header
    // row is darker than the frequency table's text rows at the same place.
    auto save = [&](const std::string& name) {
        const wxImage image = katest::screenImage(view);
        ASSERT_TRUE(image.IsOk());
        EXPECT_TRUE(
            image.SaveFile((katest::artifactDir() / (name + ".png")).string(), wxBITMAP_TYPE_PNG));
    };
    ASSERT_TRUE(katest::waitUntilDrawn(table(FREQUENCIES)));
    save("table-view-frequencies");
    wxPanel* tables = view->getTablePanel();
    // Taken before the click as the reference for the comparison below, and of the table panel
    // alone, so that the changed look of the tab buttons cannot count as a change.
    const wxImage before = katest::screenImage(tables);
    clickTab(INTERSECTIONS);
    // The sizes are compared first because the byte comparison reads width times height times 3
    // bytes, one each for red, green and blue, from both images; with different sizes it would run
    // past the smaller one.
    ASSERT_TRUE(katest::waitForScreen(tables, [&](const wxImage& now) {
        return now.GetSize() == before.GetSize() &&
               memcmp(now.GetData(), before.GetData(), now.GetWidth() * now.GetHeight() * 3) != 0;
    })) << "the display shows the intersection table without a refresh from outside";
    save("table-view-intersections");
    EXPECT_EQ(katest::assertCount(), 0);
}

/// The table view among the views of a panel area under a view selector, switched by the
/// view-switching controller as in the main window.
class TableViewFrameworkTest : public tabletest::TableFixture {};

TEST_F(TableViewFrameworkTest, AnotherViewAndBackKeepsTabScrollAndFilter) {
    katest::setUpProgramEnvironment();
    katest::ViewLog log;
    auto* selector = new ViewSelector(frame, ViewSelector::WINDOW_ID);
    std::vector<ViewFactory> factories{
        {katest::TEXT,
         [&log](wxWindow* parent) -> View* {
             return katest::TestView::create(parent, katest::TEXT, I18N_VIEW_TEXT, &log);
         }},
        {katest::TABLE, [](wxWindow* parent) -> View* { return TableViewArea::create(parent); }}};
    ViewPanelArea* area = ViewPanelArea::create(frame, factories);
    frame->GetSizer()->Add(selector, 0, wxEXPAND);
    frame->GetSizer()->Add(area, 1, wxEXPAND);
    auto controller = katest::connectSwitching(selector, area, HotkeyManager::getInstance());
    katest::showTabs(selector, area, {katest::TEXT, katest::TABLE});
    ASSERT_TRUE(katest::showAndWait(frame));
    auto* view = dynamic_cast<TableViewArea*>(area->getView(katest::TABLE));
    ASSERT_NE(view, nullptr);
    // Thirty rows make the table taller than the view, so that it can scroll. The last text
    // carries codings up to 10 * 29 + 5 + 3 = 298, still within its 420 characters.
    fill(30, 6);
    Table* frequencies = view->getTable(TableViewArea::FREQUENCIES_TAB);
    frequencies->setData(filterOf(texts, codes));
    selector->setSelectedView(katest::TABLE);
    ASSERT_TRUE(
        katest::waitFor([&] { return view->isActive() && frequencies->IsShownOnScreen(); }));
    EXPECT_TRUE(frequencies->isActive());
    frequencies->scroll(wxPoint(0, 300));
    katest::processEvents();
    // Read back instead of assuming 300, since a scroll position may be limited or rounded. It
    // must be above zero, or the comparison after the return would hold even if the position were
    // lost.
    const wxPoint scrolled = frequencies->getScrollPos();
    ASSERT_GT(scrolled.y, 0) << "the table scrolls";

    selector->setSelectedView(katest::TEXT);
    ASSERT_TRUE(katest::waitFor([&] { return !view->IsShown(); }));
    EXPECT_FALSE(frequencies->isActive()) << "a hidden view's table does no work";
    selector->setSelectedView(katest::TABLE);
    ASSERT_TRUE(katest::waitFor([&] { return frequencies->IsShownOnScreen(); }));
    katest::processEvents();
    EXPECT_TRUE(frequencies->isActive());
    EXPECT_EQ(frequencies->getScrollPos(), scrolled);
    EXPECT_EQ(frequencies->getData().getTexts().size(), texts.size());
    EXPECT_EQ(frequencies->getData().getCodes(false).size(), codes.size());

    view->getSelector()->setSelection(TableViewArea::INTERSECTIONS_TAB);
    // Leaves and returns without waiting in between, so the second switch arrives while work from
    // the first may still be pending. The view must come back on the intersection tab and not on
    // its first one.
    selector->setSelectedView(katest::TEXT);
    selector->setSelectedView(katest::TABLE);
    ASSERT_TRUE(katest::waitFor(
        [&] { return view->getTable(TableViewArea::INTERSECTIONS_TAB)->IsShownOnScreen(); }));
    EXPECT_EQ(view->getActiveTable(), view->getTable(TableViewArea::INTERSECTIONS_TAB));
    EXPECT_TRUE(view->getTable(TableViewArea::INTERSECTIONS_TAB)->isActive());
    EXPECT_FALSE(frequencies->IsShown());
    // Released before the last check, so that a failed assertion during its destruction is still
    // counted.
    controller.reset();
    EXPECT_EQ(katest::assertCount(), 0);
}

} // namespace
