// The search bar in a real frame with real keys and pointer: the term rule of typing, the keys
// and buttons of both fields, showing, hiding and enabling, the term carried from bar to bar,
// and the active bar with the open-search keys and a recording tool-bar search button.
#include "editor/SearchBar.h"

#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "editor/SearchBarSyncController.h"
#include "editor/SearchBarToolBarController.h"
#include "editor/SearchButtonHost.h"
#include "input/HotkeyManager.h"
#include "utils/Converter.h"
#include "utils/HotkeyIds.h"
#include "utils/Markers.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using A = SearchAction;

/// Every action of one bar in the order raised, with the bar's data and visibility then.
class Recorder {
public:
    // A snapshot taken while the slot runs, not when the test reads it. That is how a HIDDEN
    // raised with the bar still visible can be told from one raised after it has gone.
    struct Entry {
        SearchAction action;
        kastr term;
        int mode;
        bool shown;
    };

    // Connects one slot per action. The order of these calls has no bearing on the recorded order,
    // since entries are appended as the bar raises them. Attach after any set-up calls on the bar
    // whose actions should not be recorded.
    void attach(SearchBar* bar) {
        connect<A::VALUE_CHANGED>(bar);
        connect<A::CANCEL>(bar);
        connect<A::NEXT>(bar);
        connect<A::PREV>(bar);
        connect<A::SHOWN>(bar);
        connect<A::HIDDEN>(bar);
        connect<A::ACTIVATE>(bar);
        connect<A::DEACTIVATE>(bar);
        connect<A::REPLACE>(bar);
        connect<A::REPLACE_ALL>(bar);
    }
    std::vector<SearchAction> actions() const {
        std::vector<SearchAction> out;
        for (const Entry& e : entries)
            out.push_back(e.action);
        return out;
    }
    std::size_t count(SearchAction action) const {
        std::size_t n = 0;
        for (const Entry& e : entries)
            n += e.action == action ? 1 : 0;
        return n;
    }
    // Drops the entries but keeps the connections, so recording goes on. Tests call it right
    // before the step they check.
    void clear() { entries.clear(); }

    std::vector<Entry> entries;

private:
    // The action is a template argument so that each connection gets its own instance of record,
    // which then knows its action without reading it from the slot data.
    template <SearchAction Action> void connect(SearchBar* bar) {
        connections += bar->connectSearchAction(Action, &Recorder::record<Action>, this);
    }
    // Reads the bar's data and visibility from the sender at the moment of the call. A sender that
    // is not a SearchBar adds no entry, and the slot result is the same either way.
    template <SearchAction Action> SlotResult record(SearchActionSlotData data) {
        auto* bar = dynamic_cast<SearchBar*>(data.sender);
        if (bar)
            entries.push_back(
                {Action, bar->getData().searchTerm, bar->getData().searchMode, bar->IsShown()});
        return SlotResult::NEXT_SLOT;
    }

    // Declared after entries and therefore destroyed before it, while the vector the slots append
    // to still exists.
    ScopedConnections connections;
};

/// A tool bar's search button as the coupling sees it, recording what it is told.
class RecordingSearchButton : public ToolBarActionObserveable, public SearchButtonHost {
public:
    // Stores the state and raises no action, so a selection set by the coupling does not look like
    // a press. Only press() notifies.
    void setSearchButSelected(bool value) override {
        selected = value;
        ++setCalls;
    }
    bool isSearchButSelected() const override { return selected; }
    // The button is its own hub: one object plays both the host that is told its state and the
    // source of tool-bar actions.
    ToolBarActionObserveable& getSearchButtonHub() override { return *this; }
    /// A press as the tool bar does it: the button flips, then ON_SEARCH_BUT.
    void press() {
        selected = !selected;
        notifyToolBarAction(ToolBarAction::ON_SEARCH_BUT);
    }

    bool selected = false;
    int setCalls = 0;
};

class SearchBarTest : public ::testing::Test {
protected:
    // Runs once before the first test, because the hotkey manager is one instance shared by the
    // whole suite. Tests that change a hotkey rely on TearDown to put it back.
    static void SetUpTestSuite() {
        HotkeyManager::getInstance()->init(wxString(std::getenv("HOME")) + "/");
    }
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "search bar", wxPoint(20, 20), wxSize(1200, 300));
        panel = new wxPanel(frame, wxID_ANY);
        sizer = new wxBoxSizer(wxVERTICAL);
        other = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxSize(300, 30));
        // Records what really arrives at a window outside the bar. Ctrl and Shift send key-downs
        // of their own, so without the filter Ctrl+F would leave two codes instead of just 'F'.
        // Skip() lets the control go on handling the key.
        other->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
            if (event.GetKeyCode() != WXK_CONTROL && event.GetKeyCode() != WXK_SHIFT)
                keysAtOther.push_back(event.GetKeyCode());
            event.Skip();
        });
        sizer->Add(other, 0, wxALL, 4);
        companion = new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxSize(100, 20));
        companionItem = sizer->Add(companion, 0, wxEXPAND);
        bar = makeBar();
        // Ties the companion's sizer item to the bar, so that tests can check that its visibility
        // changes together with the bar's.
        bar->addToVisibility(companionItem);
        panel->SetSizer(sizer);
        auto* frameSizer = new wxBoxSizer(wxVERTICAL);
        frameSizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(frameSizer);
        frame->Layout();
        // The frame has to be on screen before any test sends keys or clicks, as these go through
        // the real window system. If this fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(katest::showAndWait(frame));
        // A closed bar leaves the empty term as the last one, whatever earlier tests typed.
        bar->Show(false);
        ASSERT_TRUE(SearchBarSyncController::getInstance().getLastTerm().empty());
        // Attached last, so the hiding above is not in the record and each test starts with no
        // entries.
        recorder.attach(bar);
    }
    // Puts back the state that outlives a test: the density source and the two search hotkeys. It
    // is done here because TearDown also runs after a failed ASSERT has left the test body early.
    void TearDown() override {
        PPISupport::setDensitySource({});
        HotkeyManager::getInstance()->setHotkey(KEYID_SEARCH_NEXT, DEFAULTKEY_SEARCH_NEXT);
        HotkeyManager::getInstance()->setHotkey(KEYID_SEARCH_PREV, DEFAULTKEY_SEARCH_PREV);
        // A top-level window is not deleted inside Destroy() but later from the event loop. Events
        // are therefore processed before the check that no bar is active any more.
        frame->Destroy();
        katest::processEvents();
        EXPECT_EQ(SearchBarToolBarController::getInstance().getActiveBar(), nullptr)
            << "a destroyed bar is never the active one";
    }

    // The panel is the parent and deletes the bar, so callers must not. The new bar goes to the
    // end of the sizer, and it is neither hidden nor attached to a recorder here.
    SearchBar* makeBar() {
        auto* made = new SearchBar(panel);
        sizer->Add(made, 0, wxEXPAND);
        panel->Layout();
        return made;
    }
    // Waits for the bar to be on screen and then for the focus to reach the inner text control,
    // because a key sent earlier would go to another window. A failed ASSERT leaves only this
    // helper, not the calling test.
    void open(SearchBar* which) {
        which->Show(true);
        ASSERT_TRUE(katest::waitFor([&] { return which->IsShownOnScreen(); }));
        ASSERT_TRUE(katest::waitFor(
            [&] { return wxWindow::FindFocus() == which->getSearchField()->textCtrl; }));
        katest::processEvents();
    }
    // Needs the window that really takes the focus. For a KaTextCtrl that is its inner textCtrl,
    // not the wrapper.
    void focus(wxWindow* window) {
        window->SetFocus();
        ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == window; }));
        katest::processEvents();
    }
    /// Types one key and waits until the condition holds.
    void key(int code, int modifiers, const std::function<bool()>& done) {
        sim.Char(code, modifiers);
        ASSERT_TRUE(katest::waitFor(done)) << "key " << code;
        katest::processEvents();
    }
    // Goes on to the next character only when the field's value has changed, so no key overtakes
    // another. Each character must therefore alter the text: typing "a" over a selected "a" would
    // leave the value equal and the wait would run out.
    void typeText(KaTextCtrl* field, const wxString& text) {
        for (wxUniChar c : text) {
            const wxString before = field->GetValue();
            key(static_cast<int>(c.GetValue()), wxMOD_NONE,
                [&] { return field->GetValue() != before; });
        }
    }
    void click(wxWindow* window) {
        katest::clickAt(sim, katest::centreOf(window));
        katest::processEvents();
    }

    // Constructed before SetUp builds the bar. The tests compare labels with English words such as
    // "Replace all".
    katest::EnglishTexts texts;
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    wxBoxSizer* sizer = nullptr;
    wxTextCtrl* other = nullptr;
    wxPanel* companion = nullptr;
    wxSizerItem* companionItem = nullptr;
    SearchBar* bar = nullptr;
    // As a member it outlives the frame, which TearDown destroys, so actions raised during that
    // destruction still find a living recorder.
    Recorder recorder;
    std::vector<int> keysAtOther;
    wxUIActionSimulator sim;
};

// --- the term rule -------------------------------------------------------------------------

TEST_F(SearchBarTest, TypingSearchesFromTheSecondCharacterOpeningSearchesAnyText) {
    open(bar);
    recorder.clear();
    KaTextCtrl* field = bar->getSearchField();
    typeText(field, "a");
    ASSERT_EQ(recorder.actions(), std::vector<A>{A::VALUE_CHANGED});
    EXPECT_EQ(recorder.entries[0].term, u"") << "one character searches nothing";
    typeText(field, "b");
    ASSERT_EQ(recorder.actions(), (std::vector<A>{A::VALUE_CHANGED, A::VALUE_CHANGED}));
    EXPECT_EQ(recorder.entries[1].term, u"ab");
    // Going from "ab" to "a" raises VALUE_CHANGED as typing does, but with an empty term: the
    // length rule applies to the resulting text, not to the direction of the edit.
    key(WXK_BACK, wxMOD_NONE, [&] { return field->GetValue() == "a"; });
    ASSERT_EQ(recorder.entries.size(), 3u);
    EXPECT_EQ(recorder.entries[2].term, u"") << "back to one character";

    // Opening takes the field's text whatever its length.
    bar->Show(false);
    recorder.clear();
    // Hiding emptied the term but left "a" in the field. Reopening raises SHOWN first and then
    // VALUE_CHANGED with that single character, which typing alone would not have searched.
    open(bar);
    ASSERT_EQ(recorder.actions(), (std::vector<A>{A::SHOWN, A::VALUE_CHANGED}));
    EXPECT_EQ(recorder.entries[1].term, u"a");
    EXPECT_EQ(bar->getData().searchTerm, u"a");
}

TEST_F(SearchBarTest, SetDataChangesTheFieldWithoutATextEventAndRaisesOnlyForANewText) {
    open(bar);
    int textEvents = 0;
    // Bound later than the bar's own handlers and so called before them. Without Skip() the event
    // would stop here and typing would no longer reach the bar.
    bar->getSearchField()->Bind(wxEVT_TEXT, [&](wxCommandEvent& e) {
        ++textEvents;
        e.Skip();
    });
    typeText(bar->getSearchField(), "xy");
    // Typing "xy" has raised text events of its own, so the counter starts again before the calls
    // under test.
    textEvents = 0;
    recorder.clear();

    // The first call repeats term and mode, the second changes only the mode from 0 to 2. Neither
    // raises an action, yet the new mode is stored.
    bar->setData({u"xy", 0});
    bar->setData({u"xy", 2});
    EXPECT_TRUE(recorder.entries.empty()) << "the field shows the term already, any mode";
    EXPECT_EQ(bar->getData().searchMode, 2);

    bar->setData({u"other term", 2});
    // Lets a queued text event arrive before the counter is checked, so that zero means none was
    // sent.
    katest::processEvents();
    EXPECT_EQ(bar->getSearchField()->GetValue(), "other term");
    EXPECT_EQ(textEvents, 0);
    ASSERT_EQ(recorder.actions(), std::vector<A>{A::VALUE_CHANGED});
    EXPECT_EQ(recorder.entries[0].term, u"other term");
    EXPECT_EQ(recorder.entries[0].mode, 2);

    // The single entry counted below is the one from "other term".
    bar->reset();
    EXPECT_EQ(bar->getSearchField()->GetValue(), "");
    EXPECT_TRUE(bar->getData().searchTerm.empty());
    EXPECT_EQ(recorder.entries.size(), 1u) << "reset raises nothing";
}

// --- keys and buttons ----------------------------------------------------------------------

TEST_F(SearchBarTest, KeysAndButtonsRaiseTheirActions) {
    // Chooses the field that gets the focus and whether a key or a click follows. For BUTTON the
    // focus starts in the search field.
    enum Where { SEARCH_FIELD, REPLACEMENT_FIELD, BUTTON };
    // One row of input and result: code and modifiers are used for the fields, buttonId for
    // BUTTON. The length of expected also serves as the wait condition.
    struct Case {
        const char* name;
        Where where;
        int code;
        int modifiers;
        int buttonId;
        std::vector<A> expected;
        bool closes;
        int focusAfter; // 0 search field, 1 the clicked button, -1 not checked
    };
    // The sequence when the user closes the bar: HIDDEN while it is still visible, VALUE_CHANGED
    // with the emptied term, HIDDEN once it is gone. A plain Show(false) raises only the last two,
    // so the first tells a closing by the user from one by the program.
    const std::vector<A> closing{A::HIDDEN, A::VALUE_CHANGED, A::HIDDEN};
    const Case cases[] = {
        {"Enter", SEARCH_FIELD, WXK_RETURN, wxMOD_NONE, 0, {A::NEXT}, false, 0},
        {"Shift+Enter", SEARCH_FIELD, WXK_RETURN, wxMOD_SHIFT, 0, {A::PREV}, false, 0},
        {"arrow down", SEARCH_FIELD, WXK_DOWN, wxMOD_NONE, 0, {A::NEXT}, false, 0},
        {"page down", SEARCH_FIELD, WXK_PAGEDOWN, wxMOD_NONE, 0, {A::NEXT}, false, 0},
        {"arrow up", SEARCH_FIELD, WXK_UP, wxMOD_NONE, 0, {A::PREV}, false, 0},
        {"page up", SEARCH_FIELD, WXK_PAGEUP, wxMOD_NONE, 0, {A::PREV}, false, 0},
        {"Escape in the search field", SEARCH_FIELD, WXK_ESCAPE, wxMOD_NONE, 0, closing, true, -1},
        {"Ctrl+F in the search field", SEARCH_FIELD, 'F', wxMOD_CONTROL, 0, closing, true, -1},
        {"Escape in the replacement field", REPLACEMENT_FIELD, WXK_ESCAPE, wxMOD_NONE, 0, closing,
         true, -1},
        {"Ctrl+F in the replacement field", REPLACEMENT_FIELD, 'F', wxMOD_CONTROL, 0, closing, true,
         -1},
        {"Enter in the replacement field",
         REPLACEMENT_FIELD,
         WXK_RETURN,
         wxMOD_NONE,
         0,
         {A::REPLACE},
         false,
         -1},
        {"next button", BUTTON, 0, 0, SearchBar::NEXT_ID, {A::NEXT}, false, 0},
        {"previous button", BUTTON, 0, 0, SearchBar::PREV_ID, {A::PREV}, false, 0},
        {"replace button", BUTTON, 0, 0, SearchBar::REPLACE_ID, {A::REPLACE}, false, 1},
        {"replace-all button",
         BUTTON,
         0,
         0,
         SearchBar::REPLACE_ALL_ID,
         {A::REPLACE_ALL},
         false,
         -1},
        {"close button", BUTTON, 0, 0, SearchBar::CLOSE_ID, closing, true, -1},
    };
    // Enabled up front because rows further down expect REPLACE and REPLACE_ALL.
    bar->setReplaceEnabled(true);
    bar->setReplaceAllEnabled(true);
    // Rows share one bar. A row that closes it leaves it hidden for the next, which opens it
    // again; after the others it simply stays open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!bar->IsShown())
            open(bar);
        // Closing has emptied the term, so every row sets it again to start from the same data.
        // Whatever this raises is dropped by the clear() before the input.
        bar->setData({u"term", 0});
        KaTextCtrl* field =
            c.where == REPLACEMENT_FIELD ? bar->getReplacementField() : bar->getSearchField();
        focus(field->textCtrl);
        // Taken before the input to show that neither Enter nor a shortcut letter such as the F of
        // Ctrl+F ends up as text in either field.
        const wxString searchText = bar->getSearchField()->GetValue();
        const wxString replacementText = bar->getReplacementField()->GetValue();
        recorder.clear();
        wxWindow* button = c.where == BUTTON ? bar->FindWindow(c.buttonId) : nullptr;
        if (button) {
            click(button);
            ASSERT_TRUE(
                katest::waitFor([&] { return recorder.entries.size() >= c.expected.size(); }));
        } else {
            key(c.code, c.modifiers, [&] { return recorder.entries.size() >= c.expected.size(); });
        }
        // The waits above end as soon as enough actions have come. Processing the rest of the
        // events lets a surplus action arrive too, which the exact comparison then catches.
        katest::processEvents();
        EXPECT_EQ(recorder.actions(), c.expected);
        EXPECT_EQ(bar->IsShown(), !c.closes);
        if (c.closes) {
            EXPECT_TRUE(bar->getData().searchTerm.empty());
            EXPECT_TRUE(recorder.entries.front().shown) << "HIDDEN once before the hiding";
            EXPECT_FALSE(recorder.entries.back().shown) << "and once after it";
        }
        EXPECT_EQ(bar->getSearchField()->GetValue(), searchText) << "the key typed nothing";
        EXPECT_EQ(bar->getReplacementField()->GetValue(), replacementText);
        if (c.focusAfter == 0) {
            EXPECT_EQ(wxWindow::FindFocus(), bar->getSearchField()->textCtrl);
        } else if (c.focusAfter == 1) {
            EXPECT_EQ(wxWindow::FindFocus(), button);
        }
    }

    // Any other key types into the field (opening selected the field's text).
    open(bar);
    recorder.clear();
    typeText(bar->getSearchField(), "z");
    EXPECT_EQ(bar->getSearchField()->GetValue(), "z");
    EXPECT_EQ(recorder.actions(), std::vector<A>{A::VALUE_CHANGED});
}

// The bar is still hidden for the first checks, so its tooltip has to follow the hotkey at once
// and not only when the bar is next shown.
TEST_F(SearchBarTest, AChangedSearchHotkeyStepsAtOnceAndItsTooltipNamesIt) {
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    EXPECT_EQ(bar->getNextButton()->GetToolTipText(), hotkeys->getTooltip(KEYID_SEARCH_NEXT));
    hotkeys->setHotkey(KEYID_SEARCH_NEXT, "CTRL+78"); // Ctrl+N
    EXPECT_EQ(bar->getNextButton()->GetToolTipText(), hotkeys->getTooltip(KEYID_SEARCH_NEXT));
    // Looks for the key's label separately, because comparing with getTooltip() would also succeed
    // if both texts left the key out.
    EXPECT_NE(bar->getNextButton()->GetToolTipText().Find(hotkeys->getLabel(KEYID_SEARCH_NEXT)),
              wxNOT_FOUND);
    open(bar);
    recorder.clear();
    key('N', wxMOD_CONTROL, [&] { return !recorder.entries.empty(); });
    EXPECT_EQ(recorder.actions(), std::vector<A>{A::NEXT});

    // A plain letter as the key steps instead of typing.
    hotkeys->setHotkey(KEYID_SEARCH_PREV, "80"); // P
    recorder.clear();
    key('P', wxMOD_NONE, [&] { return !recorder.entries.empty(); });
    EXPECT_EQ(recorder.actions(), std::vector<A>{A::PREV});
    EXPECT_EQ(bar->getSearchField()->GetValue(), "");

    // Without a key the tooltip is the function alone and Enter steps no more.
    hotkeys->setHotkey(KEYID_SEARCH_NEXT, "");
    EXPECT_EQ(bar->getNextButton()->GetToolTipText(), hotkeys->getI18n(KEYID_SEARCH_NEXT));
    recorder.clear();
    // Return should have no effect here, so there is nothing to wait for and it is sent without
    // key(). Typing "r" afterwards settles it: keys arrive in order, so once "r" is in the field
    // the Return has been dealt with. Only NEXT is counted, since the letters raise VALUE_CHANGED.
    typeText(bar->getSearchField(), "q");
    sim.Char(WXK_RETURN);
    katest::processEvents();
    typeText(bar->getSearchField(), "r");
    EXPECT_EQ(recorder.count(A::NEXT), 0u);
    EXPECT_EQ(bar->getSearchField()->GetValue(), "qr");
}

// --- showing, hiding, enabling -------------------------------------------------------------

TEST_F(SearchBarTest, ShowingHidingAndEnabling) {
    // arrange brings the bar into the starting state unrecorded; only what act raises is compared
    // with expected.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> act;
        std::vector<A> expected;
        bool shownAfter;
    };
    const Case cases[] = {
        {"showing", [] {}, [&] { bar->Show(true); }, {A::SHOWN, A::VALUE_CHANGED}, true},
        {"showing an open bar repeats the sequence",
         [&] { bar->Show(true); },
         [&] { bar->Show(true); },
         {A::SHOWN, A::VALUE_CHANGED},
         true},
        {"hiding",
         [&] { bar->Show(true); },
         [&] { bar->Show(false); },
         {A::VALUE_CHANGED, A::HIDDEN},
         false},
        {"hiding a hidden bar", [] {}, [&] { bar->Show(false); }, {}, false},
        {"a disabled hidden bar ignores showing",
         [&] { bar->Enable(false); },
         [&] { bar->Show(true); },
         {},
         false},
        {"disabling an open bar hides it",
         [&] { bar->Show(true); },
         [&] { bar->Enable(false); },
         {A::VALUE_CHANGED, A::HIDDEN},
         false},
        {"enabling opens it again",
         [&] {
             bar->Show(true);
             bar->Enable(false);
         },
         [&] { bar->Enable(true); },
         {A::SHOWN, A::VALUE_CHANGED},
         true},
        {"a bar hidden when disabled stays hidden",
         [&] { bar->Enable(false); },
         [&] { bar->Enable(true); },
         {},
         false},
        {"enabling an enabled bar", [&] { bar->Show(true); }, [&] { bar->Enable(true); }, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Enabling comes first because a disabled bar ignores Show(), and hiding comes second
        // because enabling may itself open the bar. After the row that disables an open bar,
        // Enable(true) shows it again and Show(false) then hides it.
        bar->Enable(true);
        bar->Show(false);
        bar->getSearchField()->changeValue("field text");
        c.arrange();
        katest::processEvents();
        // Processed and cleared after arrange, so its own SHOWN or HIDDEN does not count as a
        // result of act.
        recorder.clear();
        c.act();
        katest::processEvents();
        EXPECT_EQ(recorder.actions(), c.expected);
        EXPECT_EQ(bar->IsShown(), c.shownAfter);
        EXPECT_EQ(companionItem->IsShown(), c.shownAfter) << "the visibility list follows";
        // Rows ending in VALUE_CHANGED are those that open the bar, and they must search the
        // field's text and take the focus. Hiding rows end in HIDDEN. The check for entries keeps
        // back() from being called on an empty vector when a row has already failed.
        if (!c.expected.empty() && c.expected.back() == A::VALUE_CHANGED &&
            !recorder.entries.empty()) {
            EXPECT_EQ(recorder.entries.back().term, u"field text");
            ASSERT_TRUE(katest::waitFor(
                [&] { return wxWindow::FindFocus() == bar->getSearchField()->textCtrl; }));
        }
        if (!c.shownAfter) {
            EXPECT_TRUE(bar->getData().searchTerm.empty());
        }
        EXPECT_EQ(bar->getSearchField()->GetValue(), "field text") << "the field keeps its text";
    }
    bar->Enable(true);
}

TEST_F(SearchBarTest, ActiveFlagResultCountLabelAndDensity) {
    recorder.clear();
    // The bar is hidden here: being active is independent of being visible. The second call
    // changes nothing and raises nothing.
    bar->setActive(true);
    bar->setActive(true);
    EXPECT_EQ(recorder.actions(), std::vector<A>{A::ACTIVATE});
    bar->setActive(false);
    EXPECT_EQ(recorder.actions(), (std::vector<A>{A::ACTIVATE, A::DEACTIVATE}));
    EXPECT_TRUE(bar->isWrapAround());

    open(bar);
    bar->setSearchResults(0);
    EXPECT_EQ(bar->getReplaceAllButton()->getLabelText(), "Replace all");
    // The width is only meaningful after the layout caused by the new label, so events are
    // processed before each measurement.
    katest::processEvents();
    const int narrow = bar->getReplaceAllButton()->GetSize().x;
    bar->setSearchResults(7);
    EXPECT_EQ(bar->getReplaceAllButton()->getLabelText(), "Replace all 7");
    katest::processEvents();
    EXPECT_GT(bar->getReplaceAllButton()->GetSize().x, narrow) << "laid out again, wider";
    bar->setSearchResults(0);
    EXPECT_EQ(bar->getReplaceAllButton()->getLabelText(), "Replace all");

    EXPECT_TRUE(bar->getLabel()->IsShown());
    bar->hideLabel();
    EXPECT_FALSE(bar->getLabel()->IsShown());

    const int height = bar->getFieldPanel()->GetMinSize().y;
    // A height of zero would satisfy the doubling check below without any scaling, so it is ruled
    // out first.
    ASSERT_GT(height, 0);
    // Reports a density of 2 for any window, matching the event's step from 96 to 192 DPI. A panel
    // with a minimum height of 30 must then have 60.
    PPISupport::setDensitySource([](const wxWindow*) { return 2.0; });
    wxDPIChangedEvent event(wxSize(96, 96), wxSize(192, 192));
    event.SetEventObject(bar);
    // The hand-made event is handled before ProcessEvent() returns, with no real monitor change
    // needed. The source can therefore be removed before the new height is read.
    bar->GetEventHandler()->ProcessEvent(event);
    PPISupport::setDensitySource({});
    EXPECT_EQ(bar->getFieldPanel()->GetMinSize().y, 2 * height);
}

// --- the term from bar to bar --------------------------------------------------------------

TEST_F(SearchBarTest, TheLastTermOfAnyBarIsCarriedToABarBeingOpened) {
    SearchBar* second = makeBar();
    // Hidden before its recorder is attached, so the list checked later holds only what opening
    // the bar raises.
    second->Show(false);
    Recorder secondRecorder;
    secondRecorder.attach(second);
    second->setData({u"", 2}); // a mode of its own, kept by the carried term

    open(bar);
    typeText(bar->getSearchField(), "abc");
    EXPECT_EQ(SearchBarSyncController::getInstance().getLastTerm(), u"abc");
    // The first bar stays open, so its "abc" is still the last term when this one opens.
    open(second);
    EXPECT_EQ(second->getSearchField()->GetValue(), "abc");
    // The synchroniser hears SHOWN before any later subscriber and fills the field at once.
    ASSERT_EQ(secondRecorder.actions(),
              (std::vector<A>{A::VALUE_CHANGED, A::SHOWN, A::VALUE_CHANGED}));
    // The first VALUE_CHANGED is nested: filling the field while SHOWN is still being delivered
    // raises it, and it reaches this recorder ahead of SHOWN itself. The third entry is the
    // opening's own search of the text now in the field.
    EXPECT_EQ(secondRecorder.entries[0].term, u"abc");
    EXPECT_EQ(secondRecorder.entries[0].mode, 2) << "the carried term keeps the bar's mode";
    EXPECT_EQ(secondRecorder.entries[2].term, u"abc");
    EXPECT_EQ(second->getData().searchTerm, u"abc");

    // A closed bar's empty term is carried too: the opened bar searches its own field.
    second->Show(false);
    // Both bars must be closed, since one left open would still have its term to pass on. With the
    // last term empty, "own" is not overwritten and only two actions follow instead of three.
    bar->Show(false);
    second->getSearchField()->changeValue("own");
    secondRecorder.clear();
    open(second);
    EXPECT_EQ(second->getSearchField()->GetValue(), "own");
    EXPECT_EQ(secondRecorder.actions(), (std::vector<A>{A::SHOWN, A::VALUE_CHANGED}));
    EXPECT_EQ(second->getData().searchTerm, u"own");
}

// --- the active bar and the tool bar -------------------------------------------------------

TEST_F(SearchBarTest, TheActiveBarFollowsTheToolBarButtonAndTheOpenSearchKeys) {
    SearchBarToolBarController& coupling = SearchBarToolBarController::getInstance();
    SearchBar* second = makeBar();
    second->Show(false);
    Recorder secondRecorder;
    secondRecorder.attach(second);
    // Held by pointer so that the tool bar can be destroyed in the middle of the test. The
    // coupling is given only the raw pointer.
    auto button = std::make_unique<RecordingSearchButton>();
    coupling.addToolBar(button.get());
    ASSERT_EQ(coupling.countToolBars(), 1u);

    // No active bar: Ctrl+F reaches the focused window.
    focus(other);
    key('F', wxMOD_CONTROL, [&] { return !keysAtOther.empty(); });
    EXPECT_EQ(keysAtOther, std::vector<int>{'F'});
    EXPECT_FALSE(bar->IsShown());
    // The press has flipped the button's own flag to true although no bar opened. The first step
    // below expects false again once a hidden bar has become active.
    button->press();
    EXPECT_FALSE(bar->IsShown()) << "the button does nothing without an active bar";

    // The steps form one story: each starts from the state the previous one left, so they cannot
    // be reordered or run singly. A null focusAfter means the focus is not checked.
    struct Step {
        const char* name;
        std::function<void()> act;
        // Direct calls take effect at once and need no wait; simulated keys do. Where the bar is
        // already shown or the field already focused, the condition counts recorded actions, since
        // visibility or focus would hold before the key arrives.
        std::function<bool()> done;
        std::vector<A> expectedFirst;
        std::vector<A> expectedSecond;
        bool firstShown;
        bool selected;
        wxWindow* focusAfter;
    };
    const Step steps[] = {
        {"the first bar active",
         [&] { bar->setActive(true); },
         [] { return true; },
         {A::ACTIVATE},
         {},
         false,
         false,
         nullptr},
        {"activating the second deactivates the first",
         [&] {
             // Shown before it is activated, hence ACTIVATE last in its list. The button ends up
             // selected because the bar that becomes active is open.
             second->Show(true);
             second->setActive(true);
         },
         [] { return true; },
         {A::DEACTIVATE},
         {A::SHOWN, A::VALUE_CHANGED, A::ACTIVATE},
         false,
         true,
         nullptr},
        {"activating a hidden bar while another is open deselects the button",
         [&] { bar->setActive(true); },
         [] { return true; },
         {A::ACTIVATE},
         {A::DEACTIVATE},
         false,
         false,
         nullptr},
        {"the button opens the active bar",
         [&] { button->press(); },
         [] { return true; },
         {A::SHOWN, A::VALUE_CHANGED},
         {},
         true,
         true,
         bar->getSearchField()->textCtrl},
        {"and closes it",
         [&] { button->press(); },
         [] { return true; },
         {A::VALUE_CHANGED, A::HIDDEN},
         {},
         false,
         false,
         nullptr},
        {"Ctrl+F from another window opens the active bar",
         [&] {
             focus(other);
             sim.Char('F', wxMOD_CONTROL);
         },
         [&] { return bar->IsShown(); },
         {A::SHOWN, A::VALUE_CHANGED},
         {},
         true,
         true,
         bar->getSearchField()->textCtrl},
        {"Ctrl+F on the open bar from another window repeats the show",
         [&] {
             // What Ctrl+F does depends on the focus. From outside, an open bar is shown again and
             // gets the focus back; from inside its own field, as in the next step, it closes.
             focus(other);
             sim.Char('F', wxMOD_CONTROL);
         },
         [&] { return recorder.entries.size() >= 2; },
         {A::SHOWN, A::VALUE_CHANGED},
         {},
         true,
         true,
         bar->getSearchField()->textCtrl},
        {"Ctrl+F in the active bar's field closes it",
         [&] {
             // The leading HIDDEN expected here marks the bar's own closing by key, unlike the
             // button press further up, which hides it with VALUE_CHANGED and HIDDEN only.
             focus(bar->getSearchField()->textCtrl);
             sim.Char('F', wxMOD_CONTROL);
         },
         [&] { return !bar->IsShown(); },
         {A::HIDDEN, A::VALUE_CHANGED, A::HIDDEN},
         {},
         false,
         false,
         nullptr},
        {"Ctrl+R opens it with the focus in the replacement field",
         [&] {
             focus(other);
             sim.Char('R', wxMOD_CONTROL);
         },
         [&] { return wxWindow::FindFocus() == bar->getReplacementField()->textCtrl; },
         {A::SHOWN, A::VALUE_CHANGED},
         {},
         true,
         true,
         bar->getReplacementField()->textCtrl},
        {"Ctrl+R in its own replacement field too",
         [&] { sim.Char('R', wxMOD_CONTROL); },
         [&] { return recorder.entries.size() >= 2; },
         {A::SHOWN, A::VALUE_CHANGED},
         {},
         true,
         true,
         bar->getReplacementField()->textCtrl},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        recorder.clear();
        secondRecorder.clear();
        keysAtOther.clear();
        s.act();
        ASSERT_TRUE(katest::waitFor(s.done));
        katest::processEvents();
        EXPECT_EQ(recorder.actions(), s.expectedFirst);
        EXPECT_EQ(secondRecorder.actions(), s.expectedSecond);
        EXPECT_EQ(bar->IsShown(), s.firstShown);
        EXPECT_EQ(button->selected, s.selected);
        EXPECT_TRUE(keysAtOther.empty()) << "a key the coupling took never reaches the window";
        if (s.focusAfter) {
            ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == s.focusAfter; }));
        }
    }
    EXPECT_EQ(coupling.getActiveBar(), bar);
    EXPECT_EQ(bar->getReplacementField()->GetValue(), "") << "no key typed into a field";

    // The active bar destroyed: nothing is active and Ctrl+F passes on.
    bar->Destroy();
    katest::processEvents();
    // The window is gone, so the fixture's pointer is cleared. TearDown works through the frame
    // and does not need it.
    bar = nullptr;
    EXPECT_EQ(coupling.getActiveBar(), nullptr);
    focus(other);
    keysAtOther.clear();
    key('F', wxMOD_CONTROL, [&] { return !keysAtOther.empty(); });
    EXPECT_EQ(keysAtOther, std::vector<int>{'F'});

    // The tool bar destroyed first is forgotten and never called again.
    button.reset();
    EXPECT_EQ(coupling.countToolBars(), 0u);
    // Activating, showing and hiding a bar are the steps that updated the button earlier. They are
    // repeated now because a button still registered would be called after its deletion.
    second->setActive(true);
    second->Show(true);
    second->Show(false);
    EXPECT_FALSE(second->IsShown());
}

TEST_F(SearchBarTest, ADestroyedBarHearsNothingOfHotkeyChanges) {
    SearchBar* second = makeBar();
    // Destroyed before the hotkeys change: a subscription left behind would call into a deleted
    // bar during the setHotkey() calls below.
    second->Destroy();
    katest::processEvents();
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    hotkeys->setHotkey(KEYID_SEARCH_NEXT, "CTRL+78");
    hotkeys->setHotkey(KEYID_SEARCH_PREV, "CTRL+80");
    // The bar that lives still follows.
    EXPECT_EQ(bar->getPrevButton()->GetToolTipText(), hotkeys->getTooltip(KEYID_SEARCH_PREV));
}

// --- bad input -----------------------------------------------------------------------------

TEST_F(SearchBarTest, PastedLongAndOddTermsAreTakenAsTheyStand) {
    open(bar);
    const wxString longTerm(wxUniChar('x'), 100000);
    // The literal is split because a hex escape takes in every hex digit that follows: "\x01c"
    // would be one character instead of two, and the b after \xA9 would be swallowed likewise.
    const wxString odd = wxString::FromUTF8("a\xE2\x80\xA9"
                                            "b\x01"
                                            "c") +
                         wxUniChar(static_cast<wxUint32>(TS_CHAR)) + "d" +
                         wxUniChar(static_cast<wxUint32>(PERSON_CHAR));
    for (const wxString& text : {longTerm, odd}) {
        ASSERT_TRUE(wxTheClipboard->Open());
        // The clipboard takes ownership of the data object, so it is not deleted here. SetData()
        // needs the clipboard open, and Close() lets the paste open it again.
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
        // Emptied first, so a field with text can only mean that the paste has arrived and not
        // that the previous round's text is still there.
        bar->getSearchField()->changeValue("");
        focus(bar->getSearchField()->textCtrl);
        recorder.clear();
        key('V', wxMOD_CONTROL, [&] { return !bar->getSearchField()->GetValue().empty(); });
        ASSERT_FALSE(recorder.entries.empty());
        // Compared with what the field shows and not with the pasted text, because the control may
        // shorten or change what it is given.
        const wxString shown = bar->getSearchField()->GetValue();
        EXPECT_EQ(recorder.entries.back().term, Converter::wxstr2kastr(shown))
            << "the term is what the field holds";
        if (text == longTerm) {
            // The toolkit's single-line field holds at most 65,535 characters: the rest of
            // the paste never reaches the field.
            EXPECT_GE(recorder.entries.back().term.size(), 65000u);
        }
    }
    bar->Show(false);
    EXPECT_TRUE(bar->getData().searchTerm.empty());
}

TEST_F(SearchBarTest, ShowEnableAndReplaceFocusOnHiddenOrDisabledBars) {
    focus(other);
    bar->setReplaceFocus(); // hidden: the focus stays
    // Nothing is expected to happen, so pending events are processed first. A focus change still
    // in the queue would otherwise go unnoticed.
    katest::processEvents();
    EXPECT_EQ(wxWindow::FindFocus(), other);
    bar->Enable(false);
    bar->Enable(false);
    bar->setReplaceFocus();
    bar->Show(true);
    katest::processEvents();
    EXPECT_FALSE(bar->IsShown());
    EXPECT_EQ(wxWindow::FindFocus(), other);
    // The bar was hidden when it was disabled, so enabling does not bring it up and it is opened
    // separately. Only then does setReplaceFocus() move the focus.
    bar->Enable(true);
    open(bar);
    bar->setReplaceFocus();
    ASSERT_TRUE(katest::waitFor(
        [&] { return wxWindow::FindFocus() == bar->getReplacementField()->textCtrl; }));
}

TEST_F(SearchBarTest, CtrlFWhileAModalDialogIsOpenOpensTheActiveBarWithoutAsserts) {
    bar->setActive(true);
    auto* dialog = new wxDialog(frame, wxID_ANY, "modal", wxPoint(100, 100), wxSize(200, 100));
    auto* field = new wxTextCtrl(dialog, wxID_ANY, "");
    bool shownDuringModal = false;
    dialog->Bind(wxEVT_INIT_DIALOG, [&](wxInitDialogEvent& event) {
        event.Skip();
        // ShowModal() blocks, so the key has to be sent from inside its event loop. CallAfter()
        // puts this off until the dialog is running. The captured locals stay alive, as
        // ShowModal() returns only after EndModal().
        dialog->CallAfter([&] {
            field->SetFocus();
            katest::waitFor([&] { return wxWindow::FindFocus() == field; });
            sim.Char('F', wxMOD_CONTROL);
            // The result is only stored here and checked after the dialog has closed. EndModal()
            // is thus reached even if the bar never opens, and the test cannot hang.
            shownDuringModal = katest::waitFor([&] { return bar->IsShown(); });
            dialog->EndModal(wxID_OK);
        });
    });
    // A starting value, so that only asserts raised while the dialog runs are counted against the
    // test.
    const int asserts = katest::assertCount();
    dialog->ShowModal();
    dialog->Destroy();
    katest::processEvents();
    EXPECT_TRUE(shownDuringModal);
    EXPECT_EQ(katest::assertCount(), asserts);
    EXPECT_TRUE(bar->IsShown());
    bar->setActive(false);
}

// --- screenshot ----------------------------------------------------------------------------

TEST_F(SearchBarTest, ScreenshotOfAnOpenBarWithTermAndCount) {
    // The count is set while the bar is hidden. The last check shows that neither opening the bar
    // nor typing a term takes it off the button.
    bar->setSearchResults(12);
    bar->setReplaceAllEnabled(true);
    bar->getReplacementField()->changeValue("conversation");
    open(bar);
    typeText(bar->getSearchField(), "interview");
    katest::saveScreenshot(bar, "search-bar-open");
    EXPECT_EQ(bar->getReplaceAllButton()->getLabelText(), "Replace all 12");
}

} // namespace
