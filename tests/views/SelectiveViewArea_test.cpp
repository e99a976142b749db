// The selection view in a real frame on a project made with commands: its pages and tabs, the
// activation of the chosen side, the focus across the tabs, the content of both sides, its sizes
// and splitters, its reset and its export records.
#include "views/SelectiveViewArea.h"

#include "TableTestSupport.h"
#include "ViewTestSupport.h"
#include "common/memo_commands.h"
#include "common/pointer_input.h"
#include "common/program_environment.h"
#include "common/screenshot.h"

#include "common/canvas_rows.h"
#include "common/editor_pixels.h"
#include "controllers/SelectiveFilterEditorController.h"
#include "controls/KaGroupedButton.h"
#include "controls/KaInvisibleSplitter.h"
#include "controls/KaTextCtrl.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Group.h"
#include "data/Memo.h"
#include "dialogs/KaMenuPopup.h"
#include "editor/CommentArea.h"
#include "editor/CommentSelector.h"
#include "editor/Editor.h"
#include "editor/PreferenceEditorController.h"
#include "editor/SearchBar.h"
#include "editor/SearchBarEditorController.h"
#include "editorcore/EditorModel.h"
#include "filters/SelectiveFilter.h"
#include "gui/GuiSizes.h"
#include "gui/KaBook.h"
#include "gui/ScrollBar.h"
#include "input/HotkeyManager.h"
#include "managers/CodeManager.h"
#include "managers/GroupCreatorController.h"
#include "managers/GroupManager.h"
#include "mediagui/MediaPlayer.h"
#include "prefs/PreferenceManager.h"
#include "utils/PointerUtils.h"
#include "utils/PrefIds.h"
#include "views/ManagerViewSelectorControllers.h"
#include "views/SelectiveViewSelectorController.h"
#include "views/ViewSelectorViewAreaController.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Pages = SelectiveViewPages;
// Short names for the view's tab ids. The first test pins the selector's order as 361, 363, 362,
// that is side A, side B and then the comparison, so the ids do not rise along the row and must
// not be used as positions.
constexpr int TAB_A = SelectiveViewArea::SIDE_A_TAB;
constexpr int TAB_B = SelectiveViewArea::SIDE_B_TAB;
constexpr int TAB_AB = SelectiveViewArea::COMPARISON_TAB;

// Filters take weak pointers while the tests hold shared ones. The range constructor converts
// element by element, and an empty list gives an empty vector. Callers keep the result in a named
// local, because the begin and end handed to the filter data must come from the same vector; two
// calls would yield iterators into two different ones.
template <class T> std::vector<std::weak_ptr<T>> weak(const std::vector<std::shared_ptr<T>>& list) {
    return {list.begin(), list.end()};
}

/// Counts the SELECTED a selector raises, in a slot connected after the view's.
struct SelectedLog {
    // Returning NEXT_SLOT lets later slots run. Since this slot sits behind the view's own, a
    // count of 1 shows two things at once: the selector raised SELECTED, and the view's slot
    // passed the call on.
    SlotResult on(SelectorActionSlotData) {
        ++count;
        return SlotResult::NEXT_SLOT;
    }
    int count = 0;
};

/// The selection view in a 1200 x 900 frame on a project made with commands.
class SelectiveViewTest : public tabletest::TableFixture {
protected:
    // The program environment comes before the base fixture, which provides the frame. The view is
    // laid out, shown and its events handled before a test body runs, so sizes can be read at
    // once. It is left inactive on purpose: tests that need it active call activate(), and the
    // first test checks the inactive state. A fatal failure here makes gtest skip the body.
    void SetUp() override {
        katest::setUpProgramEnvironment();
        TableFixture::SetUp();
        view = SelectiveViewArea::create(frame);
        frame->GetSizer()->Add(view, 1, wxEXPAND);
        frame->Layout();
        ASSERT_TRUE(katest::showAndWait(frame));
        katest::processEvents();
    }

    // In these helpers true stands for side A and false for side B. They ask the view again at
    // each call instead of keeping a pointer, so a test that switches tabs compares what the view
    // hands out now.
    SelectiveFilter* filter(bool a) const { return a ? view->getFilterA() : view->getFilterB(); }
    Editor* editor(bool a) const { return a ? view->getEditorA() : view->getEditorB(); }
    CommentArea* comments(bool a) const {
        return a ? view->getCommentAreaA() : view->getCommentAreaB();
    }
    Editor* commentEditor(bool a) const { return comments(a)->getCommentEditor(); }
    // Gives null when no button carries the id; clickTab asserts on that before it uses the
    // pointer.
    KaGroupedButton* button(int tab) const {
        for (KaGroupedButton* b : view->getSelector()->getButtons())
            if (b->GetId() == tab)
                return b;
        return nullptr;
    }
    // Gives -1 when nothing is selected, so a comparison with a tab id fails with a readable value
    // instead of reading through a null element.
    int selectedTab() const {
        const SelectorElement* element = view->getSelector()->getSelection();
        return element ? element->getId() : -1;
    }
    /// A click with the real pointer on the tab's button; waits until it is selected.
    void clickTab(int tab) {
        // The simulated click goes to a screen position, so the button has to be drawn there
        // first. The selection is then awaited, since the click arrives through the event queue,
        // and the last processEvents handles what the switch itself has queued. A failed assertion
        // leaves this function and not the calling test, which goes on with its own checks.
        KaGroupedButton* b = button(tab);
        ASSERT_TRUE(b);
        ASSERT_TRUE(katest::waitUntilDrawn(b));
        katest::clickAt(sim, katest::centreOf(b));
        ASSERT_TRUE(katest::waitFor([&] { return selectedTab() == tab; })) << tab;
        katest::processEvents();
    }
    void activate() {
        view->setActive(true);
        katest::processEvents();
    }
    // Replaces the whole text part of the side's filter. An empty list therefore takes the texts
    // out again and leaves the codes in force, which the last test uses in its step that removes
    // the text.
    void setSources(bool a, const std::vector<std::shared_ptr<Text>>& list) {
        const auto items = weak(list);
        filter(a)->setTextFilterData(TextFilterData(items.begin(), items.end()));
    }
    void setCodes(bool a, const std::vector<std::shared_ptr<Code>>& list,
                  CodeFilterOperator op = CodeFilterOperator::OR) {
        // The items go in through the iterators and the operator is set on the data afterwards,
        // before the filter receives both in one call. With an empty list this sets just the
        // operator, as the export test does with AND and NAND on empty filters.
        const auto items = weak(list);
        CodeFilterData data(items.begin(), items.end());
        data.codeFilterOperator = op;
        filter(a)->setCodeFilterData(data);
    }
    /// The documents the editor's blocks come from, in order.
    static std::vector<const Document*> shownDocuments(const Editor* e) {
        // One entry is made per block, so a document with two shown passages can appear twice.
        // Tests that care about blocks compare the vector, and the last test puts it into a set to
        // compare documents alone. The raw pointers serve for identity and own nothing.
        std::vector<const Document*> out;
        for (const DocRange& block : e->getData())
            out.push_back(block.getDocument().get());
        return out;
    }
    // Looks in the selector's data and not at what is painted. The list holds weak pointers; one
    // whose memo is gone locks to null and so matches no living memo.
    bool showsMemo(bool a, const std::shared_ptr<Memo>& memo) const {
        for (const auto& shown : comments(a)->getCommentSelector()->getData().memos)
            if (shown.lock() == memo)
                return true;
        return false;
    }
    /// The slot the book keeps the window in on its current page.
    static wxWindow* slotOf(wxWindow* window) { return window->GetParent(); }
    // The enumerator's value doubles as the page's index in the book, so the order of the
    // enumerators and of the book's pages has to stay the same. The cast is unchecked and relies
    // on the pages being panels.
    wxPanel* page(KaBook<Pages>* book, Pages p) const {
        return static_cast<wxPanel*>(book->GetPage(static_cast<std::size_t>(p)));
    }
    static bool focusOn(wxWindow* window) {
        // The focus change may take effect later than the call, so the result is awaited. A false
        // return means the window did not get the focus in time, and callers assert on it because
        // typed text goes wherever the focus is.
        window->SetFocus();
        return katest::waitFor([window] { return wxWindow::FindFocus() == window; });
    }
    static wxString focusName() {
        wxWindow* focus = wxWindow::FindFocus();
        return focus ? focus->GetName() + " " + std::to_string(focus->GetId()) : wxString("none");
    }

    // Created as a child of the frame, so wxWidgets destroys it together with its parent and the
    // fixture must not delete it.
    SelectiveViewArea* view = nullptr;
    wxUIActionSimulator sim;
};

// Checks the state before any activation. Being visible and being active are separate here: side
// A's filter is on the screen, yet neither filter is active and both splitters are disabled until
// setActive(true) is called.
TEST_F(SelectiveViewTest, AfterCreateSideAIsShownAndNothingIsActive) {
    EXPECT_EQ(view->GetId(), 360);
    EXPECT_TRUE(view->isInitialized());
    EXPECT_EQ(view->getData().title, "Selection");
    EXPECT_EQ(view->getUpperPanel()->GetId(), 324);
    EXPECT_EQ(view->getEditorA()->GetId(), 364);
    EXPECT_EQ(view->getEditorB()->GetId(), 365);
    EXPECT_EQ(view->getMediaPlayerA()->GetParent(), view);
    EXPECT_EQ(view->getMediaPlayerB()->GetParent(), view);
    EXPECT_EQ(view->getSelector()->getIds(), (std::vector<int>{361, 363, 362}));
    EXPECT_EQ(button(TAB_A)->GetLabel(), "Selection A");
    EXPECT_EQ(button(TAB_B)->GetLabel(), "Selection B");
    EXPECT_EQ(button(TAB_AB)->GetLabel(), "Comparison A/B");
    EXPECT_EQ(filter(true)->getTitle(), "Selection A ...");
    EXPECT_EQ(filter(false)->getTitle(), "Selection B ...");
    EXPECT_EQ(view->getUpperLowerSplitter()->getContainerId(), 357);
    // 324 is also the id of the upper panel checked above, so this splitter works inside the upper
    // panel, whereas the upper and lower splitter has a container of its own, 357.
    EXPECT_EQ(view->getFilterEditorSplitter()->getContainerId(), 324);
    EXPECT_EQ(view->getDefaultFocusWindow(), editor(true));

    for (KaBook<Pages>* book :
         {view->getFilterBook(), view->getEditorBook(), view->getCommentBook()})
        EXPECT_EQ(book->getCurrentPage(), Pages::SELECTION_A);
    EXPECT_EQ(selectedTab(), TAB_A);
    EXPECT_FALSE(view->getSearchBar()->IsShown());
    EXPECT_FALSE(view->getUpperLowerSplitter()->isEnabled());
    EXPECT_FALSE(view->getFilterEditorSplitter()->isEnabled());
    EXPECT_FALSE(filter(true)->isActive());
    EXPECT_FALSE(filter(false)->isActive());
    EXPECT_TRUE(filter(true)->IsShownOnScreen());
    EXPECT_FALSE(filter(false)->IsShownOnScreen());
    // Creating the view is enough for the controller to know both filters, as the SetUp above
    // makes no call that hands them over. The counterpart is the framework test that destroys the
    // view and expects both to be null again.
    EXPECT_EQ(GroupCreatorController::getInstance().getFilterAData(),
              static_cast<const FilterDataInterface*>(filter(true)));
    EXPECT_EQ(GroupCreatorController::getInstance().getFilterBData(),
              static_cast<const FilterDataInterface*>(filter(false)));
    // The order matters as well as the content: each side's text editor is followed by its comment
    // editor, side A before side B.
    EXPECT_EQ(view->getSearchBarEditorController()->getEditors(),
              (std::vector<Editor*>{editor(true), commentEditor(true), editor(false),
                                    commentEditor(false)}));
    EXPECT_EQ(katest::assertCount(), 0);
}

// The tab edge cases: what raises SELECTED and what switches, and the comparison's layout.
TEST_F(SelectiveViewTest, TheTabsSwitchThePagesAndTheComparisonSharesTheRow) {
    activate();
    SelectedLog log;
    // The log is registered by its address, so it is declared before the connections and therefore
    // destroyed after them.
    ScopedConnections later;
    later += view->getSelector()->connectSelectorAction(SelectorAction::SELECTED, &SelectedLog::on,
                                                        &log);
    // The cases run in order and each starts from the tab the one before has left: the first three
    // stay on side A, 363 moves to side B, the click moves to the comparison, and the last one
    // selects the comparison a second time. Reordering them changes the expected counts.
    struct Case {
        const char* what;
        std::function<void()> act;
        // The number of SELECTED raised by this step alone, as the count goes back to 0 before
        // each act. Choosing the tab that is already selected, or an id the selector does not
        // have, raises none.
        int raised;
        int tab;
        Pages page;
    };
    const Case cases[] = {
        {"361 while 361 is selected", [&] { view->setActiveTab(TAB_A); }, 0, TAB_A,
         Pages::SELECTION_A},
        {"an id that is not the view's", [&] { view->setActiveTab(999); }, 0, TAB_A,
         Pages::SELECTION_A},
        {"the view's own id", [&] { view->setActiveTab(360); }, 0, TAB_A, Pages::SELECTION_A},
        {"363", [&] { view->setActiveTab(TAB_B); }, 1, TAB_B, Pages::SELECTION_B},
        {"a click on 362", [&] { clickTab(TAB_AB); }, 1, TAB_AB, Pages::COMPARISON_AB},
        {"362 again", [&] { view->setActiveTab(TAB_AB); }, 0, TAB_AB, Pages::COMPARISON_AB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.count = 0;
        c.act();
        EXPECT_EQ(log.count, c.raised);
        EXPECT_EQ(selectedTab(), c.tab);
        for (KaBook<Pages>* book :
             {view->getFilterBook(), view->getEditorBook(), view->getCommentBook()})
            EXPECT_EQ(book->getCurrentPage(), c.page);
    }

    // The comparison: both filters equally wide from a minimum of 0, the lines 10 wide, the
    // comment areas 10 apart with nothing between them, 8 right of each filter slot.
    frame->Layout();
    katest::processEvents();
    wxWindow* slotA = slotOf(filter(true));
    wxWindow* slotB = slotOf(filter(false));
    EXPECT_EQ(slotA->GetParent(), page(view->getFilterBook(), Pages::COMPARISON_AB));
    EXPECT_EQ(slotA->GetMinSize().x, 0);
    EXPECT_EQ(slotB->GetMinSize().x, 0);
    // An odd width cannot be halved evenly, so one pixel of difference is allowed: 1001 would be
    // split into 500 and 501. The lower bound that follows keeps two collapsed slots from passing
    // as equally wide.
    EXPECT_LE(std::abs(slotA->GetSize().x - slotB->GetSize().x), 1);
    EXPECT_GT(slotA->GetSize().x, 200);
    EXPECT_EQ(view->getFilterSplitterLine()->GetSize().x, 10);
    EXPECT_EQ(view->getEditorSplitterLine()->GetSize().x, 10);
    EXPECT_TRUE(view->getFilterSplitterLine()->IsShownOnScreen());
    EXPECT_TRUE(view->getEditorSplitterLine()->IsShownOnScreen());
    // The line starts 8 right of the slot's right edge. A slot at 0 that is 500 wide would put the
    // line at 508, and with its width of 10 it would end at 518.
    EXPECT_EQ(view->getFilterSplitterLine()->GetPosition().x,
              slotA->GetPosition().x + slotA->GetSize().x + 8);
    // The comment areas leave the same 10 between them as the lines in the two books above take,
    // so the three rows stay aligned. The child count of 2 shows that the distance is empty space
    // and no splitter window.
    wxWindow* commentSlotA = slotOf(comments(true));
    wxWindow* commentSlotB = slotOf(comments(false));
    EXPECT_EQ(commentSlotB->GetPosition().x -
                  (commentSlotA->GetPosition().x + commentSlotA->GetSize().x),
              10);
    EXPECT_EQ(commentSlotA->GetParent()->GetChildren().size(), 2u) << "no line between them";
    const wxWindow* filterPage = slotB->GetParent();
    EXPECT_EQ(filterPage->GetClientSize().x - (slotB->GetPosition().x + slotB->GetSize().x), 8);

    // In the xsmall style 12 stand right of a filter slot.
    ElementStyleAwarenessController::getInstance().changeElementStyle(
        ElementStyle::xsmall, ElementStyleSource::PREFERENCE, false);
    frame->Layout();
    katest::processEvents();
    // The margin is polled because the style change may need further events before the sizes
    // settle. The same expression gave 8 in the normal style a few lines above; on a failure the
    // value found is printed.
    EXPECT_TRUE(katest::waitFor([&] {
        return filterPage->GetClientSize().x - (slotB->GetPosition().x + slotB->GetSize().x) == 12;
    })) << filterPage->GetClientSize().x - (slotB->GetPosition().x + slotB->GetSize().x);

    // A tab the view does not know switches nothing, and a slot connected later still runs.
    const SelectorData<SelectorElement> own = view->getSelector()->getData();
    // The selector accepts this element, but the view has no page for it. That separates a refused
    // id, which raised nothing in the cases above, from a selection that does happen and that the
    // view then has to ignore.
    SelectorElement stranger(999, "stranger");
    SelectorData<SelectorElement> more = own;
    more.elements.push_back(&stranger);
    view->getSelector()->setData(more);
    // Starts from a known tab after the elements were exchanged. The count is cleared after this
    // call, so the 1 expected below belongs to the selection of 999 alone.
    view->getSelector()->setSelection(TAB_AB);
    log.count = 0;
    view->getSelector()->setSelection(999);
    EXPECT_EQ(log.count, 1) << "the later slot ran";
    EXPECT_EQ(view->getFilterBook()->getCurrentPage(), Pages::COMPARISON_AB);
    EXPECT_EQ(view->onSelectorChanged(SelectorActionSlotData{}), SlotResult::NEXT_SLOT);
    // The extended data points to the local stranger, which ends with this test body while the
    // view lives on until the fixture is torn down. Putting the view's own elements back keeps the
    // selector from holding a pointer to a dead element.
    view->getSelector()->setData(own);
    EXPECT_EQ(katest::assertCount(), 0);
}

// The activation edge cases: which filters are active and what they offer after each tab.
TEST_F(SelectiveViewTest, EachTabActivatesItsSidesFilters) {
    activate();
    struct Expected {
        bool activeA, activeB, passagesA, passagesB;
    };
    struct Step {
        int tab;
        Expected expected;
    };
    // A tab writes the state of the sides it activates and leaves the other side's as it was. The
    // fourth step shows it: after the comparison has set both passage flags to false, going to
    // side A brings A's back to true while B's stays false, until the fifth step activates side B.
    // The order of the steps is therefore part of the expectation.
    const Step steps[] = {
        {TAB_B, {false, true, true, true}},   {TAB_A, {true, false, true, true}},
        {TAB_AB, {true, true, false, false}}, {TAB_A, {true, false, true, false}},
        {TAB_B, {false, true, true, true}},   {TAB_AB, {true, true, false, false}},
    };
    // After the first activation side A stands alone.
    EXPECT_TRUE(filter(true)->isActive());
    EXPECT_FALSE(filter(false)->isActive());
    EXPECT_TRUE(filter(true)->getState().passagesAsCodings);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tab);
        clickTab(step.tab);
        EXPECT_EQ(filter(true)->isActive(), step.expected.activeA);
        EXPECT_EQ(filter(false)->isActive(), step.expected.activeB);
        EXPECT_EQ(filter(true)->getState().passagesAsCodings, step.expected.passagesA);
        EXPECT_EQ(filter(false)->getState().passagesAsCodings, step.expected.passagesB);
        if (step.tab == TAB_AB) {
            EXPECT_FALSE(filter(true)->getState().textsAsGroup);
            EXPECT_FALSE(filter(false)->getState().textsAsGroup);
        }
    }

    // Hiding the view deactivates both filters and forgets the last editor; the players and
    // the last activated one are left as they are.
    SelectiveViewSelectorController* controller = view->getSelectiveViewSelectorController();
    // Asserted to be non-null so that the later comparisons say something; two null pointers would
    // be equal as well.
    MediaPlayer* lastPlayer = controller->getLastActivePlayer();
    ASSERT_TRUE(lastPlayer);
    // The steps ended on the comparison, so both filters are active at this point and both have to
    // change. The tab itself stays selected while the view is hidden, which is why both come back
    // with the next activation.
    view->setActive(false);
    EXPECT_FALSE(filter(true)->isActive());
    EXPECT_FALSE(filter(false)->isActive());
    EXPECT_EQ(controller->getLastFocusedEditor(), nullptr);
    EXPECT_FALSE(view->getUpperLowerSplitter()->isEnabled());
    EXPECT_FALSE(view->getFilterEditorSplitter()->isEnabled());
    EXPECT_EQ(controller->getLastActivePlayer(), lastPlayer);
    activate();
    EXPECT_EQ(controller->getLastActivePlayer(), lastPlayer) << "survives a hide and show";
    EXPECT_TRUE(filter(true)->isActive());
    EXPECT_TRUE(filter(false)->isActive()) << "the comparison is still selected";
    EXPECT_TRUE(view->getUpperLowerSplitter()->isEnabled());
    EXPECT_EQ(katest::assertCount(), 0);
}

// The same editors, filters and comment areas move between the pages, with what they show.
TEST_F(SelectiveViewTest, TheSidesWindowsMoveBetweenThePagesWithTheirContent) {
    fill(3, 2);
    activate();
    setSources(true, texts);
    setCodes(true, {codes[0]});
    setSources(false, {texts[1]});
    ASSERT_TRUE(katest::waitFor([&] { return !editor(true)->getData().empty(); }));
    const std::vector<const Document*> shownA = shownDocuments(editor(true));
    // Position 3 is not the start of the text, so a rebuild that put the caret back to the
    // beginning would be noticed. The scroll position is read after the caret is set, since
    // placing the caret may scroll.
    editor(true)->setCaretPosition(3, texts[0], false);
    const int scrolled = editor(true)->getScrollBar()->getScrollPosition();

    SelectiveFilterEditorController* builderA = view->getSelectiveFilterEditorControllerA();
    SelectiveFilterEditorController* builderB = view->getSelectiveFilterEditorControllerB();
    clickTab(TAB_B);
    // Side B's first activation builds its content once.
    ASSERT_TRUE(katest::waitFor([&] { return !editor(false)->getData().empty(); }));
    katest::processEvents();
    const std::vector<const Document*> shownB = shownDocuments(editor(false));
    // The build counts are taken after side B has been shown once. Taken earlier, they would miss
    // B's first build, and the loop would report it as one caused by a tab switch.
    const int buildsA = builderA->getBuildCount();
    const int buildsB = builderB->getBuildCount();

    struct Step {
        int tab;
        Pages page;
    };
    for (const Step& step : {Step{TAB_AB, Pages::COMPARISON_AB}, Step{TAB_A, Pages::SELECTION_A},
                             Step{TAB_B, Pages::SELECTION_B}, Step{TAB_AB, Pages::COMPARISON_AB},
                             Step{TAB_A, Pages::SELECTION_A}}) {
        SCOPED_TRACE(step.tab);
        // Kept from before the click to show that the editor is the same object afterwards: the
        // windows change their place and are not created anew for each page.
        Editor* a = view->getEditorA();
        clickTab(step.tab);
        EXPECT_EQ(view->getEditorA(), a);
        const bool showsA = step.page != Pages::SELECTION_B;
        const bool showsB = step.page != Pages::SELECTION_A;
        if (showsA) {
            // A window sits in its slot and the slot on a page, so the page is two parents up.
            // This is what tells a window that was really moved to the current page from one that
            // merely still exists.
            EXPECT_EQ(slotOf(editor(true))->GetParent(), page(view->getEditorBook(), step.page));
            EXPECT_EQ(slotOf(filter(true))->GetParent(), page(view->getFilterBook(), step.page));
            EXPECT_EQ(slotOf(comments(true))->GetParent(), page(view->getCommentBook(), step.page));
            EXPECT_TRUE(katest::waitFor([&] { return editor(true)->IsShownOnScreen(); }));
        }
        if (showsB) {
            EXPECT_EQ(slotOf(editor(false))->GetParent(), page(view->getEditorBook(), step.page));
            EXPECT_TRUE(katest::waitFor([&] { return editor(false)->IsShownOnScreen(); }));
        }
        // These checks run for both sides at each step, also for the one that is not on the
        // current page: content, caret and scroll position must survive while a side is out of
        // sight.
        EXPECT_EQ(shownDocuments(editor(true)), shownA);
        EXPECT_EQ(editor(true)->getModel().getCaretPosition().getStart(), 3);
        EXPECT_EQ(editor(true)->getModel().getCaretPosition().getDocument(), texts[0]);
        EXPECT_EQ(editor(true)->getScrollBar()->getScrollPosition(), scrolled);
        EXPECT_EQ(shownDocuments(editor(false)), shownB);
        // A tab switch builds no editor content.
        EXPECT_EQ(builderA->getBuildCount(), buildsA);
        EXPECT_EQ(builderB->getBuildCount(), buildsB);
    }
    EXPECT_EQ(katest::assertCount(), 0);
}

// Each side follows its own filter: codes fill its editor, memos its comment area; the search
// bar reaches all four editors.
TEST_F(SelectiveViewTest, EachSideShowsItsFilterAndTheSearchReachesAllFourEditors) {
    const auto cat = newText(u"Cat", u"the cat sat on the mat with a cat");
    const auto dog = newText(u"Dog", u"the dog ran after the cat");
    const auto animal = newCode(u"Animal");
    // Offset and length of the passage: in the Cat text 4 and 3 cover the first "cat", after "the
    // ". In the Dog text "the dog ran after the " takes 22 characters, so 22 and 3 cover its last
    // word. Changing a text means counting these again.
    coding(cat, 4, 3, animal);
    coding(dog, 22, 3, animal);
    const auto catMemo = katest::newMemo(cat, u"A memo about the cat.");
    const auto dogMemo = katest::newMemo(dog, u"The dog's cat memo.");
    activate();
    clickTab(TAB_AB);

    // With a code and no text in the filter, the editor shows the coded passages of both texts,
    // one block each, hence the size of 2. Filter B is still empty, and so is its editor.
    setCodes(true, {animal});
    ASSERT_TRUE(katest::waitFor([&] { return shownDocuments(editor(true)).size() == 2; }))
        << shownDocuments(editor(true)).size();
    EXPECT_TRUE(editor(false)->getData().empty()) << "filter A leaves editor B alone";

    setSources(false, {dog});
    ASSERT_TRUE(katest::waitFor([&] { return showsMemo(false, dogMemo); }));
    // An absence is checked after the expected memo has arrived. Checked earlier, it would hold
    // simply because the comment area had not been updated yet.
    EXPECT_FALSE(showsMemo(true, dogMemo));
    EXPECT_FALSE(showsMemo(false, catMemo));
    ASSERT_TRUE(katest::waitFor([&] { return !editor(false)->getData().empty(); }));
    setSources(true, {cat});
    ASSERT_TRUE(katest::waitFor([&] { return showsMemo(true, catMemo); }));
    EXPECT_FALSE(showsMemo(true, dogMemo));
    for (bool a : {true, false})
        ASSERT_TRUE(katest::waitFor([&] {
            // The comment editors get their content later than the selector gets its memos.
            // Without a start block there would be nothing to search, so both have to be filled
            // before anything is typed.
            return commentEditor(a)->IsEnabled() &&
                   commentEditor(a)->getModel().getStartBlock() != nullptr;
        })) << a;

    ASSERT_TRUE(katest::waitFor(
        [&] { return editor(true)->IsShownOnScreen() && editor(false)->IsShownOnScreen(); }));
    katest::saveScreenshot(view, "selection-view-comparison");

    SearchBar* bar = view->getSearchBar();
    // The bar starts hidden, as the first test checks. Showing it gives it no place by itself; the
    // layout of the lower panel does, and it has to be on the screen before its field can take the
    // focus for the typing.
    bar->Show(true);
    view->getLowerPanel()->Layout();
    ASSERT_TRUE(katest::waitFor([&] { return bar->IsShownOnScreen(); }));
    ASSERT_TRUE(focusOn(bar->getSearchField()->textCtrl));
    sim.Text("cat");
    const std::vector<Editor*> four{editor(true), commentEditor(true), editor(false),
                                    commentEditor(false)};
    for (Editor* e : four)
        EXPECT_TRUE(katest::waitFor([&] {
            return e->getModel().getSearchString() == u"cat" &&
                   e->getModel().getSearchResults() > 0;
        })) << e->GetId()
            << " " << e->getModel().getSearchResults();
    EXPECT_EQ(bar->getSearchField()->GetValue(), "cat") << "nothing typed is lost";

    // Next walks across the editors.
    SearchBarEditorController* search = view->getSearchBarEditorController();
    std::vector<Editor*> visited;
    // The four contents hold five occurrences of "cat": two in the Cat text, one in its memo, one
    // in the Dog text and one in its memo. Twelve steps thus leave room for more than one round.
    // An editor is noted when it differs from the last one noted, so several hits in a row in one
    // editor count once. More hits in the texts would need more steps.
    for (int i = 0; i < 12; ++i) {
        search->gotoNextSearchResult(SearchBarEditorController::Direction::FORWARD);
        katest::processEvents();
        Editor* current = search->getCurrentEditor();
        if (current && (visited.empty() || visited.back() != current))
            visited.push_back(current);
    }
    for (Editor* e : four)
        EXPECT_NE(std::find(visited.begin(), visited.end(), e), visited.end()) << e->GetId();
    EXPECT_EQ(katest::assertCount(), 0);
}

TEST_F(SelectiveViewTest, SizesAtFactorOne) {
    EXPECT_TRUE(katest::waitFor([&] { return view->getLowerPanel()->GetSize().y == 200; }))
        << view->getLowerPanel()->GetSize().y;
    KaInvisibleSplitter* upperLower = view->getUpperLowerSplitter();
    KaInvisibleSplitter* filterEditor = view->getFilterEditorSplitter();
    // The bases are subtracted first and resolved for a style afterwards, so one expression gives
    // 202 in the normal style and 146 in xsmall. The splitter's default bottom size below has to
    // be the same 202.
    EXPECT_EQ((COMMENT_AREA_DEFAULT_HEIGHTBASE - VIEW_AREA_SPLITTER_HEIGHT_BASE)
                  .get(ElementStyle::normal),
              202);
    EXPECT_EQ((COMMENT_AREA_DEFAULT_HEIGHTBASE - VIEW_AREA_SPLITTER_HEIGHT_BASE)
                  .get(ElementStyle::xsmall),
              146);
    EXPECT_EQ(upperLower->getBottomMinSize(), 10);
    EXPECT_EQ(upperLower->getBottomDefaultSize(), 202);
    EXPECT_EQ(filterEditor->getTopDefaultSize(), 288);
    // The lower limit comes from the filter's own minimum and is not a fixed number here. It is
    // checked again on the comparison page, where the slots have a minimum width of 0 but the
    // height must still be kept.
    EXPECT_EQ(filterEditor->getTopMinSize(),
              filter(true)->getMinSizeBase().get(ElementStyle::normal));
    activate();
    clickTab(TAB_AB);
    EXPECT_EQ(filterEditor->getTopMinSize(),
              filter(true)->getMinSizeBase().get(ElementStyle::normal))
        << "also on the comparison page";

    // Inactive, a drag on either sash zone does nothing.
    view->setActive(false);
    frame->Layout();
    katest::processEvents();
    // Drags upwards in steps of 10: with 60 the pointer stops at 10, 20 and so on up to 60 above
    // the start. Each press, move and release is awaited and its events handled before the next
    // one, so the splitter sees a continuous movement instead of a single jump. A failed assertion
    // leaves the lambda, not the test.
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
    const int lower = view->getLowerPanel()->GetSize().y;
    const int filters = view->getFilterPanel()->GetSize().y;
    // The first drag starts 3 pixels below the top edge of the lower panel, the second 3 above the
    // bottom edge of the filter panel; for a height of 288 that is y 285. Both positions are read
    // from the windows just before the drag, as they depend on the current layout.
    drag(view->getLowerPanel()->GetScreenPosition() + wxPoint(300, 3), 60);
    drag(view->getFilterPanel()->GetScreenPosition() +
             wxPoint(300, view->getFilterPanel()->GetSize().y - 3),
         60);
    EXPECT_EQ(view->getLowerPanel()->GetSize().y, lower);
    EXPECT_EQ(view->getFilterPanel()->GetSize().y, filters);
    EXPECT_FALSE(upperLower->isUsed());
    EXPECT_FALSE(filterEditor->isUsed());

    // Active, the lower panel's edge drags, and never below its minimum.
    activate();
    frame->Layout();
    katest::processEvents();
    drag(view->getLowerPanel()->GetScreenPosition() + wxPoint(300, 3), 60);
    // The pointer travels 60, and a gain of 50 is enough. The slack of 10 allows for where the
    // drag takes hold.
    EXPECT_TRUE(katest::waitFor([&] { return view->getLowerPanel()->GetSize().y >= lower + 50; }))
        << view->getLowerPanel()->GetSize().y;
    EXPECT_TRUE(upperLower->isUsed());
    EXPECT_EQ(katest::assertCount(), 0);
}

TEST_F(SelectiveViewTest, ResetEmptiesBothSidesAndKeepsTheTab) {
    fill(2, 2);
    const auto memo = katest::newMemo(texts[0], u"A memo.");
    activate();
    clickTab(TAB_AB);
    setSources(true, {texts[0]});
    setSources(false, {texts[1]});
    setCodes(false, {codes[1]});
    ASSERT_TRUE(katest::waitFor([&] { return showsMemo(true, memo); }));
    ASSERT_TRUE(katest::waitFor([&] { return !editor(true)->getData().empty(); }));

    view->reset();
    // No events are handled between the reset and these checks, so filters, editors and the memo
    // list have to be empty when reset() returns, not at some later refresh.
    EXPECT_TRUE(filter(true)->isEmpty());
    EXPECT_TRUE(filter(false)->isEmpty());
    EXPECT_TRUE(editor(true)->getData().empty());
    EXPECT_TRUE(editor(false)->getData().empty());
    EXPECT_TRUE(comments(true)->getCommentSelector()->getData().memos.empty());
    EXPECT_EQ(selectedTab(), TAB_AB);
    EXPECT_EQ(view->getFilterBook()->getCurrentPage(), Pages::COMPARISON_AB);

    // Empty filters raise no filter change.
    int changes = 0;
    struct Counter {
        // A local struct cannot reach the local variables of the test, so the slot counts through
        // a pointer. The counter and the number are declared before the connections and outlive
        // them.
        int* count;
        SlotResult on(FilterActionSlotData) {
            ++*count;
            return SlotResult::NEXT_SLOT;
        }
    } counter{&changes};
    ScopedConnections connections;
    for (bool a : {true, false})
        connections +=
            filter(a)->connectFilterAction(FilterAction::FILTER_CHANGED, &Counter::on, &counter);
    view->reset();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(selectedTab(), TAB_AB);
    EXPECT_EQ(katest::assertCount(), 0);
}

// The export records' edge cases: empty filters, items gone, the side not shown, the order of
// the operators, the start blocks.
TEST_F(SelectiveViewTest, TheExportRecordsHoldBothSidesAndOnlyLivingItems) {
    // Both filters empty: empty lists, the operators chosen, no start blocks.
    setCodes(true, {}, CodeFilterOperator::AND);
    setCodes(false, {}, CodeFilterOperator::NAND);
    {
        // The view has not been activated yet, so this also shows that a record can be taken from
        // an inactive view. The block ends the life of this first record before the test builds
        // its content and reuses the name.
        const SelectionViewExportData data = view->getExportData();
        for (const SelectionViewData* side : {&data.getSvdA(), &data.getSvdB()}) {
            EXPECT_TRUE(side->getCodes().empty());
            EXPECT_TRUE(side->getTexts().empty());
            EXPECT_TRUE(side->getGroups().empty());
            EXPECT_TRUE(side->getAIDialogs().empty());
            EXPECT_TRUE(side->getComments().empty());
            EXPECT_EQ(side->getStartBlock(), nullptr);
        }
        EXPECT_EQ(data.getSvdA().getCfOperator(), CodeFilterOperator::AND);
        EXPECT_EQ(data.getSvdB().getCfOperator(), CodeFilterOperator::NAND);
        const auto record = view->getRTFExportData();
        const auto* rtf = dynamic_cast<const SelectiveRTFExportData*>(record.get());
        // The record comes back through a pointer to a base type, and the cast yields null if it
        // is not the selection view's own kind. The test has to stop here then, as the next lines
        // read through the pointer.
        ASSERT_TRUE(rtf);
        EXPECT_EQ(rtf->viewId, 360);
        EXPECT_EQ(rtf->editor, editor(true));
        EXPECT_EQ(rtf->editorB, editor(false));
        EXPECT_TRUE(rtf->string.empty());
        EXPECT_EQ(rtf->codeFilterOperatorA, CodeFilterOperator::AND);
        EXPECT_EQ(rtf->codeFilterOperatorB, CodeFilterOperator::NAND);
    }

    fill(4, 3);
    const auto group1 = newGroup(u"G1");
    const auto group2 = newGroup(u"G2");
    const auto dialog1 = AIDialogRegistry::create(u"D1", project);
    const auto dialog2 = AIDialogRegistry::create(u"D2", project);
    const auto memo0 = katest::newMemo(texts[0], u"Memo zero.");
    const auto memo1 = katest::newMemo(texts[3], u"Memo one.");
    // Items that nothing but the test holds: dropped, the filter still lists them as pointers
    // that no longer lock (as a filter holding deleted items does).
    auto looseCode = std::make_shared<Code>(u"Loose code", project);
    auto looseText = std::make_shared<Text>(u"Loose text", project);
    auto looseGroup = std::make_shared<Group>(u"Loose group", project);
    auto looseDialog = std::make_shared<AIDialog>(u"Loose dialog", project);
    activate();
    // The loose items stand in the middle of the texts, codes and groups and at the front of the
    // dialogs. Leaving them out must not disturb the order of the others at either place.
    setSources(true, {texts[0], looseText, texts[2]});
    setCodes(true, {codes[0], looseCode, codes[2]}, CodeFilterOperator::OR);
    const auto groups = weak(std::vector<std::shared_ptr<Group>>{group1, looseGroup, group2});
    filter(true)->setGroupFilterData(GroupFilterData(groups.begin(), groups.end()));
    const auto dialogs =
        weak(std::vector<std::shared_ptr<AIDialog>>{looseDialog, dialog1, dialog2});
    filter(true)->setAIDialogFilterData(AIDialogFilterData(dialogs.begin(), dialogs.end()));
    setSources(false, {texts[3]});
    setCodes(false, {codes[2]}, CodeFilterOperator::AND);
    // The comments and start blocks in the record are compared with what the selectors and editors
    // hold, so both sides need their content before it is taken. The loose items are released
    // after that, when the filters already list them.
    ASSERT_TRUE(katest::waitFor([&] { return showsMemo(true, memo0); }));
    ASSERT_TRUE(katest::waitFor([&] { return showsMemo(false, memo1); }));
    ASSERT_TRUE(katest::waitFor([&] { return !editor(true)->getData().empty(); }));
    looseCode.reset();
    looseText.reset();
    looseGroup.reset();
    looseDialog.reset();

    // Taken while page A shows: side B is in it all the same.
    const SelectionViewExportData data = view->getExportData();
    // References into the record, which has to stay alive as long as they are used.
    const SelectionViewData& a = data.getSvdA();
    const SelectionViewData& b = data.getSvdB();
    EXPECT_EQ(a.getCodes(), (std::vector<std::shared_ptr<Code>>{codes[0], codes[2]}));
    EXPECT_EQ(a.getTexts(), (std::vector<std::shared_ptr<Text>>{texts[0], texts[2]}));
    EXPECT_EQ(a.getGroups(), (std::vector<std::shared_ptr<Group>>{group1, group2}));
    EXPECT_EQ(a.getAIDialogs(), (std::vector<std::shared_ptr<AIDialog>>{dialog1, dialog2}));
    EXPECT_EQ(a.getCfOperator(), CodeFilterOperator::OR);
    EXPECT_NE(std::find(a.getComments().begin(), a.getComments().end(), memo0),
              a.getComments().end());
    EXPECT_EQ(b.getTexts(), (std::vector<std::shared_ptr<Text>>{texts[3]}));
    EXPECT_EQ(b.getCodes(), (std::vector<std::shared_ptr<Code>>{codes[2]}));
    EXPECT_EQ(b.getCfOperator(), CodeFilterOperator::AND);
    EXPECT_NE(std::find(b.getComments().begin(), b.getComments().end(), memo1),
              b.getComments().end());
    EXPECT_EQ(a.getStartBlock(), editor(true)->getModel().getStartBlock());
    EXPECT_NE(a.getStartBlock(), nullptr);
    // Side B is not on the current page, so its start block is merely compared with its editor's,
    // whatever that is at this moment; just side A's is required to be there.
    EXPECT_EQ(b.getStartBlock(), editor(false)->getModel().getStartBlock());

    // The weak record keeps the gone items as pointers that no longer lock, in their place.
    const auto rtfRecord = view->getRTFExportData();
    const auto* rtf = dynamic_cast<const SelectiveRTFExportData*>(rtfRecord.get());
    ASSERT_TRUE(rtf);
    // The same filter gives two codes in the record above and three here: codes[0], an expired
    // pointer at index 1, and codes[2]. Whoever reads this record has to lock each pointer and
    // check the result.
    ASSERT_EQ(rtf->codes.size(), 3u);
    EXPECT_TRUE(rtf->codes[1].expired());
    EXPECT_EQ(rtf->codes[0].lock(), codes[0]);
    ASSERT_EQ(rtf->texts.size(), 3u);
    EXPECT_TRUE(rtf->texts[1].expired());
    EXPECT_EQ(rtf->codeFilterOperatorA, CodeFilterOperator::OR);
    EXPECT_EQ(rtf->codeFilterOperatorB, CodeFilterOperator::AND);
    // Weak pointers have no equality of their own, so the list is locked into shared ones for the
    // comparison.
    EXPECT_EQ(PointerUtils::lockList(rtf->codesB), (std::vector<std::shared_ptr<Code>>{codes[2]}));
    EXPECT_EQ(PointerUtils::lockList(rtf->textsB), (std::vector<std::shared_ptr<Text>>{texts[3]}));
    // The two sides have differently named lists: side A's comments are in memos and side B's in
    // commentsB.
    EXPECT_EQ(rtf->memos.size(), comments(true)->getCommentSelector()->getData().memos.size());
    EXPECT_EQ(rtf->commentsB.size(), comments(false)->getCommentSelector()->getData().memos.size());

    // A comment deleted before the record is made is not in it.
    Command::execute(DocumentCommand::createDeleteDocumentCommand(memo1));
    katest::processEvents();
    const SelectionViewExportData afterDelete = view->getExportData();
    EXPECT_EQ(std::find(afterDelete.getSvdB().getComments().begin(),
                        afterDelete.getSvdB().getComments().end(), memo1),
              afterDelete.getSvdB().getComments().end());

    // Side B exported while page A shows, and side A while page B shows.
    clickTab(TAB_B);
    const SelectionViewExportData onB = view->getExportData();
    EXPECT_EQ(onB.getSvdA().getCodes().size(), 2u);
    EXPECT_EQ(onB.getSvdB().getCodes().size(), 1u);
    EXPECT_EQ(katest::assertCount(), 0);
}

// --- focus ---------------------------------------------------------------------------------------

/// The focus cases; also run with a window manager.
class SelectiveViewFocusTest : public SelectiveViewTest {};

TEST_F(SelectiveViewFocusTest, TheFocusFollowsTheSidesAndStaysInTheSearchField) {
    // A memo on each side: the comment editors then take the focus.
    fill(2, 2);
    // Each memo belongs to the one text its side will show, so each comment editor gets something
    // to display. The wait for both to be enabled follows from that: a disabled window cannot take
    // the focus.
    katest::newMemo(texts[0], u"The first text's memo.");
    katest::newMemo(texts[1], u"The second text's memo.");
    activate();
    setSources(true, {texts[0]});
    setSources(false, {texts[1]});
    for (bool a : {true, false})
        ASSERT_TRUE(katest::waitFor([&] { return commentEditor(a)->IsEnabled(); })) << a;
    SearchBar* bar = view->getSearchBar();
    // The search field wraps a text control, and that inner control is the window FindFocus
    // reports. Comparing with the wrapper would never match.
    wxWindow* field = bar->getSearchField()->textCtrl;
    ASSERT_EQ(field->GetId(), SearchBar::SEARCH_FIELD_ID);
    bar->Show(true);
    view->getLowerPanel()->Layout();
    ASSERT_TRUE(katest::waitFor([&] { return bar->IsShownOnScreen(); }));
    struct Step {
        const char* what;
        wxWindow* focusBefore; ///< none: the focus stays where the last step left it
        int tab;
        wxWindow* expected;
    };
    // The steps form a chain. Comment editor A keeps the focus over the comparison and side A
    // because it stays visible. Side B hides it, so the focus goes to editor B. Back on side A it
    // lands in the text editor and not in the comment editor used before, as the side was left
    // through B. From the sixth step on the focus is in the search field, and no tab may take it
    // away.
    const Step steps[] = {
        {"comment editor A to the comparison", commentEditor(true), TAB_AB, commentEditor(true)},
        {"back to side A", nullptr, TAB_A, commentEditor(true)},
        {"to side B", nullptr, TAB_B, editor(false)},
        {"back to side A again", nullptr, TAB_A, editor(true)},
        {"comment editor B to the comparison", nullptr, TAB_B, editor(false)},
        {"the search field to the comparison", field, TAB_AB, field},
        {"the search field to side A", nullptr, TAB_A, field},
        {"the search field to side B", nullptr, TAB_B, field},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.focusBefore) {
            ASSERT_TRUE(focusOn(step.focusBefore));
        }
        // Typed once, in the step that puts the focus into the field. The later steps pass null
        // there, so the "ca" at the end shows that the text has survived three tab switches.
        if (step.focusBefore == field)
            sim.Text("ca");
        clickTab(step.tab);
        // The controller's last editor is not compared in the search field steps, because the
        // expected window is no editor.
        if (step.expected != field) {
            EXPECT_EQ(view->getSelectiveViewSelectorController()->getLastFocusedEditor(),
                      step.expected);
        }
        EXPECT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == step.expected; }))
            << "focus on " << focusName();
    }
    EXPECT_EQ(bar->getSearchField()->GetValue(), "ca") << "nothing typed is lost";
    EXPECT_EQ(katest::assertCount(), 0);
}

/// The tab controller alone: partners destroyed first, tabs that are not the view's.
TEST(SelectiveViewSelectorControllerTest, PartnersDestroyedFirstAreForgotten) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tabs", wxPoint(0, 0), wxSize(800, 600));
    auto* a = new Editor(frame, wxID_ANY);
    auto* b = new Editor(frame, wxID_ANY);
    auto* filterA = SelectiveFilter::create(frame, "A ...", 11, 13);
    auto* filterB = SelectiveFilter::create(frame, "B ...", 12, 14);
    // Lives on the stack of the test and so outlasts the windows it is given. That is the
    // situation under test: the partners go first and the controller is used afterwards.
    SelectiveViewSelectorController controller;
    controller.setEditorA(a);
    controller.setEditorB(b);
    controller.setFilterA(filterA);
    controller.setFilterB(filterB);
    EXPECT_EQ(controller.getLastFocusedEditor(), a);
    // An id that is none of the three tabs leaves both filters inactive, whereas the side B tab in
    // the later call activates its filter.
    controller.setActive(999);
    EXPECT_FALSE(filterA->isActive());
    EXPECT_FALSE(filterB->isActive());
    controller.setActive(SelectiveViewArea::SIDE_B_TAB);
    EXPECT_TRUE(filterB->isActive());
    EXPECT_EQ(controller.getLastFocusedEditor(), b);
    // The remembered editor and a filter go first: nothing is reached through them.
    b->Destroy();
    filterA->Destroy();
    katest::processEvents();
    EXPECT_EQ(controller.getLastFocusedEditor(), nullptr);
    // With editor B gone there is no remembered editor left, and the comparison falls back to
    // editor A, the one that still exists.
    controller.setActive(SelectiveViewArea::COMPARISON_TAB);
    EXPECT_EQ(controller.getLastFocusedEditor(), a);
    controller.setActive(SelectiveViewArea::SIDE_A_TAB);
    controller.setActive(false);
    EXPECT_FALSE(filterB->isActive());
    controller.activateLastEditor();
    // A frame's Destroy is carried out when events are handled, so processEvents follows to make
    // the frame and its children really go. The two calls after it find none of their partners and
    // have to return without reaching any.
    frame->Destroy();
    katest::processEvents();
    controller.setActive(SelectiveViewArea::SIDE_B_TAB);
    controller.setActive(true);
    EXPECT_EQ(katest::assertCount(), 0);
}

// --- in the view framework -----------------------------------------------------------------------

/// The selection view beside a code and a group manager, among the views of a panel area under
/// a view selector, switched as in the main window.
class SelectiveViewFrameworkTest : public tabletest::TableFixture {
protected:
    void SetUp() override {
        katest::setUpProgramEnvironment();
        TableFixture::SetUp();
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* managers = new wxBoxSizer(wxVERTICAL);
        codeManager = CodeManager::create(frame);
        codeManager->SetMinSize(wxSize(280, -1));
        codeManager->getCanvas()->setClickInterval(150);
        managers->Add(codeManager, 1, wxEXPAND);
        groupManager = GroupManager::create(frame, wxID_ANY);
        managers->Add(groupManager, 1, wxEXPAND);
        row->Add(managers, 0, wxEXPAND);
        auto* column = new wxBoxSizer(wxVERTICAL);
        selector = new ViewSelector(frame, ViewSelector::WINDOW_ID);
        // The panel area makes the views itself from these factories. The text view is a test
        // double that writes into the fixture's log, which is why its factory captures this; the
        // selection view is the real one.
        std::vector<ViewFactory> factories{
            {katest::TEXT,
             [this](wxWindow* parent) -> View* {
                 return katest::TestView::create(parent, katest::TEXT, I18N_VIEW_TEXT, &log);
             }},
            {katest::SELECTION,
             [](wxWindow* parent) -> View* { return SelectiveViewArea::create(parent); }}};
        area = ViewPanelArea::create(frame, factories);
        column->Add(selector, 0, wxEXPAND);
        column->Add(area, 1, wxEXPAND);
        row->Add(column, 1, wxEXPAND);
        frame->GetSizer()->Add(row, 1, wxEXPAND);
        switching = katest::connectSwitching(selector, area, HotkeyManager::getInstance());
        codeController = std::make_unique<CodeManagerViewSelectorController>();
        codeController->setCodeManager(codeManager);
        codeController->setViewSelector(selector);
        GroupCreatorController::getInstance().setGroupManager(groupManager);
        katest::showTabs(selector, area, {katest::TEXT, katest::SELECTION});
        // The area owns the view, so the fixture looks it up after the tabs have been set. The
        // assertion stops SetUp before the filters are taken from a null view.
        view = dynamic_cast<SelectiveViewArea*>(area->getView(katest::SELECTION));
        ASSERT_TRUE(view);
        GroupCreatorController::getInstance().setFilterA(view->getFilterA());
        GroupCreatorController::getInstance().setFilterB(view->getFilterB());
        ASSERT_TRUE(katest::showAndWait(frame));
        katest::processEvents();
    }
    void TearDown() override {
        // The controller is shared by the whole process and would keep the group manager beyond
        // this test, so it is detached first. The two controllers working on the frame's windows
        // go next, before the base class takes down what they refer to.
        GroupCreatorController::getInstance().setGroupManager(nullptr);
        codeController.reset();
        switching.reset();
        TableFixture::TearDown();
    }
    int selectedTab() const {
        const SelectorElement* element = view->getSelector()->getSelection();
        return element ? element->getId() : -1;
    }
    bool menuItemEnabled(int id) const {
        for (LayoutSupport* entry : groupManager->getMenuPopup()->getEntries())
            if (entry->getBusinessId() == id)
                return entry->isEnabled();
        // An entry that is not in the menu looks the same as a disabled one. An expected false
        // therefore says little alone; the test using this also expects true for both ids at some
        // point, which proves that the entries exist.
        return false;
    }
    void openCode(const std::shared_ptr<Code>& code) {
        // The manager is set up again so that a code just created has a row to click. The last
        // argument is the number of clicks: two make the double click that opens the code.
        codeManager->initManager();
        katest::processEvents();
        const auto scope =
            katest::scopeOf(codeManager->getCanvas(), code->getId(), Manager::ROW_SCOPE);
        ASSERT_TRUE(scope) << "no row";
        katest::clickScope(codeManager->getCanvas(), *scope, 2);
    }

    katest::ViewLog log;
    CodeManager* codeManager = nullptr;
    GroupManager* groupManager = nullptr;
    ViewSelector* selector = nullptr;
    ViewPanelArea* area = nullptr;
    SelectiveViewArea* view = nullptr;
    std::unique_ptr<ViewSelectorViewAreaController> switching;
    std::unique_ptr<CodeManagerViewSelectorController> codeController;
};

TEST_F(SelectiveViewFrameworkTest, AnOpenedCodeShowsSideAFromAnotherViewOnly) {
    const auto code = newCode(u"Opened");
    struct Case {
        const char* what;
        int fromView;
        int tabBefore;
        int viewAfter;
        int tabAfter;
    };
    // The rule behind the table: opening a code from another view goes to the selection view and
    // to side A, whatever tab was chosen there before. Opened while the selection view is already
    // showing, it leaves the tab alone, so side B and the comparison stay.
    const Case cases[] = {
        {"from the text view, tab B before", katest::TEXT, TAB_B, katest::SELECTION, TAB_A},
        {"from the text view, the comparison before", katest::TEXT, TAB_AB, katest::SELECTION,
         TAB_A},
        {"from the text view, tab A before", katest::TEXT, TAB_A, katest::SELECTION, TAB_A},
        {"in the selection view on tab B", katest::SELECTION, TAB_B, katest::SELECTION, TAB_B},
        {"in the selection view on the comparison", katest::SELECTION, TAB_AB, katest::SELECTION,
         TAB_AB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets its own starting point, since the case before has changed both the view
        // and the tab. The tab is chosen while the selection view is selected, and after that the
        // case moves to the view it starts from.
        selector->setSelectedView(katest::SELECTION);
        view->setActiveTab(c.tabBefore);
        selector->setSelectedView(c.fromView);
        ASSERT_EQ(selector->getSelectedViewId(), c.fromView);
        int opened = 0;
        struct Counter {
            int* count;
            SlotResult on(CodeManagerActionSlotData) {
                ++*count;
                return SlotResult::NEXT_SLOT;
            }
        } counter{&opened};
        ScopedConnections connection;
        connection += codeManager->connectCodeManagerAction(CodeManagerAction::OPEN_CODE,
                                                            &Counter::on, &counter);
        openCode(code);
        // Waiting for the signal gives the unchanged results a meaning: in the last two cases view
        // and tab are expected to stay, which would also be true if the double click had not
        // arrived yet.
        ASSERT_TRUE(katest::waitFor([&] { return opened > 0; })) << "the double click opened";
        EXPECT_EQ(selector->getSelectedViewId(), c.viewAfter);
        EXPECT_EQ(selectedTab(), c.tabAfter);
        EXPECT_EQ(view->getFilterBook()->getCurrentPage(), c.tabAfter == TAB_A ? Pages::SELECTION_A
                                                           : c.tabAfter == TAB_B
                                                               ? Pages::SELECTION_B
                                                               : Pages::COMPARISON_AB);
    }
    EXPECT_EQ(katest::assertCount(), 0);
}

TEST_F(SelectiveViewFrameworkTest, TheGroupManagersEntriesFollowTheirOwnFilter) {
    fill(2, 1);
    EXPECT_FALSE(menuItemEnabled(GroupManager::ID_GROUP_FROM_A));
    EXPECT_FALSE(menuItemEnabled(GroupManager::ID_GROUP_FROM_B));
    // The same text goes into one filter after the other, so the two entries can differ through
    // nothing but the filter they belong to. No events are handled in between: the entries have to
    // follow a filter change at once.
    const auto one = weak(std::vector<std::shared_ptr<Text>>{texts[0]});
    view->getFilterA()->setTextFilterData(TextFilterData(one.begin(), one.end()));
    EXPECT_TRUE(menuItemEnabled(GroupManager::ID_GROUP_FROM_A));
    EXPECT_FALSE(menuItemEnabled(GroupManager::ID_GROUP_FROM_B));
    view->getFilterB()->setTextFilterData(TextFilterData(one.begin(), one.end()));
    EXPECT_TRUE(menuItemEnabled(GroupManager::ID_GROUP_FROM_B));
    view->getFilterA()->clear();
    EXPECT_FALSE(menuItemEnabled(GroupManager::ID_GROUP_FROM_A));
    EXPECT_TRUE(menuItemEnabled(GroupManager::ID_GROUP_FROM_B));
    EXPECT_EQ(katest::assertCount(), 0);
}

// The view destroyed first: nothing process-wide reaches it any more.
TEST_F(SelectiveViewFrameworkTest, AfterTheViewIsGoneNothingReachesIt) {
    fill(2, 2);
    // The selection view is made the selected one, so what is destroyed next is the view in use
    // and not one in the background.
    selector->setSelectedView(katest::SELECTION);
    const SelectiveFilter* filterA = view->getFilterA();
    // From here on the view pointer refers to a destroyed window. The remaining checks go through
    // the shared controllers, the selector and the panel area.
    view->Destroy();
    katest::processEvents();
    GroupCreatorController& groups = GroupCreatorController::getInstance();
    EXPECT_EQ(groups.getFilterAData(), nullptr);
    EXPECT_EQ(groups.getFilterBData(), nullptr);
    EXPECT_NE(static_cast<const void*>(filterA), nullptr);

    // Preferences changed and a code opened: nothing of the view is called.
    if (PreferenceManager* prefs = PreferenceEditorController::getInstance().getPreferences())
        for (const char* key :
             {PREFID_TEXT_AS_MONO, PREFID_TEXT_IN_FIXED_WIDTH, PREFID_VISIBLE_CODINGS_IN_EDITOR})
            prefs->ChangePref(key, true);
    selector->setSelectedView(katest::TEXT);
    // The signal is raised directly, without a click. In the test of opened codes the same signal
    // coming from the text view leads to the selection view; with that view gone the text view has
    // to stay selected.
    codeManager->notifyCodeManagerAction(CodeManagerAction::OPEN_CODE);
    EXPECT_EQ(selector->getSelectedViewId(), katest::TEXT) << "no selection view any more";
    EXPECT_EQ(selector->getSelectedView(), area->getView(katest::TEXT));
    selector->setNextSelectedView(true);
    EXPECT_EQ(selector->getSelectedViewId(), katest::TEXT) << "the gone view is not chosen";
    katest::processEvents();
    EXPECT_EQ(katest::assertCount(), 0);
}

} // namespace

// Both sides' editors show what they hold after every step, taken as quickly as a user's clicks
// follow each other: a code, a text added to it (every block of the new content was shown
// before, the others' blocks go), the text removed, a second code added and removed, a text
// whose passages the code then narrows to none, a reset, and the same on side B after a switch
// of sides and back. After each step the editor holds the documents the filter names and, once
// the event loop has gone idle, the display shows of it what a forced whole repaint shows.
TEST_F(SelectiveViewTest, BothEditorsShowWhatTheyHoldAfterEveryStep) {
    std::vector<std::shared_ptr<Text>> t;
    for (int i = 1; i <= 5; ++i) {
        // Four paragraphs joined by the paragraph separator, which stands before the second, third
        // and fourth and not at the end. The texts are numbered from 1 and stored from 0, so
        // "Interview 5" is t[4]. The digit is made by adding to the character 0, which works up to
        // 9.
        kastr content;
        for (int p = 0; p < 4; ++p)
            content += kastr(p ? u"\u2029" : u"") + u"Interview " +
                       kastr(1, static_cast<char16_t>(u'0' + i)) +
                       u" says a few words that the selection shows in its editor";
        Command::execute(DocumentCommand::createNewTextCommand(
            u"Interview " + kastr(1, static_cast<char16_t>(u'0' + i)), content,
            Document::computeParaStarts(content), nullptr, project));
        // The command returns no text here, so the new one is taken from the end of the registry's
        // list right after its creation.
        t.push_back(DocumentRegistry::getAllTexts(project).back());
    }
    const auto five = newCode(u"Code 5");
    const auto two = newCode(u"Code 2");
    const auto three = newCode(u"Code 3");
    const auto para = [&](int text, int paragraph) {
        return t[text]->getParaStartPosition(paragraph);
    };
    // Code 5 lies in t[0], t[1] and t[4], Code 2 in t[2] and t[3], Code 3 in t[2] and t[4]. The
    // expected sets of all steps follow from this. A passage of 25 characters ends inside its
    // paragraph, whose first words up to "words" already take 28.
    for (int i : {0, 1, 4})
        coding(t[i], para(i, 1), 25, five);
    for (int i : {2, 3})
        coding(t[i], para(i, 2), 25, two);
    coding(t[2], para(2, 0), 25, three);
    coding(t[4], para(4, 3), 25, three);
    activate();

    const auto holds = [&](bool a, std::set<const Document*> expected) {
        // Returns a condition for waitFor and copies the expected set into it, because the
        // parameter is gone once the outer lambda returns. Pending rendering counts as not ready,
        // even when the editor already holds the right documents.
        return [this, a, expected] {
            const std::vector<const Document*> shown = shownDocuments(editor(a));
            const std::set<const Document*> documents(shown.begin(), shown.end());
            return documents == expected && !editor(a)->getModel().isRenderPending();
        };
    };
    // Each step builds on the filter left by the one before. Texts and codes narrow each other:
    // t[2] with Code 5 gives nothing, as that text carries Codes 2 and 3, and with Code 2 it comes
    // back. Side A keeps t[2] and Code 2 while side B is used, so returning shows t[2] again, and
    // adding t[3] shows both.
    const struct {
        const char* name;
        std::function<void()> act;
        bool sideA;
        std::set<const Document*> shown;
    } steps[] = {
        {"selection-a-code-5",
         [&] { setCodes(true, {five}); },
         true,
         {t[0].get(), t[1].get(), t[4].get()}},
        {"selection-a-code-5-text-5", [&] { setSources(true, {t[4]}); }, true, {t[4].get()}},
        {"selection-a-text-removed",
         [&] { setSources(true, {}); },
         true,
         {t[0].get(), t[1].get(), t[4].get()}},
        {"selection-a-codes-5-and-3",
         [&] {
             setCodes(true, {five, three});
         },
         true,
         {t[0].get(), t[1].get(), t[2].get(), t[4].get()}},
        {"selection-a-code-3-removed",
         [&] { setCodes(true, {five}); },
         true,
         {t[0].get(), t[1].get(), t[4].get()}},
        {"selection-a-reset", [&] { view->reset(); }, true, {}},
        {"selection-a-text-3", [&] { setSources(true, {t[2]}); }, true, {t[2].get()}},
        {"selection-a-text-3-code-5", [&] { setCodes(true, {five}); }, true, {}},
        {"selection-a-text-3-code-2", [&] { setCodes(true, {two}); }, true, {t[2].get()}},
        {"selection-b-code-5",
         [&] {
             clickTab(TAB_B);
             setCodes(false, {five});
         },
         false,
         {t[0].get(), t[1].get(), t[4].get()}},
        {"selection-b-code-5-text-5", [&] { setSources(false, {t[4]}); }, false, {t[4].get()}},
        {"selection-b-text-2-added",
         [&] {
             setSources(false, {t[4], t[1]});
         },
         false,
         {t[1].get(), t[4].get()}},
        {"selection-a-again", [&] { clickTab(TAB_A); }, true, {t[2].get()}},
        {"selection-a-text-4-added",
         [&] {
             setSources(true, {t[2], t[3]});
         },
         true,
         {t[2].get(), t[3].get()}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // Stops the test when a step fails, because the following ones would start from the wrong
        // content. The comparison of the painted editor comes last and is a plain expectation, so
        // one wrong picture does not hide the results of the later steps.
        ASSERT_TRUE(katest::waitFor(holds(step.sideA, step.shown)));
        ASSERT_TRUE(katest::waitFor([&] { return editor(step.sideA)->IsShownOnScreen(); }));
        EXPECT_TRUE(katest::editorShowsWhatItHolds(editor(step.sideA), step.name));
    }
}
