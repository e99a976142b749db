/*
 * Checks a text view built in a frame by the shared fixture: which page it shows, where its one
 * editor and its media bar sit, and how search, export, card clicks, the painted preview and
 * destruction behave. A test feeds a text into the view's filter, or changes the global mode or
 * the preview flag, then reads back the page, the editor's documents and the player. Results that
 * arrive through the event loop, such as loaded media, focus or layout, are awaited with waitFor
 * before anything that depends on them is read. The global mode, the hotkeys, the registries and
 * the preview toggle are shared by the whole process, so tests set the mode they need and undo
 * what they changed there.
 */
#include "views/TextViewArea.h"

#include "analysis/FilterManagerControllers.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "common/editor_pixels.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "editor/CommentArea.h"
#include "editor/PGFEditorPreviewPanel.h"
#include "editor/SearchBar.h"
#include "editor/SearchBarEditorController.h"
#include "editor/SearchBarToolBarController.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/QuotePolicy.h"
#include "gui/GuiColours.h"
#include "input/HotkeyManager.h"
#include "inputgui/TestHotkeyController.h"
#include "mainframe/ToolBar.h"
#include "mediagui/MediaBar.h"
#include "mediagui/MediaPlayer.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "views/SingleFilterEditorController.h"
#include "views/TextViewInfoPanel.h"

#include "TextViewTestSupport.h"
#include "common/message_box.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "common/wx_log_capture.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using katest::TextViewFixture;
using Page = TextViewAreaPages;

namespace {

/// A window with the main window's id that counts the button events it gets, by id.
class RecordingMainWindow : public wxFrame {
public:
    // The id makes this frame count as the main window: a click test creates one only in the cases
    // that need it.
    RecordingMainWindow() : wxFrame(nullptr, TextViewArea::MAIN_WINDOW_ID, "main") {
        // The handler does not call Skip, so a recorded click ends here.
        Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { ids.push_back(event.GetId()); });
    }
    // Kept in order of arrival and with duplicates, so a click delivered twice would fail the
    // comparison with a one-element list.
    std::vector<int> ids;
};

/// Counts the activation notifications of a filter.
struct ActivationLog {
    std::vector<FilterAction> actions;
    // Declared after actions and therefore destroyed before it, so the connections go while the
    // vector the slots write to still exists.
    ScopedConnections connections;
    // The action is a template argument because the slot's data is not read: each instantiation
    // records its own constant. NEXT_SLOT lets the filter's other observers run as well.
    template <FilterAction A> SlotResult on(FilterActionSlotData) {
        actions.push_back(A);
        return SlotResult::NEXT_SLOT;
    }
    // Registers the address of this log, so the log must not be moved or copied elsewhere while
    // connected. Connect before the step under test, since earlier notifications are not recorded.
    void connect(FilterActionObserveable& filter) {
        connections += filter.connectFilterAction(FilterAction::ACTIVATE,
                                                  &ActivationLog::on<FilterAction::ACTIVATE>, this);
        connections += filter.connectFilterAction(
            FilterAction::DEACTIVATE, &ActivationLog::on<FilterAction::DEACTIVATE>, this);
    }
};

} // namespace

// Adds nothing to the fixture; it gives these tests their own suite name.
class TextViewAreaTest : public TextViewFixture {};

TEST_F(TextViewAreaTest, TheViewIsBuiltAsItsOwnersExpect) {
    EXPECT_EQ(view->GetId(), 371);
    EXPECT_EQ(view->GetName(), "panel");
    EXPECT_TRUE(view->HasFlag(wxWANTS_CHARS));
    EXPECT_TRUE(view->isInitialized());
    EXPECT_EQ(view->getData().title, "Text");
    EXPECT_EQ(editor()->GetId(), 372);
    EXPECT_EQ(view->getDefaultFocusWindow(), editor());
    ASSERT_NE(view->getMediaBar(), nullptr);
    // The bar sits in its panel and the panel on the transcription text page. Later tests rely on
    // this nesting when they read the bar's visibility from the panel.
    EXPECT_EQ(view->getMediaBar()->GetParent(), view->getMediaBarPanel());
    EXPECT_EQ(view->getMediaBarPanel()->GetParent(), view->getPage(Page::TRANSCRIPTION_TEXT));
    EXPECT_EQ(view->getMediaBarPanel()->GetBackgroundColour(), MEDIABAR_BG_CLR);
    // Casts 0 to 4 to page values, so the loop depends on the enumerators being numbered without
    // gaps from 0. A sixth page would need a higher bound to be checked.
    for (int i = 0; i < 5; ++i) {
        wxPanel* page = view->getPage(static_cast<Page>(i));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetParent(), view->getBook());
        EXPECT_EQ(page->GetBackgroundColour(), EDITOR_BG_CLR);
    }
}

// The page for every combination of filter content, preview flag and working mode.
TEST_F(TextViewAreaTest, ThePageFollowsFilterPreviewAndMode) {
    // One row of the decision table. Without text the mode alone picks an information page; with
    // text the preview flag wins over the mode, and the mode counts only when the preview is off.
    struct Case {
        bool withText;
        bool preview;
        GlobalMode mode;
        Page expected;
    };
    const Case cases[] = {
        {false, false, TRANSCRIPTION, Page::TRANSCRIPTION_INFO},
        {false, false, ANALYSIS, Page::ANALYSIS_INFO},
        {false, true, TRANSCRIPTION, Page::TRANSCRIPTION_INFO},
        {false, true, ANALYSIS, Page::ANALYSIS_INFO},
        {true, true, TRANSCRIPTION, Page::PGF_TEXT},
        {true, true, ANALYSIS, Page::PGF_TEXT},
        {true, false, TRANSCRIPTION, Page::TRANSCRIPTION_TEXT},
        {true, false, ANALYSIS, Page::ANALYSIS_TEXT},
    };
    // The same view runs through all the rows, so each row starts from the state the previous one
    // left and the transitions are tested along with the end states.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "text " << c.withText << " preview " << c.preview << " mode " << c.mode);
        katest::useMode(c.mode);
        // The toggle can only flip the flag, so the current value is compared first. From row two
        // to row three the flag goes from false to true and is flipped; from row three to row four
        // it stays true and is left alone.
        if (c.preview != view->isPGFEditorPreviewEnabled())
            view->togglePGFEditorPreview();
        if (c.withText)
            show(text);
        else
            view->getSingleFilter()->clear();
        EXPECT_EQ(page(), c.expected);
        // IsShownOnScreen also looks at the parents, so a panel on a page that is not the current
        // one counts as hidden even if its own show flag is set.
        const bool barShown = view->getMediaBarPanel()->IsShownOnScreen();
        EXPECT_EQ(barShown, c.expected == Page::TRANSCRIPTION_TEXT);
    }
}

TEST_F(TextViewAreaTest, AModeSwitchMovesTheOneEditorBetweenTheEditorPages) {
    show(text);
    ASSERT_EQ(page(), Page::TRANSCRIPTION_TEXT);
    // Remembered so that the later comparisons prove the identical editor object was moved, not a
    // second one created.
    Editor* shown = editor();
    // The editor's direct parent is a slot window inside the page, not the page itself; hence the
    // two-step parent checks here and below.
    wxWindow* transcriptionSlot = shown->GetParent();
    EXPECT_EQ(transcriptionSlot->GetParent(), view->getPage(Page::TRANSCRIPTION_TEXT));

    katest::useMode(ANALYSIS);
    EXPECT_EQ(page(), Page::ANALYSIS_TEXT);
    EXPECT_EQ(editor(), shown);
    wxWindow* analysisSlot = shown->GetParent();
    EXPECT_NE(analysisSlot, transcriptionSlot);
    EXPECT_EQ(analysisSlot->GetParent(), view->getPage(Page::ANALYSIS_TEXT));
    // Changing a window's parent does not move its sizer item, so both sizers are checked: an item
    // left behind would have the old slot lay out a window that is no longer its child.
    EXPECT_EQ(transcriptionSlot->GetSizer()->GetItem(shown), nullptr);
    EXPECT_NE(analysisSlot->GetSizer()->GetItem(shown), nullptr);
    EXPECT_TRUE(shown->IsShownOnScreen());
    EXPECT_FALSE(view->getMediaBarPanel()->IsShownOnScreen());

    katest::useMode(TRANSCRIPTION);
    EXPECT_EQ(page(), Page::TRANSCRIPTION_TEXT);
    // Going back uses the very slot the editor came from, and the analysis slot's sizer has to
    // give the editor up again.
    EXPECT_EQ(shown->GetParent(), transcriptionSlot);
    EXPECT_EQ(analysisSlot->GetSizer()->GetItem(shown), nullptr);
    EXPECT_TRUE(view->getMediaBarPanel()->IsShownOnScreen());
}

TEST_F(TextViewAreaTest, AResetFallsBackToTheInformationPageOfTheMode) {
    for (GlobalMode mode : {TRANSCRIPTION, ANALYSIS}) {
        // The mode is set before the text is shown, so in each round the reset starts from the
        // text page of the mode under test.
        katest::useMode(mode);
        show(text);
        view->reset();
        EXPECT_EQ(page(), mode == TRANSCRIPTION ? Page::TRANSCRIPTION_INFO : Page::ANALYSIS_INFO);
        // A reset reaches further than the page: the filter has no texts, the editor no documents
        // and the player no media.
        EXPECT_TRUE(view->getSingleFilter()->getData().textsEmpty());
        EXPECT_TRUE(katest::TextViewFixture::shownDocuments().empty());
        EXPECT_FALSE(view->getMediaPlayer()->getLoadedMedia().has_value());
    }
}

TEST_F(TextViewAreaTest, ATextWithMediaFillsTheEditorAndTheBarShowsTheLength) {
    show(text);
    EXPECT_EQ(shownDocuments(), std::vector<const Document*>{text.get()});
    // Loading finishes some time after show returns, so the bar and the length label can be read
    // only after this wait. It is an ASSERT because the checks below mean nothing without loaded
    // media.
    ASSERT_TRUE(katest::waitFor([&] { return view->getMediaBar()->getData().mediaLoaded; }));
    EXPECT_TRUE(view->getMediaBar()->isActive());
    // Only the end of the label is compared, so whatever stands before the total length does not
    // matter.
    EXPECT_TRUE(view->getMediaBar()->getLengthLabel()->getLabelText().EndsWith("00:00:30"))
        << view->getMediaBar()->getLengthLabel()->getLabelText();
    // Showing a text loads its media but does not start playback.
    EXPECT_FALSE(view->getMediaPlayer()->isPlaying());
}

// The text view's editor shows the chosen text after every choice: long texts (laid out from
// the view's top first, the rest while the program is idle) and the short text with media, one
// after the other; after each the editor holds the text and, once the event loop has gone idle,
// the display shows of it what a forced whole repaint shows.
TEST_F(TextViewAreaTest, TheEditorShowsEachChosenText) {
    // The two long texts differ in length, and the first one returns as the last step, after the
    // short text, so the editor has to both grow and shrink its content.
    const auto first = makeLongText(u"First long text");
    const auto second = makeLongText(u"Second long text", 40);
    const struct {
        const char* name;
        std::shared_ptr<Text> chosen;
    } steps[] = {
        {"text-view-first-long", first},
        {"text-view-second-long", second},
        {"text-view-with-media", text},
        {"text-view-first-long-again", first},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        show(step.chosen);
        // Both conditions must hold together: the filter's text is in the editor and the editor is
        // visible. Only then is the display compared with a forced repaint.
        ASSERT_TRUE(katest::waitFor([&] {
            return shownDocuments() == std::vector<const Document*>{step.chosen.get()} &&
                   editor()->IsShownOnScreen();
        }));
        EXPECT_TRUE(katest::editorShowsWhatItHolds(editor(), step.name));
    }
}

TEST_F(TextViewAreaTest, BadTextsShowTheirPageWithoutACrash) {
    // A paragraph of 10,000 units in words, and one word of 10,000 letters.
    kastr words;
    // Each pass adds five units, so the loop ends after 2,000 passes at exactly 10,000. The resize
    // then changes nothing; it keeps the length exact if the word is ever replaced by one whose
    // length does not divide 10,000.
    while (words.size() < 10000)
        words += u"word ";
    words.resize(10000);
    // U+2029 separates the paragraphs, so the content has 20,001 units and the second paragraph
    // starts at unit 10,001. The 10,000 letters after it offer no space at which a line could be
    // broken.
    const kastr content = words + u'\u2029' + kastr(10000, u'w');
    auto big = DocumentRegistry::createText(u"Big", content, Document::computeParaStarts(content),
                                            project);
    DocumentRegistry::insert(big, -1, project, false);
    // Even a text without a single character is given one paragraph start, at 0.
    auto empty = DocumentRegistry::createText(u"Empty", kastr(), {0}, project);
    DocumentRegistry::insert(empty, -1, project, false);
    auto missing = makeText(u"Missing media", katest::processHome() / "no-such-file.wav");
    auto onlyTimestamp =
        DocumentRegistry::createText(u"Timestamp", u"#00:00:01.000#", {0}, project);
    DocumentRegistry::insert(onlyTimestamp, -1, project, false);
    // Taken before the first text is shown, so that only assertions raised by these texts count in
    // the comparison at the end.
    const int asserts = katest::assertCount();
    // Has to exist before the missing file is reported, because it answers the box and keeps its
    // message; it lives to the end of the test to catch late boxes too.
    katest::MessageBoxAnswerer answerer;
    // The text with the missing file comes last, so the player and bar read after the loop are in
    // the state that this text left.
    for (const auto& shown : {big, empty, onlyTimestamp, missing}) {
        SCOPED_TRACE(Converter::kastr2str(shown->getName()));
        show(shown);
        EXPECT_EQ(page(), Page::TRANSCRIPTION_TEXT);
        EXPECT_EQ(view->getSingleFilterEditorController()->getCurrentText(), shown);
        EXPECT_EQ(shownDocuments(), std::vector<const Document*>{shown.get()});
        katest::processEvents();
    }
    // The missing media file: the page shows, and the player reports the file in its box, once.
    ASSERT_TRUE(katest::waitFor([&] { return !answerer.texts.empty(); }));
    // Another round of events gives a second box the chance to appear; comparing with a
    // one-element list then proves there was just one.
    katest::processEvents();
    EXPECT_EQ(answerer.texts, std::vector<wxString>{uiText("MEDIA_NOT_FOUND")});
    EXPECT_FALSE(view->getMediaPlayer()->getLoadedMedia().has_value());
    EXPECT_FALSE(view->getMediaBar()->getData().mediaLoaded);
    // The bar still belongs to the text whose media failed to load: the provider is set although
    // mediaLoaded is false.
    EXPECT_EQ(view->getMediaBar()->getData().provider.lock(), missing);
    EXPECT_EQ(page(), Page::TRANSCRIPTION_TEXT);
    EXPECT_EQ(katest::assertCount(), asserts);
}

TEST_F(TextViewAreaTest, ActivationLeavesThePlayerOnDeactivationAndFocusesTheEditor) {
    // Connected before the text is shown, so the log covers the whole sequence of calls below.
    ActivationLog log;
    log.connect(*view->getSingleFilter());
    show(text);
    // Switched on by hand, so that the following deactivation has an active player it could
    // wrongly switch off.
    view->getMediaPlayer()->setActive(true);

    view->setActive(false);
    EXPECT_TRUE(view->getMediaPlayer()->isActive());
    EXPECT_FALSE(editor()->isActive());
    EXPECT_FALSE(view->getMediaBar()->isActive());
    // Repeating the call must not add a notification; the comparison of the log at the end covers
    // it.
    view->setActive(false);

    // Switched off by hand to show that activating the view switches the player on again, although
    // deactivating leaves it alone.
    view->getMediaPlayer()->setActive(false);
    view->setActive(true);
    EXPECT_TRUE(view->getMediaPlayer()->isActive());
    EXPECT_TRUE(editor()->isActive());
    EXPECT_TRUE(view->getMediaBar()->isActive());
    EXPECT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == editor(); }));
    // A second activation of an already active view: the log must still hold a single ACTIVATE.
    view->setActive(true);

    // A filter starts inactive: the first deactivation changes nothing and is not announced.
    EXPECT_EQ(log.actions, std::vector<FilterAction>{FilterAction::ACTIVATE});
}

TEST_F(TextViewAreaTest, TheExportRecordNamesViewEditorTextAndCodes) {
    // With no text in the filter the record still names the view and the editor, and its lists and
    // string are empty. The same record is then requested again with a text.
    std::unique_ptr<RTFExportData> empty = view->getRTFExportData();
    EXPECT_EQ(empty->viewId, 371);
    EXPECT_EQ(empty->editor, editor());
    EXPECT_TRUE(empty->texts.empty());
    EXPECT_TRUE(empty->codes.empty());
    EXPECT_TRUE(empty->memos.empty());
    EXPECT_TRUE(empty->string.empty());

    show(text);
    std::unique_ptr<RTFExportData> record = view->getRTFExportData();
    EXPECT_EQ(record->viewId, 371);
    EXPECT_EQ(record->editor, editor());
    ASSERT_EQ(record->texts.size(), 1u);
    // The record refers to its texts weakly, so the text has to be locked before it is compared.
    EXPECT_EQ(record->texts[0].lock(), text);
    EXPECT_EQ(record->codes.size(), view->getSingleFilter()->getData().getCodes(false).size());
}

// Card clicks by id: what reaches the main window, the mode and the event's further way.
TEST_F(TextViewAreaTest, CardClicksByIdReachTheirTargets) {
    // One click with its surroundings and outcome: whether a main window exists, whether the
    // transcription mode is enabled, the ids the main window should receive and the mode expected
    // afterwards.
    struct Case {
        int id;
        bool withMainWindow;
        bool transcriptionEnabled;
        std::vector<int> reachesMainWindow;
        GlobalMode modeAfter;
        bool travelsOn;
    };
    // Ids 226 and 231 go to the main window if there is one and are still consumed if there is
    // none. Id 373 switches to transcription, but leaves the mode at ANALYSIS when transcription
    // is disabled. Id 280 is consumed without reaching the main window, and 999 stands for an id
    // the handler does not know.
    const Case cases[] = {
        {226, true, true, {226}, ANALYSIS, false},    {231, true, true, {231}, ANALYSIS, false},
        {226, false, true, {}, ANALYSIS, false},      {231, false, true, {}, ANALYSIS, false},
        {373, false, true, {}, TRANSCRIPTION, false}, {373, false, false, {}, ANALYSIS, false},
        {280, true, true, {}, ANALYSIS, false},       {999, true, true, {}, ANALYSIS, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " main window " << c.withMainWindow
                                        << " transcription " << c.transcriptionEnabled);
        // Sets the starting mode anew, as the first case with id 373 leaves the switch in
        // transcription.
        katest::useMode(ANALYSIS);
        if (!c.transcriptionEnabled)
            GlobalSwitch::getInstance()->disabledMode(TRANSCRIPTION);
        RecordingMainWindow* mainWindow = c.withMainWindow ? new RecordingMainWindow : nullptr;
        bool reachedFrame = false;
        // Kept in a variable because Unbind needs the same functor that was bound. It captures
        // locals of this pass, so it has to be unbound before the pass ends.
        auto onFrame = [&](wxCommandEvent& event) {
            reachedFrame = event.GetId() == c.id;
            event.Skip();
        };
        frame->Bind(wxEVT_BUTTON, onFrame);
        wxCommandEvent click(wxEVT_BUTTON, c.id);
        // The unknown id is handed straight to the handler, so the skip flag read afterwards can
        // only have been set by the handler itself. The other ids take the normal route, on which
        // an unconsumed command event would climb to the frame.
        if (c.id == 999)
            view->onInfoPanelClicked(click);
        else
            view->ProcessWindowEvent(click);
        if (c.id == 999)
            EXPECT_TRUE(click.GetSkipped());
        else
            EXPECT_FALSE(reachedFrame);
        frame->Unbind(wxEVT_BUTTON, onFrame);
        EXPECT_EQ(GlobalSwitch::getInstance()->getMode(), c.modeAfter);
        if (mainWindow) {
            EXPECT_EQ(mainWindow->ids, c.reachesMainWindow);
            // Destroying a top-level window is deferred, so the events are processed at once;
            // otherwise the next case could still find this window by its id.
            mainWindow->Destroy();
            katest::processEvents();
        }
        // The switch is shared by the whole process, so a mode disabled for one case is enabled
        // again for the next cases and tests.
        GlobalSwitch::getInstance()->enabledMode(TRANSCRIPTION);
    }
}

TEST_F(TextViewAreaTest, AutomaticTranscriptionIsReportedUnavailable) {
    // Must be created before the click to capture its message. The count of exactly 1 also rules
    // out a click handled twice.
    katest::WxLogCapture logs;
    wxCommandEvent click(wxEVT_BUTTON, TextViewArea::AUTOMATIC_TRANSCRIPTION_ID);
    view->ProcessWindowEvent(click);
    EXPECT_EQ(logs.count("Automatic transcription is not available"), 1);
}

// The view is destroyed first; its filter, its mode slot and its text observers go with it.
TEST_F(TextViewAreaTest, ADestroyedViewIsNeverCalled) {
    // Never shown in the view: it exists so that removing a text the view did not display is tried
    // as well after the destruction.
    auto other = makeLongText(u"Other", 3);
    show(text);
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    // Counted while the view is alive, because other observers may hold slots too: the test checks
    // the difference, not a total.
    const std::size_t modeSlots = modes->slotCount(GlobalSwitchAction::MODE_SWITCHED);
    // After the destruction this pointer no longer refers to a living filter; it serves only as
    // the key for the registration lookup and must not be dereferenced.
    const TextFilterDataInterface* filter = view->getSingleFilter();
    ASSERT_TRUE(TextFilterManagerController::getInstance().isRegistered(filter));
    view->Destroy();
    // The fixture's member would otherwise keep pointing to the destroyed view.
    view = nullptr;
    katest::processEvents();
    // The view's own slot and those of its automatic play/pause and pausing controllers.
    EXPECT_EQ(modes->slotCount(GlobalSwitchAction::MODE_SWITCHED), modeSlots - 3);
    EXPECT_FALSE(TextFilterManagerController::getInstance().isRegistered(filter));
    // Under AddressSanitizer these reach nothing of the view.
    katest::useMode(ANALYSIS);
    katest::useMode(TRANSCRIPTION);
    DocumentRegistry::remove(other);
    DocumentRegistry::remove(text);
    katest::processEvents();
}

// Before start-up sets a mode the switch holds none: the view reads it as the analysis mode.
class TextViewWithoutModeTest : public katest::MediaProjectFixture {};

// Uses a fixture without a ready-made view, because the view has to be created while the switch
// still holds no mode. The frame and view are therefore built here, and only after the check for
// NO_MODE.
TEST_F(TextViewWithoutModeTest, AModeNotYetSetReadsAsAnalysis) {
    // Only a process whose switch never had a mode can show it; ctest runs each test alone.
    if (GlobalSwitch::getInstance()->getMode() != NO_MODE)
        GTEST_SKIP() << "an earlier test of this process set a mode";
    auto* frame = new wxFrame(nullptr, wxID_ANY, "no mode", wxPoint(20, 20), wxSize(900, 700));
    TextViewArea* view = TextViewArea::create(frame);
    EXPECT_EQ(view->getBook()->getCurrentPage(), Page::ANALYSIS_INFO);
    // With a text the page moves from the analysis information to the analysis text, so the
    // missing mode is read the same way in both branches of the page choice.
    katest::feed(*view->getSingleFilter(), {text});
    EXPECT_EQ(view->getBook()->getCurrentPage(), Page::ANALYSIS_TEXT);
    // The view is a child of the frame and goes with it; processing the events completes the
    // deferred destruction within this test.
    frame->Destroy();
    katest::processEvents();
}

TEST_F(TextViewAreaTest, CtrlFOpensTheSearchBarBelowTheMemosWithTheSelectedText) {
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    // The manager is shared by the process, so it is initialised only if the search hotkey is not
    // there yet.
    if (hotkeys->getHotkey(KEYID_OPEN_SEARCH).empty())
        hotkeys->init(wxString(std::getenv("HOME")) + "/");
    SearchBar* bar = view->getSearchBar();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->IsShown()) << "hidden until the user searches";
    EXPECT_EQ(bar->GetParent(), view->getCommentPanel());
    // The frame owns the tool bar as its parent. It has to be announced to the controller before
    // the search opens, or its button could not follow the bar's state.
    auto* toolBar = new ToolBar(frame, ToolBar::WINDOW_ID, true);
    frame->GetSizer()->Insert(0, toolBar, 0, wxEXPAND);
    SearchBarToolBarController::getInstance().addToolBar(toolBar);
    frame->Layout();

    const kastr content = u"The cat sat on the mat.\u2029A second cat came along.";
    // This local text hides the fixture's member of the same name for the rest of the test.
    auto text = DocumentRegistry::createText(u"Cats", content, Document::computeParaStarts(content),
                                             project);
    DocumentRegistry::insert(text, -1, project, false);
    const kastr memoContent = u"A memo on the cat.";
    // The memo is created before the text is shown and the search opened, so that the second
    // editor has content to be searched.
    Command::execute(DocumentCommand::createNewMemoCommand(
        text, memoContent, Document::computeParaStarts(memoContent)));
    Editor* memoEditor = view->getCommentArea()->getCommentEditor();
    EXPECT_EQ(view->getSearchBarEditorController()->getEditors(),
              (std::vector<Editor*>{editor(), memoEditor}))
        << "the transcript, then the memo editor";
    show(text);
    ASSERT_TRUE(katest::waitFor([&] { return editor()->getModel().getStartBlock() != nullptr; }));
    ASSERT_TRUE(katest::waitFor([&] { return memoEditor->getModel().getStartBlock() != nullptr; }));
    // Simulated keys go to the window with the focus, so the test waits for the editor to have it
    // before sending Ctrl+F.
    editor()->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == editor(); }));
    ASSERT_EQ(SearchBarToolBarController::getInstance().getActiveBar(), bar)
        << "the active editor makes its view's bar the active one";
    // Start 4, length 3: in "The cat sat" units 4 to 6 are "cat", the word expected in the search
    // field below.
    editor()->getModel().addSelection(text, Range(4, 3));

    wxUIActionSimulator sim;
    sim.Char('F', wxMOD_CONTROL);
    ASSERT_TRUE(katest::waitFor([&] { return bar->IsShownOnScreen(); }));
    katest::processEvents();
    EXPECT_EQ(bar->getSearchField()->GetValue(), "cat");
    EXPECT_EQ(editor()->getModel().getSearchString(), u"cat");
    // One hit in each paragraph of the text, as "sat" and "mat" do not match. With the single hit
    // in the memo this gives the 3 on the replace button, which counts across both editors.
    EXPECT_EQ(editor()->getModel().getSearchResults(), 2);
    EXPECT_EQ(memoEditor->getModel().getSearchString(), u"cat");
    EXPECT_EQ(memoEditor->getModel().getSearchResults(), 1) << "the memo's hit too";
    EXPECT_EQ(bar->getReplaceAllButton()->getLabelText(), "Replace all 3");
    // Screen coordinates are used because the two windows need not share a parent, and positions
    // relative to different parents could not be compared.
    EXPECT_GE(bar->GetScreenRect().GetTop(), memoEditor->GetScreenRect().GetBottom())
        << "below the comment area";
    EXPECT_TRUE(toolBar->isSearchButSelected()) << "the tool bar's button follows";
    EXPECT_FALSE(editor()->isCaretShown());
    katest::saveScreenshot(frame, "text-view-search-bar");

    // Escape has to reach the search field, so its inner text control must have the focus before
    // the key is sent.
    ASSERT_TRUE(
        katest::waitFor([&] { return wxWindow::FindFocus() == bar->getSearchField()->textCtrl; }));
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(katest::waitFor([&] { return !bar->IsShown(); }));
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == editor(); }))
        << "the focus returns to the transcript";
    EXPECT_FALSE(toolBar->isSearchButSelected());
    EXPECT_TRUE(editor()->getModel().getSearchString().empty()) << "closing clears the hits";
}

TEST_F(TextViewAreaTest, TheEditorShowsTheQuotesOfAIImpulsesAndTheirFollowUp) {
    // Builds the chain the quote is drawn from: a comment on the text's first four units, an
    // impulse holding the answer as the comment's memo, and a meta info range naming the model
    // behind the answer. All of it is registered before the editor gets the impulse.
    auto comment = std::make_shared<AIComment>(text, Range(0, 4));
    PassageRegistry::insert(std::static_pointer_cast<Comment>(comment), false);
    auto impulse = std::make_shared<AIImpuls>(comment, project);
    const kastr answer = u"An answer of the assistant.";
    impulse->setContent(answer, Document::computeParaStarts(answer));
    comment->addMemo(impulse);
    DocumentRegistry::insert(impulse, -1, project, false);
    // The range spans the whole answer, from 0 to its size, so every unit of it is attributed to
    // the model.
    PassageRegistry::insert(
        PassageRegistry::createMetaInfoRange(
            impulse, Range(0, int(answer.size())),
            MetaInfoRegistry::createAndInsertAIMetaInfo(
                std::make_shared<LLM>(LLM{1, "Assistant", "a-3", "1", "0"}), project)),
        false);
    show(text);
    ASSERT_TRUE(katest::waitFor([&] { return editor()->IsShownOnScreen(); }));
    // Hands the impulse directly to the editor in place of the filter's text, then renders it
    // explicitly before the blocks are read.
    editor()->setData({DocRange(impulse, Range(0, 0))});
    editor()->renderAll(false, kastr());
    // The quote and follow-up rectangles are read from the last block; the ASSERT guards against
    // an editor without blocks.
    Block* last = Block::getLastBlock(editor()->getModel().getStartBlock());
    ASSERT_TRUE(last);
    EXPECT_NE(last->getQouteRect(), NULL_RECT) << "a new editor would show no impulse quote";
    EXPECT_NE(last->getFollowUpRect(), NULL_RECT);
    // The label starts with "a-3", the third value given to the LLM above, not with its name
    // "Assistant".
    EXPECT_EQ(editor()->getModel().getQuotePolicy()->generateLabel(*last), u"a-3 System prompt");
}

// The painted preview replaces the editor on its own page while switched on: it shows the
// filter's text, follows the filter while the editor stays as it was, and hiding it refills the
// editor from the filter.
TEST_F(TextViewAreaTest, ThePaintedPreviewTakesTheEditorsPlaceWhileSwitchedOn) {
    // The second argument gives the number of blocks, as the counts 3 and 5 checked below show.
    // They differ, so a preview that failed to follow the filter would be noticed.
    auto first = makeLongText(u"First", 3);
    auto second = makeLongText(u"Second", 5);
    show(first);
    ASSERT_EQ(shownDocuments(), std::vector<const Document*>{first.get()});
    EXPECT_EQ(view->getPGFEditorPreview(), nullptr) << "made only when first needed";

    view->showPGFEditorPreview();
    PGFEditorPreviewPanel* preview = view->getPGFEditorPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetParent(), view->getPage(Page::PGF_TEXT));
    EXPECT_EQ(page(), Page::PGF_TEXT);
    EXPECT_TRUE(preview->isPopulated());
    EXPECT_EQ(preview->getShownDocuments(), (std::vector<std::shared_ptr<Document>>{first}));
    EXPECT_EQ(preview->getBlockCount(), 3);
    katest::processEvents();
    EXPECT_TRUE(preview->IsShownOnScreen());
    EXPECT_GT(preview->GetSize().y, view->GetSize().y / 2) << "it fills its page";

    // Another text: the preview follows, the editor is not refilled.
    show(second);
    EXPECT_EQ(preview->getShownDocuments(), (std::vector<std::shared_ptr<Document>>{second}));
    EXPECT_EQ(preview->getBlockCount(), 5);
    // The editor still holds the first text although the filter has moved on: while the preview is
    // enabled only the preview follows.
    EXPECT_EQ(shownDocuments(), std::vector<const Document*>{first.get()});
    // No text: the information page, the preview empty.
    view->getSingleFilter()->clear();
    EXPECT_EQ(page(), Page::TRANSCRIPTION_INFO);
    EXPECT_FALSE(preview->isPopulated());
    // The preview flag survives the empty filter, so a new text leads straight back to the preview
    // page without another toggle.
    show(second);
    EXPECT_EQ(page(), Page::PGF_TEXT);

    // Hiding it: the editor shows the filter's text again, the preview holds nothing.
    view->togglePGFEditorPreview();
    EXPECT_FALSE(view->isPGFEditorPreviewEnabled());
    EXPECT_EQ(page(), Page::TRANSCRIPTION_TEXT);
    EXPECT_FALSE(preview->isPopulated());
    EXPECT_EQ(shownDocuments(), std::vector<const Document*>{second.get()});
    EXPECT_EQ(view->getPGFEditorPreview(), preview) << "the panel is kept for the next time";
    // The filter does not change between these toggles, so the preview must fill itself from the
    // filter's present text when switched on.
    view->togglePGFEditorPreview();
    EXPECT_TRUE(view->isPGFEditorPreviewEnabled());
    EXPECT_TRUE(preview->isPopulated());

    // A preview edit goes to the text by command; the hidden editor shows it when it returns.
    preview->setCaret(second.get(), 0, false);
    // The caret is at position 0, so the letter lands in front of the text and becomes its first
    // unit. The document changes at once; the editor is checked only after the preview is hidden.
    preview->insertTextAtCaret(L"Q");
    EXPECT_EQ(second->getContent()[0], u'Q');
    view->hidePGFEditorPreview();
    ASSERT_NE(editor()->getModel().getStartBlock(), nullptr);
    EXPECT_EQ(editor()->getModel().getStartBlock()->getStyledText().getText().substr(0, 1), u"Q");
}

// The developer hotkey Ctrl+Shift+L toggles the preview of the main window's text view through
// the toggle the main window installs, and reports the new state; without a main window or a
// toggle it reports the text view unavailable.
TEST_F(TextViewAreaTest, TheDeveloperHotkeyTogglesThePreviewOfTheMainWindowsTextView) {
    show(text);
    // Looks up the hotkey by its key code, runs its action once and returns what it wrote to
    // stderr. If there is no such hotkey it returns a text that matches none of the expectations,
    // so the test fails with a readable message.
    const auto hotkey = [] {
        for (const TestHotkeyDef& def : TestHotkeyController::TEST_HOTKEYS)
            if (def.keyCode == 'L') {
                testing::internal::CaptureStderr();
                def.action();
                return testing::internal::GetCapturedStderr();
            }
        return std::string("no hotkey L");
    };
    // Returns the new state, or an empty optional when there is no text view. The function
    // captures this test and is stored outside it, so it must be removed before the test ends.
    TestHotkeyController::setEditorPreviewToggle([this]() -> std::optional<bool> {
        view->togglePGFEditorPreview();
        return view->isPGFEditorPreviewEnabled();
    });
    // The toggle is installed but must not be called without a main window: the report says
    // unavailable and the preview stays off.
    EXPECT_EQ(hotkey(), "[PGF EditorPreview] TextViewArea not available\n") << "no main window";
    EXPECT_FALSE(view->isPGFEditorPreviewEnabled());
    {
        // The main window exists only within this block, which separates the two situations. The
        // first press turns the preview on, the second off again.
        RecordingMainWindow mainWindow;
        EXPECT_EQ(hotkey(), "[PGF EditorPreview] ON\n");
        EXPECT_TRUE(view->isPGFEditorPreviewEnabled());
        EXPECT_EQ(page(), Page::PGF_TEXT);
        EXPECT_EQ(hotkey(), "[PGF EditorPreview] OFF\n");
        EXPECT_EQ(page(), Page::TRANSCRIPTION_TEXT);
        // Replaces the toggle by one that returns no state, the second way to the unavailable
        // report, this time with a main window present.
        TestHotkeyController::setEditorPreviewToggle([] { return std::optional<bool>(); });
        EXPECT_EQ(hotkey(), "[PGF EditorPreview] TextViewArea not available\n")
            << "a main window without a text view";
    }
    // Removes the stored function, so that no later hotkey call in this process can reach objects
    // of this test.
    TestHotkeyController::setEditorPreviewToggle({});
}
