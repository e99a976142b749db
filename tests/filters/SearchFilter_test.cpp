/*
 * Drives a real search panel in a shown frame, with simulated pointer and keyboard input, program
 * commands and direct calls, and compares what it announces with expected strings. The fixture
 * builds the panel, then connects one shared recorder to its hubs; taking from the recorder also
 * empties it, so a test takes once before a step to drop older names and once after it. Searches
 * are played by subscribers to the start announcement, which run inside the call that starts the
 * search. Preferences, features and element style outlive a test, so they are set back.
 */
#include "FilterPanelTestSupport.h"

#include "common/focused_window.h"
#include "common/window_pixels.h"

#include "analysis/FilterManagerControllers.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaGroupedButton.h"
#include "controls/KaTextCtrl.h"
#include "entityrows/PaintedEntity.h"
#include "filters/SearchFilter.h"
#include "gui/ElementStyleAwarenessController.h"
#include "gui/GlobalEventManager.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "pgf/KaCanvas.h"
#include "pgf/KaCanvasPanel.h"
#include "pgf/PaintedSizer.h"
#include "prefs/FeatureController.h"
#include "utils/PrefIds.h"

#include <wx/textctrl.h>

#include <chrono>
#include <functional>
#include <stdexcept>

using namespace filtertest;

namespace {

// Changing the texts, the groups or the dialogs announces these three names together, in this
// order, whichever of the kinds changed. The recorder joins names by single blanks, so the
// constants must keep the exact spelling, order and spacing.
constexpr const char* LEFT = "TEXT_SELECTION_CHANGED GROUP_SELECTION_CHANGED "
                             "AIDIALOG_SELECTION_CHANGED";
const std::string LEFT_CHANGE = std::string(LEFT) + " FILTER_CHANGED";
const std::string CODE_CHANGE = "CODE_SELECTION_CHANGED FILTER_CHANGED";
// One step that touches both sides ends in a single FILTER_CHANGED. A left change followed by a
// separate code change would read as LEFT_CHANGE, a blank and CODE_CHANGE, with FILTER_CHANGED in
// it twice.
const std::string BOTH_CHANGE = std::string(LEFT) + " CODE_SELECTION_CHANGED FILTER_CHANGED";

// Adds the search panel to the window and project of the base fixture, with helpers that feed it
// scope lists and real keys. The tests run against this one panel unless they build their own.
class SearchFilterTest : public FilterPanelFixture {
protected:
    // The base comes first because the panel needs its frame. The word range is set before the
    // panel exists, so a new panel starts with 10. The recorder is attached after the panel is
    // placed, so nothing announced while it is built and shown gets recorded.
    void SetUp() override {
        FilterPanelFixture::SetUp();
        mainPrefs->ChangePref(PREFID_SEARCHRESULT_WORDRANGE, "10");
        panel = new SearchFilter(frame);
        place(panel);
        recorder.attach(*panel);
        // The recorder's attach covers the filter hubs shared with other panels; the search hub
        // belongs to this panel and is connected here through the same slots, so both kinds of
        // names land in one list in the order they occur.
        recorder.each<SearchFilterAction>([this](SearchFilterAction value, HubRecorder::One* one) {
            return panel->connectSearchFilterAction(
                value, &HubRecorder::One::onAction<SearchFilterActionSlotData>, one);
        });
    }
    // The feature and the preference are process-wide and would leak into the next test. They are
    // restored through their owners without touching the panel, because a test may already have
    // destroyed it.
    void TearDown() override {
        FeatureController::getInstance()->disableFeature(FeatureId::AI_DIALOG_READ);
        mainPrefs->ChangePref(PREFID_SEARCHRESULT_WORDRANGE, "10");
        FilterPanelFixture::TearDown();
    }

    /// The panel shown through its own Show, with the search field focused.
    void showPanel() {
        // The order matters: the panel must be on screen before its centre is a valid pointer
        // target, the frame must hold the display's keyboard input before a control inside it can
        // be focused, and the field is focused last. A failed ASSERT here leaves this helper, not
        // the calling test.
        panel->Show(true);
        frame->Layout();
        ASSERT_TRUE(katest::waitFor([this] { return panel->IsShownOnScreen(); }));
        // The display's keyboard input goes to the frame: the window manager activates it, or
        // without one the pointer stands on it.
        const wxPoint over = katest::centreOf(panel);
        sim.MouseMove(over);
        ASSERT_TRUE(katest::waitFor([over] { return wxGetMousePosition() == over; }));
        frame->Raise();
        ASSERT_TRUE(katest::waitFor([] { return katest::focusedWindowTitle() == "filters"; }))
            << "the display gave the frame no keyboard input";
        focus(panel->getInputCtrl()->textCtrl);
    }
    // Setting the focus is a request that the display may answer later, so the helper waits until
    // it is reported and then handles the events the change left behind. Keys sent earlier could
    // reach another window.
    void focus(wxWindow* window) {
        window->SetFocus();
        ASSERT_TRUE(katest::waitFor([window] { return wxWindow::FindFocus() == window; }))
            << "the display gave no keyboard focus";
        katest::processEvents();
    }
    /// Types one key through the display and waits until the focused window has seen it
    /// released, so that what the press caused has been handled.
    void key(int code) {
        // The focused window is remembered before the key is sent, because handling the key may
        // move the focus and the handler must be removed from the window it was bound to.
        wxWindow* focused = wxWindow::FindFocus();
        ASSERT_NE(focused, nullptr);
        bool released = false;
        // A letter is sent by its character code but its release reports the upper-case key code:
        // 'a' is sent as 97 and comes back as 65, hence the second comparison. Once true, the flag
        // stays true whatever is released afterwards.
        auto onUp = [&](wxKeyEvent& event) {
            released =
                released || event.GetKeyCode() == code || event.GetKeyCode() == wxToupper(code);
            // Without Skip the event would end here and the control would not see its own key
            // release.
            event.Skip();
        };
        focused->Bind(wxEVT_KEY_UP, onUp);
        sim.Char(code);
        // An EXPECT, not an ASSERT: the handler refers to local variables, so the Unbind below has
        // to run even when the wait times out. Unbind finds the handler by the same named object
        // that Bind was given.
        EXPECT_TRUE(katest::waitFor([&] { return released; })) << "key " << code;
        focused->Unbind(wxEVT_KEY_UP, onUp);
        katest::processEvents();
    }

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
    // The flag is part of the record, so leaving the argument out switches subcodes off as well as
    // setting the codes. Tests that need the flag kept must pass true again.
    void setCodes(const std::vector<std::shared_ptr<Code>>& list, bool withSubcodes = false) {
        const auto weak = weakList(list);
        CodeFilterData record(weak.begin(), weak.end());
        record.withSubcodes = withSubcodes;
        panel->setCodeFilterData(record);
    }

    /// The business ids of the canvas rows in order.
    std::vector<int> rowIds() const {
        std::vector<int> ids;
        // An item of the sizer without an element adds no id, so the result can be compared
        // directly with the listed entries.
        for (const PaintedSizerItem& item : *panel->getCanvas()->getSizer())
            if (const LayoutSupport* element = item.getElement())
                ids.push_back(element->getBusinessId());
        return ids;
    }
    // Pending events are handled before the look-up, since a change to the scope may still have
    // work queued. A missing scope is reported as a failure and gives an empty one, so the test
    // goes on to its own message instead of ending in an exception.
    PaintedScope rowScope(int businessId, ScopeId scopeId = PaintedEntity::BODY_SCOPE) {
        katest::processEvents();
        const auto scope = katest::scopeOf(panel->getCanvas(), businessId, scopeId);
        EXPECT_TRUE(scope.has_value()) << "no scope " << scopeId << " of row " << businessId;
        return scope.value_or(PaintedScope());
    }

    /// The client point of the canvas in the middle of a row.
    wxPoint centreOfRow(int businessId) {
        // The scope's rectangle is in the canvas's virtual coordinates, while the drop target is
        // called with client coordinates; the conversion keeps the point right when the canvas is
        // scrolled.
        const wxRect rect = rowScope(businessId).getRect();
        return panel->getCanvas()->virtualToClientPos(rect.GetPosition() +
                                                      wxPoint(rect.width / 2, rect.height / 2));
    }

    // The frame owns the panel as its child window and deletes it, so the fixture never does. A
    // test may point this at a panel of another window, and the setters and rowIds then work on
    // that one; the recorder stays connected to the first.
    SearchFilter* panel = nullptr;
    HubRecorder recorder;
};

} // namespace

TEST_F(SearchFilterTest, ANewPanelSearchesTheWholeProject) {
    EXPECT_EQ(panel->getWholeProjectLabel()->getLabelText(), "Whole project");
    EXPECT_EQ(panel->getHintLabel()->getLabelText(), "Click on texts, groups and codes to filter");
    EXPECT_TRUE(panel->getWholeProjectLabel()->IsShown());
    EXPECT_TRUE(panel->getHintLabel()->IsShown());
    EXPECT_FALSE(panel->getCanvasPanel()->IsShown());
    // No term has been typed yet; the button needs two characters, as TermAndKeys shows.
    EXPECT_FALSE(panel->getFindButton()->IsEnabled());
    EXPECT_EQ(panel->getFindButton()->getLabelText(), "Search");
    EXPECT_TRUE(panel->getWordCountButton()->isSelected());
    EXPECT_FALSE(panel->getWordButton()->isSelected());
    EXPECT_FALSE(panel->getParagraphButton()->isSelected());
    EXPECT_EQ(panel->getWordCountButton()->getLabelText(), "+/- 10 words");
    EXPECT_EQ(panel->getData().resultMode, SearchFilterResultMode::WORD_COUNT);
    EXPECT_FALSE(panel->getClearButton()->IsShown());
    EXPECT_FALSE(panel->getSubcodeButton()->IsShown());
    EXPECT_FALSE(panel->getAutoCodeButton()->IsShown());
    // Both counts are -1 until a search sets them, which keeps "not searched" apart from a search
    // that found 0.
    EXPECT_EQ(panel->getResultCount(), -1);
    EXPECT_EQ(panel->getPassageCount(), -1);
    EXPECT_FALSE(panel->isAborted());
    EXPECT_FALSE(panel->isActive());
    EXPECT_TRUE(panel->isContentShown());
    EXPECT_EQ(panel->GetId(), SearchFilter::PANEL_ID);

    // With AI dialogs readable the hint names them, emphasised; a new panel starts with it.
    FeatureController::getInstance()->enableFeature(FeatureId::AI_DIALOG_READ);
    // The expected text includes the markup and a non-breaking space between "AI" and "Dialogs",
    // so it has to be decoded as UTF-8 and an ordinary blank would not match.
    const wxString withAI = wxString::FromUTF8("Click on texts, <em>AI</em>\u00A0Dialogs, groups "
                                               "and codes to filter");
    EXPECT_EQ(panel->getHintLabel()->getLabelText(), withAI) << "the hint follows feature 4";
    // The first panel learns of the feature while it exists; this one is built with the feature
    // already on, which checks the text chosen at construction.
    auto* second = new SearchFilter(frame);
    EXPECT_EQ(second->getHintLabel()->getLabelText(), withAI);
    second->Destroy();
    FeatureController::getInstance()->disableFeature(FeatureId::AI_DIALOG_READ);
    EXPECT_EQ(panel->getHintLabel()->getLabelText(), "Click on texts, groups and codes to filter");
}

TEST_F(SearchFilterTest, TheMinimumHeightIsTheFieldAndThePadding) {
    // The minimum size is kept unscaled while the control reports scaled pixels, so the measured
    // height is divided by the factor first.
    const double factor = panel->getScaleFactor();
    const int field = static_cast<int>(panel->getInputCtrl()->GetSize().y / factor);
    // A field of height 0 would let the sums below hold for a panel that counts nothing but its
    // padding.
    ASSERT_GT(field, 0);
    // The padding counts once above and once below the field: 32 each in the normal style, 24 each
    // in xsmall. A field 30 high would give 30 + 64 = 94, and 30 + 48 = 78 in the small style.
    EXPECT_EQ(panel->getMinSizeBase().getStandard(), field + 2 * 32) << "factor " << factor;
    auto& styles = ElementStyleAwarenessController::getInstance();
    // The style is shared by the whole process. The checks up to the reset are EXPECTs, so a
    // failure does not return early and leave later tests with small controls.
    styles.changeElementStyle(ElementStyle::xsmall, ElementStyleSource::PREFERENCE, false);
    katest::processEvents();
    const int smallField = static_cast<int>(panel->getInputCtrl()->GetSize().y / factor);
    EXPECT_EQ(panel->getMinSizeBase().getStandard(), smallField + 2 * 24);
    styles.changeElementStyle(ElementStyle::normal, ElementStyleSource::PREFERENCE, false);
}

TEST_F(SearchFilterTest, TermAndKeys) {
    showPanel();
    int searches = 0;
    Reaction counter{[&] { ++searches; }};
    ScopedConnections counting;
    // The connections are declared after the counter and the number it refers to, so they are
    // destroyed first and no connection outlives its target.
    counting += panel->connectSearchFilterAction(
        SearchFilterAction::START_SEARCH, &Reaction::on<SearchFilterActionSlotData>, &counter);
    struct Step {
        const char* name;
        int key;
        std::string announced;
        bool findEnabled;
        int searches;
        const char* term;
    };
    // The rows build on each other, since the field keeps its text: 'a' then 'b' makes "ab". With
    // one character Enter announces nothing at all; with two it takes the term (DATA_CHANGED) and
    // then runs the search, so the order of the rows must stay.
    const Step steps[] = {
        {"one character", 'a', "DATA_CHANGED", false, 0, "a"},
        {"Enter with one character", WXK_RETURN, "", false, 0, "a"},
        {"two characters", 'b', "DATA_CHANGED", true, 0, "ab"},
        {"Enter with two", WXK_RETURN, "DATA_CHANGED START_SEARCH SEARCH_FINISHED", true, 1, "ab"},
    };
    recorder.take();
    for (const Step& step : steps) {
        key(step.key);
        // The count is awaited before the announcements are taken, because the search follows from
        // a key that travels through the display.
        ASSERT_TRUE(katest::waitFor([&] { return searches == step.searches; })) << step.name;
        EXPECT_EQ(recorder.take(), step.announced) << step.name;
        EXPECT_EQ(panel->getFindButton()->IsEnabled(), step.findEnabled) << step.name;
        EXPECT_EQ(panel->getData().searchTerm, step.term) << step.name;
        EXPECT_EQ(panel->getSearchTerm(), step.term) << step.name;
    }
}

TEST_F(SearchFilterTest, KeysDuringARunningSearch) {
    showPanel();
    // setValue raises a text event, by which the panel takes the term; the take below drops that
    // announcement.
    panel->getInputCtrl()->setValue("term");
    katest::processEvents();
    recorder.take();
    // The search runs inside the announcement and yields to the event loop; the keys and the
    // click reach the panel from there. Each wait has a timeout: a hang fails the test instead.
    int started = 0;
    int nested = 0;
    std::string duringEnter, afterEscape, afterSecondEscape;
    int clicksWhileLocked = -1;
    Reaction search{[&] {
        // If Enter did start a second search, this subscriber would be entered again from inside
        // itself. It then counts the nested call and returns, so a failure shows in the number
        // instead of endless recursion.
        if (++started > 1) {
            ++nested;
            return;
        }
        // The recorder was connected earlier and has already noted START_SEARCH by now. Taking
        // here drops it, which is why the take after the search expects SEARCH_FINISHED alone.
        panel->setAborted(false);
        recorder.take();
        key(WXK_RETURN);
        duringEnter = recorder.take();
        key(WXK_ESCAPE);
        // The abort is awaited while the search still runs; the panel sets the flag and announces
        // it, and stopping is left to the search itself, which here carries on with its script.
        EXPECT_TRUE(katest::waitFor([this] { return panel->isAborted(); }));
        afterEscape = recorder.take();
        key(WXK_ESCAPE);
        afterSecondEscape = recorder.take();
        // The rest of the main window takes no input while the search runs.
        const int before = mainClicks;
        // The click is measured as a difference, so the check is about this click alone and not
        // about earlier ones.
        click(mainButton);
        clicksWhileLocked = mainClicks - before;
        // These stand for the results a real search leaves. They differ on purpose for the checks
        // below: the auto-code button shows the 2 passages, not the 3 results.
        panel->setResultCount(3);
        panel->setPassageCount(2);
    }};
    ScopedConnections connections;
    connections += panel->connectSearchFilterAction(
        SearchFilterAction::START_SEARCH, &Reaction::on<SearchFilterActionSlotData>, &search);
    // The call returns after the subscriber has finished, so everything the script recorded can be
    // checked right below without waiting.
    panel->startSearch();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(nested, 0) << "Enter during the search started no second one";
    EXPECT_EQ(duringEnter, "DATA_CHANGED") << "the term is taken, nothing started";
    EXPECT_EQ(afterEscape, "ABORT_SEARCH");
    EXPECT_EQ(afterSecondEscape, "") << "a second Escape announces nothing";
    EXPECT_EQ(clicksWhileLocked, 0);
    EXPECT_EQ(recorder.take(), "SEARCH_FINISHED");
    // The flag outlives the search, so a caller can still tell that it was broken off; resetSearch
    // clears it.
    EXPECT_TRUE(panel->isAborted());
    EXPECT_EQ(panel->getResultCount(), 3);
    EXPECT_TRUE(panel->getAutoCodeButton()->IsShown());
    EXPECT_EQ(panel->getAutoCodeButton()->getLabelText(), "Code search results (2)");
    EXPECT_EQ(locks.countLocks(), 0u);
    click(mainButton);
    EXPECT_EQ(mainClicks, 1) << "the lock went with the search";
}

TEST_F(SearchFilterTest, EscapeWithoutASearchReachesAFocusedPopup) {
    showPanel();
    auto* popup = new wxFrame(frame, wxID_ANY, "popup", wxPoint(200, 200), wxSize(240, 80),
                              wxFRAME_FLOAT_ON_PARENT | wxBORDER_SIMPLE);
    auto* field = new wxTextCtrl(popup, wxID_ANY);
    bool closed = false;
    // The handler takes Escape without Skip, as a popup that closes itself would. It gets the key
    // only if the panel's key catcher lets it pass while no search runs.
    field->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) {
            closed = true;
            popup->Hide();
            return;
        }
        event.Skip();
    });
    ASSERT_TRUE(katest::showAndWait(popup));
    // The keyboard input goes to the popup: the window manager activates it, or without one
    // the pointer stands on it.
    const wxPoint over = katest::centreOf(popup);
    sim.MouseMove(over);
    ASSERT_TRUE(katest::waitFor([over] { return wxGetMousePosition() == over; }));
    popup->Raise();
    field->SetFocus();
    // Some displays give a second window no keyboard input, which says nothing about the panel;
    // the test is then skipped. The popup is destroyed first because the skip returns from the
    // test at once.
    if (!katest::waitFor([field] {
            return wxWindow::FindFocus() == field && katest::focusedWindowTitle() == "popup";
        })) {
        popup->Destroy();
        GTEST_SKIP() << "the display gave the popup no keyboard input";
    }
    recorder.take();
    // Sent directly instead of through key(), which waits for the release in the focused field:
    // the popup hides on the press, so that release may never reach the field.
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(katest::waitFor([&] { return closed; })) << "Escape passed on to the popup";
    EXPECT_EQ(recorder.take(), "");
    EXPECT_FALSE(panel->isAborted());
    popup->Destroy();
    katest::processEvents();
}

TEST_F(SearchFilterTest, AFailingSearchReleasesTheMainWindow) {
    Reaction throwing{[] { throw std::runtime_error("search"); }};
    ScopedConnections connections;
    // A search that succeeds first: what it leaves registered is the yardstick.
    panel->startSearch();
    // Counted after one good search, so a catcher that such a search leaves registered is part of
    // the base value and the later comparison sees just what the failing search adds.
    const int catchers = GlobalEventManager::size();
    connections += panel->connectSearchFilterAction(
        SearchFilterAction::START_SEARCH, &Reaction::on<SearchFilterActionSlotData>, &throwing);
    recorder.take();
    // The exception passes through to the caller, yet SEARCH_FINISHED is still announced and the
    // lock released. Called directly, startSearch announces no DATA_CHANGED; in TermAndKeys that
    // comes from Enter, which takes the term first.
    EXPECT_THROW(panel->startSearch(), std::runtime_error);
    EXPECT_EQ(recorder.take(), "START_SEARCH SEARCH_FINISHED");
    EXPECT_EQ(GlobalEventManager::size(), catchers) << "no left-button catcher stays";
    EXPECT_FALSE(panel->isSearching());
    EXPECT_EQ(locks.countLocks(), 0u);
    click(mainButton);
    EXPECT_EQ(mainClicks, 1) << "a click on another window of the main window reaches it";
    // Drops the throwing subscriber, so the next search shows whether the panel itself recovered.
    connections.clear();
    panel->startSearch();
    EXPECT_EQ(recorder.take(), "START_SEARCH SEARCH_FINISHED") << "the next search runs";
}

TEST_F(SearchFilterTest, Scope) {
    const auto t1 = newText(u"T1");
    const auto t2 = newText(u"T2");
    const auto g = newGroup(u"G", {t2});
    const auto d = newDialog(u"D");
    const auto c = newCode(u"C");
    recorder.take();

    // The first text, the same texts in another order, and rows in kind order.
    setTexts({t1});
    EXPECT_EQ(recorder.take(), LEFT_CHANGE);
    EXPECT_FALSE(panel->getWholeProjectLabel()->IsShown());
    EXPECT_FALSE(panel->getHintLabel()->IsShown());
    EXPECT_TRUE(panel->getCanvasPanel()->IsShown());
    EXPECT_TRUE(panel->getClearButton()->IsShown());
    EXPECT_EQ(rowIds(), (std::vector<int>{t1->getId()}));
    setTexts({t1, t2});
    recorder.take();
    // The comparison ignores order, and the new order is not taken over either: the rows checked
    // below still have T1 before T2. Rows change places by dragging.
    setTexts({t2, t1});
    EXPECT_EQ(recorder.take(), "") << "the same texts in another order change nothing";
    // The code is set before the group and the dialog, so its last place in the row order below
    // comes from its kind and not from the time of entry.
    setCodes({c});
    EXPECT_EQ(recorder.take(), CODE_CHANGE);
    setGroups({g});
    EXPECT_EQ(recorder.take(), LEFT_CHANGE);
    setDialogs({d});
    EXPECT_EQ(recorder.take(), LEFT_CHANGE);
    EXPECT_EQ(rowIds(),
              (std::vector<int>{t1->getId(), t2->getId(), g->getId(), d->getId(), c->getId()}))
        << "texts, groups and dialogs first in their order of entry, codes after them";

    // T2 dragged before T1 with the canvas's own input.
    setGroups({});
    setDialogs({});
    recorder.take();
    // The drop point lies 2 pixels below the top edge of T1's row, at half its width. That is in
    // the upper part of the row, so T2 lands before T1 and not after it.
    const PaintedScope first = rowScope(t1->getId());
    const wxRect above(first.getRect().x, first.getRect().y, first.getRect().width,
                       first.getRect().height / 4);
    ASSERT_TRUE(katest::dragRowTo(panel->getCanvas(), panel->getDropTarget(), rowScope(t2->getId()),
                                  above.GetPosition() + wxPoint(above.width / 2, 2)));
    // A drag announces both sides though no code moved, and it also discards the search results,
    // which the setters do not do.
    EXPECT_EQ(recorder.take(), BOTH_CHANGE + " RESET_SEARCH");
    EXPECT_EQ(rowIds(), (std::vector<int>{t2->getId(), t1->getId(), c->getId()}));
    const auto order = panel->getFilterData().getTextAndGroups();
    ASSERT_EQ(order.size(), 2u);
    // Texts, groups and dialogs share one ordered list of their common base type, so the text's
    // pointer is converted to that base before the addresses are compared.
    EXPECT_EQ(order[0].lock().get(), static_cast<Memoable*>(t2.get()));

    // The code's close icon clicked with the real pointer.
    katest::clickScope(panel->getCanvas(), rowScope(c->getId(), PaintedEntity::CLOSE_SCOPE));
    EXPECT_EQ(recorder.take(), CODE_CHANGE);
    EXPECT_TRUE(panel->getCodeFilterData().empty());
    EXPECT_EQ(rowIds(), (std::vector<int>{t2->getId(), t1->getId()}));
    // A click beside the icons removes nothing.
    katest::clickScope(panel->getCanvas(), rowScope(t1->getId()));
    EXPECT_EQ(recorder.take(), "");

    // "Clear" keeps "+subcodes".
    const auto parent = newCode(u"P");
    newCode(u"child", parent);
    // The subcode toggle is shown when a listed code has children, hence a parent with a child
    // here. The flag is then checked after the list is empty, where nothing but the panel itself
    // can remember it.
    setCodes({parent}, true);
    ASSERT_TRUE(panel->getSubcodeButton()->isSelected());
    recorder.take();
    click(panel->getClearButton());
    EXPECT_EQ(recorder.take(), BOTH_CHANGE + " DATA_CHANGED");
    EXPECT_TRUE(panel->isEmpty());
    EXPECT_TRUE(panel->getCodeFilterData().withSubcodes);
    EXPECT_TRUE(panel->getSubcodeButton()->isSelected());
    EXPECT_FALSE(panel->getClearButton()->IsShown());
    EXPECT_TRUE(panel->getWholeProjectLabel()->IsShown());
    EXPECT_TRUE(rowIds().empty());
}

TEST_F(SearchFilterTest, Settings) {
    const auto parent = newCode(u"P");
    setCodes({parent});
    EXPECT_FALSE(panel->getSubcodeButton()->IsShown()) << "no listed code has children";
    newCode(u"child", parent);
    // Emptying the list and filling it again makes the second call a real change of the scope,
    // after which the toggle is judged with the new child in place.
    setCodes({});
    setCodes({parent});
    ASSERT_TRUE(panel->getSubcodeButton()->IsShown());
    katest::processEvents();
    recorder.take();
    click(panel->getSubcodeButton());
    EXPECT_TRUE(panel->getCodeFilterData().withSubcodes);
    EXPECT_EQ(recorder.take(), "DATA_CHANGED") << "no scope announcement";
    // Another flag from outside shows on the toggle.
    setCodes({parent}, false);
    EXPECT_FALSE(panel->getSubcodeButton()->isSelected());
    // Setting the flag through the record counts as a change of the code scope, whereas a click on
    // the toggle announces DATA_CHANGED alone.
    EXPECT_EQ(recorder.take(), CODE_CHANGE);
    setCodes({parent}, true);
    EXPECT_TRUE(panel->getSubcodeButton()->isSelected());
    recorder.take();

    struct Option {
        const char* name;
        std::function<KaButton*()> button;
        std::function<bool()> applied;
    };
    // The word-count mode is the default, so it stands last: by then another mode is selected and
    // the click is a real change. Each click must give exactly one DATA_CHANGED, so the mode that
    // is deselected adds none.
    const Option options[] = {
        {"case-sensitive", [&] { return panel->getCaseButton(); },
         [&] { return panel->getData().caseSensitive; }},
        {"only whole words", [&] { return panel->getWholeWordButton(); },
         [&] { return panel->getData().wholeWord; }},
        {"Word", [&] { return panel->getWordButton(); },
         [&] { return panel->getData().resultMode == SearchFilterResultMode::WORD; }},
        {"Paragraph", [&] { return panel->getParagraphButton(); },
         [&] { return panel->getData().resultMode == SearchFilterResultMode::PARAGRAPH; }},
        {"+/- words", [&] { return panel->getWordCountButton(); },
         [&] { return panel->getData().resultMode == SearchFilterResultMode::WORD_COUNT; }},
    };
    for (const Option& option : options) {
        click(option.button());
        EXPECT_TRUE(option.applied()) << option.name;
        EXPECT_EQ(recorder.take(), "DATA_CHANGED") << option.name;
    }
    EXPECT_FALSE(panel->getWordButton()->isSelected()) << "the modes are one group";
    EXPECT_TRUE(panel->getWordCountButton()->isSelected());

    // The word range follows the preference at once; a value that is no number reads as 0.
    mainPrefs->ChangePref(PREFID_SEARCHRESULT_WORDRANGE, "25");
    EXPECT_EQ(panel->getWordCountButton()->getLabelText(), "+/- 25 words");
    mainPrefs->ChangePref(PREFID_SEARCHRESULT_WORDRANGE, "many");
    EXPECT_EQ(panel->getWordCountButton()->getLabelText(), "+/- 0 words");

    // The auto-code button.
    panel->setPassageCount(5);
    // The button follows the passage count when it is refreshed: 5 shows it, 0 hides it.
    panel->refreshAutoCodeButton();
    EXPECT_TRUE(panel->getAutoCodeButton()->IsShown());
    EXPECT_EQ(panel->getAutoCodeButton()->getLabelText(), "Code search results (5)");
    // A button that has just appeared needs its place in the layout before its centre can be
    // clicked.
    frame->Layout();
    katest::processEvents();
    recorder.take();
    // The click hides the button but leaves the count at 5, which is why the next refresh brings
    // it back.
    click(panel->getAutoCodeButton());
    EXPECT_FALSE(panel->getAutoCodeButton()->IsShown());
    EXPECT_EQ(recorder.take(), "AUTOCODE");
    panel->refreshAutoCodeButton();
    EXPECT_TRUE(panel->getAutoCodeButton()->IsShown()) << "undo shows it again";
    panel->setPassageCount(0);
    panel->refreshAutoCodeButton();
    EXPECT_FALSE(panel->getAutoCodeButton()->IsShown());

    panel->setResultCount(4);
    panel->setPassageCount(5);
    panel->setAborted(true);
    recorder.take();
    panel->resetSearch();
    EXPECT_EQ(panel->getResultCount(), -1);
    EXPECT_EQ(panel->getPassageCount(), -1);
    EXPECT_FALSE(panel->isAborted());
    EXPECT_FALSE(panel->getAutoCodeButton()->IsShown());
    EXPECT_EQ(recorder.take(), "RESET_SEARCH");

    // Clearing resets the options and the term, not the subcode rule.
    panel->getInputCtrl()->setValue("words");
    click(panel->getCaseButton());
    click(panel->getParagraphButton());
    recorder.take();
    panel->clear();
    EXPECT_EQ(recorder.take(), BOTH_CHANGE + " DATA_CHANGED");
    const SearchFilterData cleared = panel->getData();
    EXPECT_TRUE(cleared.searchTerm.empty());
    EXPECT_TRUE(panel->getSearchTerm().empty());
    EXPECT_FALSE(cleared.caseSensitive);
    EXPECT_FALSE(panel->getCaseButton()->isSelected());
    EXPECT_EQ(cleared.resultMode, SearchFilterResultMode::WORD_COUNT);
    EXPECT_TRUE(panel->getWordCountButton()->isSelected());
    EXPECT_FALSE(panel->getParagraphButton()->isSelected());
    EXPECT_TRUE(cleared.withSubcodes);
    EXPECT_TRUE(panel->getFindButton()->IsEnabled()) << "the reset raises no text event";
}

TEST_F(SearchFilterTest, TheProject) {
    const auto t1 = newText(u"T1");
    const auto t2 = newText(u"T2");
    const auto g1 = newGroup(u"G1", {t1});
    const auto g2 = newGroup(u"G2");
    const auto d1 = newDialog(u"D1");
    const auto d2 = newDialog(u"D2");
    const auto c = newCode(u"C");
    auto other = ProjectRegistry::create();
    const auto foreign = AIDialogRegistry::create(u"F", other, -1, true);
    recorder.take();

    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> step;
        std::string announced;
        int rebuilds; // -1: not checked
        int repaints;
    };
    // The rows run in order on one panel and one project, so a row starts with what the earlier
    // ones left. An empty scope means the whole project, so a new text changes it without any row
    // to rebuild. A new name needs a repaint, a removed entry a rebuild. With subcodes on, one
    // child gives two code changes and two rebuilds.
    const Case cases[] = {
        {"a new text while the scope is empty", [] {}, [&] { newText(u"T3"); }, LEFT_CHANGE, 0, 0},
        {"a listed text retitled",
         [&] {
             setTexts({t1, t2});
         },
         [&] { Command::execute(DocumentCommand::createSetTitleCommand(t1, u"T1b")); }, "", 0, 1},
        {"a listed text deleted", [] {}, [&] { deleteText(t2); }, LEFT_CHANGE, 1, 0},
        {"a new text while texts are listed", [] {}, [&] { newText(u"T4"); }, "", 0, 0},
        {"a listed group renamed", [&] { setGroups({g1}); },
         [&] { Command::execute(GroupCommand::createRenameGroupCommand(g1, u"G1b")); }, "", 0, 1},
        {"a member added to a listed group", [] {},
         [&] { Command::execute(GroupCommand::createInsertToGroupCommand(g1, t1)); }, "", 0, 0},
        {"an unlisted group deleted", [] {}, [&] { deleteGroup(g2); }, "", 0, 0},
        {"a listed group deleted", [] {}, [&] { deleteGroup(g1); }, LEFT_CHANGE, 1, 0},
        {"a listed dialog renamed", [&] { setDialogs({d1}); },
         [&] { Command::execute(AIDialogCommand::createRenameAIDialogCommand(d1, u"D1b")); }, "", 0,
         1},
        {"an unlisted dialog deleted", [] {}, [&] { deleteDialog(d2); }, "", 0, 0},
        {"a dialog of another project deleted", [] {}, [&] { AIDialogRegistry::remove(foreign); },
         "", 0, 0},
        {"a listed dialog deleted", [] {}, [&] { deleteDialog(d1); }, LEFT_CHANGE, 1, 0},
        {"a listed code renamed", [&] { setCodes({c}); },
         [&] { Command::execute(CodeCommand::createRenameCodeCommand(c, u"Cb")); }, "", 0, 1},
        {"a child while subcodes are off", [] {}, [&] { newCode(u"child", c); }, "", 0, 0},
        {"a child while subcodes are on", [&] { setCodes({c}, true); },
         [&] { newCode(u"second", c); }, CODE_CHANGE + " " + CODE_CHANGE, 2, 0},
        {"a listed code's subcode deleted while subcodes are on", [] {},
         [&] { deleteCode(CodeRegistry::getRecent()); }, CODE_CHANGE + " " + CODE_CHANGE, 2, 0},
        {"a listed code with a subcode deleted while subcodes are off",
         [&] { setCodes({c}, false); }, [&] { deleteCode(c); }, CODE_CHANGE, 1, 0},
        {"feature 4 renews the hint",
         [&] {
             // Done before the counters are read, so the rebuild that clearing causes is not
             // charged to the feature.
             panel->clear();
             panel->update();
         },
         [&] { FeatureController::getInstance()->enableFeature(FeatureId::AI_DIALOG_READ); }, "", 0,
         0},
    };
    // The counters are read after the preparation and compared as differences, since they run on
    // over the rows. Events are handled before the check, so queued rebuilds and repaints count
    // for the row that caused them.
    for (const Case& c : cases) {
        c.before();
        recorder.take();
        const int rebuilds = panel->getRebuildCount();
        const int repaints = panel->getRepaintCount();
        c.step();
        katest::processEvents();
        EXPECT_EQ(recorder.take(), c.announced) << c.name;
        if (c.rebuilds >= 0) {
            EXPECT_EQ(panel->getRebuildCount() - rebuilds, c.rebuilds) << c.name;
        }
        EXPECT_EQ(panel->getRepaintCount() - repaints, c.repaints) << c.name;
    }
    EXPECT_NE(panel->getHintLabel()->getLabelText().Find("AI"), wxNOT_FOUND);
    ProjectRegistry::remove(other);
}

TEST_F(SearchFilterTest, Records) {
    const auto t1 = newText(u"T1");
    const auto g = newGroup(u"G");
    const auto d = newDialog(u"D");
    const auto c = newCode(u"C");
    EXPECT_EQ(panel->getSearchTerm(), "");
    panel->getInputCtrl()->changeValue("typed");
    EXPECT_EQ(panel->getSearchTerm(), "typed") << "the field's text, before any search";
    // getSearchTerm reads the field itself, while the data holds the term last taken by a text
    // event; changeValue raises none, so the two differ here.
    EXPECT_EQ(panel->getData().searchTerm, "") << "no text event: the term was not taken";
    setTexts({t1});
    setGroups({g});
    setDialogs({d});
    setCodes({c}, true);
    const SearchFilterData all = panel->getData();
    const FilterData scope = panel->getFilterData();
    EXPECT_EQ(scope.getTexts().size(), 1u);
    EXPECT_EQ(scope.getGroups().size(), 1u);
    EXPECT_EQ(scope.getAIDialogs().size(), 1u);
    EXPECT_EQ(scope.getCodes(false).size(), 1u);
    // The combined list holds the dialog too: one text, one group and one dialog make 3.
    EXPECT_EQ(scope.getTextAndGroups().size(), 3u);
    EXPECT_TRUE(scope.withSubcodes);
    // The cast picks the comparison of the scope alone, leaving out the term and the options that
    // the search data adds.
    EXPECT_TRUE(static_cast<const FilterData&>(all) == scope);
    EXPECT_EQ(panel->getTextFilterData().front().lock(), t1);
    EXPECT_EQ(panel->getGroupFilterData().front().lock(), g);
    EXPECT_EQ(panel->getAIDialogFilterData().front().lock(), d);
    const CodeFilterData codes = panel->getCodeFilterData();
    EXPECT_EQ(codes.size(), 1u) << "without descendants";
    EXPECT_TRUE(codes.withSubcodes);
    EXPECT_EQ(codes.codeFilterOperator, CodeFilterOperator::OR);
    // setFilterData announces and rebuilds, but takes nothing over.
    recorder.take();
    panel->setFilterData(FilterData());
    EXPECT_EQ(recorder.take(), BOTH_CHANGE);
    EXPECT_EQ(panel->getTextFilterData().size(), 1u);
    EXPECT_EQ(toString(SearchFilterResultMode::PARAGRAPH), "PARAGRAPH");

    // Activation is announced on a change only; the filter-manager controllers see it.
    panel->setActive(true);
    panel->setActive(true);
    EXPECT_EQ(recorder.take(), "ACTIVATE");
    // The controller is shared by the process, so the exact count holds only while no other panel
    // is active.
    EXPECT_EQ(TextFilterManagerController::getInstance().activeFilterCount(), 1u);
    panel->setActive(false);
    EXPECT_EQ(recorder.take(), "DEACTIVATE");
    EXPECT_EQ(TextFilterManagerController::getInstance().activeFilterCount(), 0u);
}

TEST_F(SearchFilterTest, BadInput) {
    const auto t1 = newText(u"T1");
    const auto c = newCode(u"C");
    setTexts({t1});
    setCodes({c});
    recorder.take();
    // A term of 10,000 characters.
    const wxString longTerm(wxUniChar('x'), 10000);
    panel->getInputCtrl()->setValue(longTerm);
    katest::processEvents();
    EXPECT_EQ(panel->getData().searchTerm.length(), 10000u);
    EXPECT_TRUE(panel->getFindButton()->IsEnabled());
    panel->startSearch();
    // DATA_CHANGED comes from setting the long term, the other two from the search.
    EXPECT_EQ(recorder.take(), "DATA_CHANGED START_SEARCH SEARCH_FINISHED");

    // Expired entries from outside: rows are skipped, nothing fails.
    std::weak_ptr<Text> gone;
    {
        // The text is in no registry and its last owner ends with this block. The panel receives
        // it while it is alive, so the scope change is real and the entry expires afterwards
        // inside the panel.
        auto loose = std::make_shared<Text>(u"loose", project);
        gone = loose;
        panel->setTextFilterData(TextFilterData{t1, gone});
    }
    EXPECT_EQ(recorder.take(), LEFT_CHANGE);
    panel->update();
    EXPECT_EQ(rowIds(), (std::vector<int>{t1->getId(), c->getId()}));
    panel->setTextFilterData(TextFilterData{gone, t1});
    EXPECT_EQ(recorder.take(), "") << "an expired entry matches an expired one";

    // A listed text deleted while a search runs: it leaves with its announcements.
    Reaction deleting{[&] { deleteText(t1); }};
    ScopedConnections connections;
    connections += panel->connectSearchFilterAction(
        SearchFilterAction::START_SEARCH, &Reaction::on<SearchFilterActionSlotData>, &deleting);
    panel->startSearch();
    // The deletion happens inside START_SEARCH, so its announcements fall between the start and
    // the end of the search and the row is gone when startSearch returns.
    EXPECT_EQ(recorder.take(), "START_SEARCH " + LEFT_CHANGE + " SEARCH_FINISHED");
    EXPECT_EQ(rowIds(), (std::vector<int>{c->getId()}));
    connections.clear();

    // Drags of other canvases (another drop-source id) find no place here.
    const wxPoint inside = centreOfRow(c->getId());
    // The drop target accepts drags by the id of their source; any id but the panel's own must be
    // refused with wxDragNone. The id is put back afterwards so no drag seems to be under way.
    panel->getDropTarget()->setActiveDropSource(SearchFilter::DROP_SOURCE_ID + 1);
    EXPECT_EQ(panel->getDropTarget()->OnEnter(inside.x, inside.y, wxDragMove), wxDragNone);
    panel->getDropTarget()->OnLeave();
    panel->getDropTarget()->setActiveDropSource(NO_DROP_SOURCE_ID);

    // Notifications of a project that is not the active one change nothing.
    auto other = ProjectRegistry::create();
    const auto foreignText = DocumentRegistry::createText(u"F", u"text", {0}, other);
    DocumentRegistry::insert(foreignText, -1, other, true);
    DocumentRegistry::remove(foreignText);
    EXPECT_EQ(recorder.take(), "");
    ProjectRegistry::remove(other);
}

TEST_F(SearchFilterTest, NothingOfADestroyedPanelIsCalled) {
    const auto t1 = newText(u"T1");
    const auto c = newCode(u"C");
    const auto d = newDialog(u"D");
    setTexts({t1});
    setCodes({c});
    setDialogs({d});
    panel->setActive(true);
    showPanel();
    // Counted while the panel is shown, so the drop after Destroy proves that its catcher was
    // removed.
    const int catchers = GlobalEventManager::size();
    panel->Destroy();
    katest::processEvents();
    EXPECT_LT(GlobalEventManager::size(), catchers) << "the key catcher went with the panel";
    // The panel was made active above and is never set inactive, so its destruction alone has to
    // take it out of the controller.
    EXPECT_EQ(TextFilterManagerController::getInstance().activeFilterCount(), 0u);
    // Every source of calls goes on.
    newText(u"T2");
    deleteText(t1);
    Command::execute(CodeCommand::createRenameCodeCommand(c, u"C2"));
    newCode(u"child", c);
    deleteCode(c);
    newGroup(u"G");
    Command::execute(AIDialogCommand::createRenameAIDialogCommand(d, u"D2"));
    deleteDialog(d);
    mainPrefs->ChangePref(PREFID_SEARCHRESULT_WORDRANGE, "12");
    FeatureController::getInstance()->enableFeature(FeatureId::AI_DIALOG_READ);
    // Walks the filters still registered as active and would call into the destroyed panel if it
    // had stayed among them.
    CodeFilterManagerController::getInstance().getCodesOfActiveFilters();
    sim.Char(WXK_ESCAPE);
    katest::processEvents();
    SUCCEED() << "clean under AddressSanitizer";
}

TEST_F(SearchFilterTest, Screenshot) {
    const auto t1 = newText(u"Interview with Anna");
    const auto t2 = newText(u"Interview with Ben");
    const auto g = newGroup(u"Second round", {t2});
    const auto c1 = newCode(u"Work and family");
    const auto c2 = newCode(u"Migration");
    newCode(u"Early years", c2);
    // No pointer rests on a button of the picture.
    sim.MouseMove(wxPoint(1500, 1100));
    // A window of its own per width: the display holds a window's first size at once.
    for (int width : {1000, 760}) {
        auto* window =
            new wxFrame(nullptr, wxID_ANY, "search filter", wxPoint(40, 40), wxSize(width, 560));
        // From here the setters and rowIds work on this panel, which goes with its own window at
        // the end of the round.
        panel = new SearchFilter(window);
        setTexts({t1, t2});
        setGroups({g});
        setCodes({c1, c2});
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(panel, 1, wxEXPAND);
        window->SetSizer(column);
        window->Layout();
        ASSERT_TRUE(katest::showAndWait(window));
        katest::processEvents();
        // Two texts, one group and two codes make 5 rows; the child of the second code gets none.
        EXPECT_EQ(rowIds().size(), 5u);
        EXPECT_LE(panel->getCanvasPanel()->GetSize().x, width / 2);
        // The picture is read from the display server once it shows the layout (the gap right
        // of the scope rows in the panel's background).
        wxImage shown;
        EXPECT_TRUE(katest::waitForScreen(
            panel,
            [&](const wxImage& image) {
                shown = image;
                // The corner is taken on the screen and converted to the panel's coordinates,
                // because the image shows the panel. The point lies just right of the rows, so it
                // has the background colour once the layout is drawn; the image of that moment is
                // the one saved.
                const wxPoint gap = panel->ScreenToClient(
                    panel->getCanvasPanel()->GetScreenRect().GetTopRight() + wxPoint(4, 8));
                return katest::pixelOf(image, gap) == EDITOR_FILTER_BG;
            }))
            << "width " << width;
        const auto file =
            katest::artifactDir() / ("search_filter_" + std::to_string(width) + ".png");
        EXPECT_TRUE(shown.SaveFile(file.string(), wxBITMAP_TYPE_PNG));
        window->Destroy();
        katest::processEvents();
    }
}

// After a search that found passages the auto-code button shows; the scope's hint stays drawn
// whole beside it, also in a panel hardly taller than its rows.
TEST_F(SearchFilterTest, TheHintStaysWholeAfterASearch) {
    frame->SetSize(wxSize(760, 310));
    frame->Layout();
    ASSERT_TRUE(katest::waitFor([this] { return frame->GetSize() == wxSize(760, 310); }));
    KaExtendedLabel* hint = panel->getHintLabel();
    ASSERT_TRUE(hint->IsShown());
    const auto hintArea = [&] {
        // Worked out anew for each image, since the auto-code button may move the hint or change
        // its size.
        return wxRect(panel->ScreenToClient(hint->GetScreenPosition()), hint->GetSize());
    };
    const auto ink = [&](const wxImage& image) {
        return katest::countNear(image, hintArea(), LABEL_CLR);
    };
    // What the display shows of the hint before the search, once the layout has settled.
    int before = 0;
    ASSERT_TRUE(katest::waitForScreen(panel,
                                      [&](const wxImage& image) {
                                          // Waits until the hint is as high as its text needs at
                                          // its present width and some of it is drawn. Without the
                                          // second condition a hint still blank would give 0, and
                                          // a blank hint after the search would pass as equal.
                                          before = ink(image);
                                          return hint->GetSize().y >=
                                                     hint->measure(hint->GetSize().x).y &&
                                                 before > 0;
                                      }))
        << "hint " << hint->GetSize().x << "x" << hint->GetSize().y;

    panel->getInputCtrl()->setValue("term");
    katest::processEvents();
    Reaction search{[&] {
        panel->setResultCount(3);
        panel->setPassageCount(2);
    }};
    ScopedConnections connections;
    connections += panel->connectSearchFilterAction(
        SearchFilterAction::START_SEARCH, &Reaction::on<SearchFilterActionSlotData>, &search);
    panel->startSearch();
    ASSERT_TRUE(panel->getAutoCodeButton()->IsShown());
    ASSERT_TRUE(hint->IsShown());
    int after = 0;
    EXPECT_TRUE(katest::waitForScreen(panel,
                                      [&](const wxImage& image) {
                                          after = ink(image);
                                          // The same number of text pixels as before means no part
                                          // is cut off or covered, which the sizes alone would not
                                          // show.
                                          return after == before;
                                      }))
        << "the hint shows " << after << " of its " << before << " text pixels";
    EXPECT_GE(hint->GetSize().y, hint->measure(hint->GetSize().x).y);
    // GetBottom is the last row inside the rectangle, so it may be at most the parent's height
    // less one: in a parent 100 high the rows run from 0 to 99.
    EXPECT_LE(hint->GetRect().GetBottom(), hint->GetParent()->GetClientSize().y - 1);
}
