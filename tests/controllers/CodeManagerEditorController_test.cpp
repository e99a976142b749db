// Coding from the code manager: a real editor beside a real code manager on a project made
// with commands; the editor's selections put the manager into its coding mode, a real click on
// a code's row codes them in one undo step and the underline shows in the editor.

#include "managers/ManagerTestSupport.h"

#include "KeyCatchers.h"

#include "commands/CodeCommand.h"
#include "commands/PassageCommand.h"
#include "common/window_pixels.h"
#include "controllers/CodeManagerEditorController.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "editor/CodeAssignmentDlg.h"
#include "editor/Editor.h"
#include "editor/EditorSyncController.h"
#include "editorcore/EditorModel.h"
#include "editorcore/PassageHandles.h"
#include "entityrows/PaintedCode.h"
#include "gui/GlobalEventManager.h"
#include "managers/CodeManager.h"
#include "uihooks/UiHook.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"
#include "utils/Range.h"

#include <wx/sizer.h>

#include <string>

using namespace mgrtest;

namespace {

// Includes EDITOR_STYLE_ALLOW_CODING; tests mask that flag out to get an editor that differs in
// nothing else.
constexpr int CODING_EDITOR_STYLE = 0x434;

/// Records the hints; a hint asked once counts as silenced by the user afterwards ("never show
/// again" ticked), as the message box stores it.
class HintRecorder : public UserMessages {
public:
    // Records the key before it silences, so asked holds the messages that were really shown and
    // its size is the number of hints the user would have seen.
    int ask(const UserMessage& message) override {
        asked.push_back(message.hintKey.utf8_string());
        silenced = true;
        return wxID_OK;
    }
    // An empty result means that no answer is stored and the message has to be asked. After the
    // first ask it is wxID_OK for every message, whatever its key.
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return silenced ? std::optional<int>(wxID_OK) : std::nullopt;
    }
    std::vector<std::string> asked;
    bool silenced = false;
};

// Returns true when the key passes on to its normal target and false when a catcher swallowed it.
bool pressKey(int keyCode, bool ctrl) {
    return katest::pressKeyThroughCatchers(keyCode, ctrl);
}

class CodeManagerEditorControllerTest : public ManagerFixture {
protected:
    // Builds the smallest project that can be coded, one text and one code, and leaves the editor
    // active with nothing selected. The text "alpha beta gamma delta" has its words at 0 to 4, 6
    // to 9, 11 to 15 and 17 to 21, 22 characters in all.
    void SetUp() override {
        ManagerFixture::SetUp();
        frame->SetSize(wxSize(900, 600));
        const kastr content = u"alpha beta gamma delta";
        Command::execute(DocumentCommand::createNewTextCommand(
            u"T", content, Document::computeParaStarts(content), nullptr, project));
        text = DocumentRegistry::getText(project, u"T");
        Command::execute(CodeCommand::createNewCodeCommand(u"C", project->getRootCode(), -1));
        code = CodeRegistry::getRecent();
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        editor = new Editor(frame, wxID_ANY);
        editor->setEditorStyle(CODING_EDITOR_STYLE);
        manager = CodeManager::create(frame);
        manager->getCanvas()->setClickInterval(150);
        row->Add(editor, 1, wxEXPAND);
        row->Add(manager, 0, wxEXPAND);
        manager->SetMinSize(wxSize(300, -1));
        frame->SetSizer(row);
        // Each test owns its controller, so a waiting editor from one test cannot reach the next.
        controller = std::make_unique<CodeManagerEditorController>();
        controller->setCodeManager(manager);
        ASSERT_TRUE(katest::showAndWait(frame));
        frame->Layout();
        manager->initManager();
        editor->setData({DocRange(text, Range(0, 0))});
        editor->renderAll(false, kastr());
        editor->activate(true);
        katest::processEvents();
    }
    // The controller goes first, while the editor and the manager it is connected to still exist.
    void TearDown() override {
        controller.reset();
        ManagerFixture::TearDown();
    }
    // Makes one selection from `from` up to but not including `to`, so 6 and 10 give "beta". Any
    // earlier selection is replaced.
    void selectWord(int from, int to) {
        EditorModel& model = editor->getModel();
        model.clearSelections();
        model.addSelection(text, from, to);
        model.selectCurrentSelection();
    }
    std::shared_ptr<Code> newCodeCalled(const kastr& name) {
        Command::execute(CodeCommand::createNewCodeCommand(name, project->getRootCode(), -1));
        return CodeRegistry::getRecent();
    }
    // Asks for a range of one character, so a coding counts when it covers that position. Nothing
    // here sorts the names; a test that expects several of them sorts first.
    std::vector<kastr> codesOn(int position) const {
        std::vector<kastr> names;
        for (const auto& c : PassageRegistry::getCodings(text.get(), Range(position, 1)))
            names.push_back(c->getCode()->getName());
        return names;
    }
    void selectTwoWords() {
        // As a selecting gesture does: the earlier selections end first.
        EditorModel& model = editor->getModel();
        model.clearSelections();
        model.addSelection(text, 0, 5);
        model.addSelection(text, 6, 10);
        model.selectCurrentSelection();
    }
    // Looks the row up by what the canvas has painted, so a code just created needs its events run
    // before it can be clicked. A failed ASSERT leaves this helper but not the calling test.
    void clickRow(const std::shared_ptr<Code>& c) {
        const std::optional<PaintedScope> scope =
            scopeOf(manager->getCanvas(), c->getId(), Manager::ROW_SCOPE);
        ASSERT_TRUE(scope);
        clickScope(manager->getCanvas(), *scope);
    }
    unsigned countOf(const std::shared_ptr<Code>& c) const {
        PaintedCode* row = manager->rowOf(c->getId());
        // A missing row gives a number no test expects, so it fails the comparison instead of
        // passing as a count of zero.
        return row ? row->getItemCount() : 9999u;
    }
    // Writes each coding as start+length: "beta" becomes "6+4", not "6+10".
    std::vector<std::string> codedRanges() const {
        std::vector<std::string> out;
        for (const auto& c : PassageRegistry::getCodings(text.get()))
            out.push_back(std::to_string(c->getRange().getStart()) + "+" +
                          std::to_string(c->getRange().getLength()));
        return out;
    }

    /// The passage on the handles as the code assignment popup leaves it, the popup still open.
    void handle(const std::shared_ptr<Passage>& passage) {
        // The selections are cleared first so that the passage alone can put the manager into its
        // coding mode. The notification tells the listeners about it; setting the passage and
        // opening the popup are separate steps.
        EditorModel& model = editor->getModel();
        model.clearSelections();
        model.getPassageHandler()->setPassage(passage);
        model.notifyCodingSelected();
        CodeAssignmentDlg* popup = editor->getCodeAssignmentPopup();
        popup->setPassages({passage});
        popup->prepareLayout();
        popup->open();
    }
    std::shared_ptr<Passage> handled() const {
        return editor->getModel().getPassageHandler()->getPassage();
    }
    /// Holds Ctrl (or nothing) on the display while `act` runs, as the controller reads it.
    void withCtrl(bool ctrl, const std::function<void()>& act) {
        if (!ctrl) {
            act();
            return;
        }
        // A simulated key reaches the display with a delay. The first wait makes sure `act` sees
        // Ctrl held, the second that it does not leak into the next step.
        wxUIActionSimulator sim;
        sim.KeyDown(WXK_CONTROL);
        ASSERT_TRUE(katest::waitFor([] { return wxGetKeyState(WXK_CONTROL); }));
        act();
        sim.KeyUp(WXK_CONTROL);
        ASSERT_TRUE(katest::waitFor([] { return !wxGetKeyState(WXK_CONTROL); }));
    }

    std::shared_ptr<Text> text;
    std::shared_ptr<Code> code;
    Editor* editor = nullptr;
    CodeManager* manager = nullptr;
    std::unique_ptr<CodeManagerEditorController> controller;
};

TEST_F(CodeManagerEditorControllerTest, SelectionsSetTheCodingModeAndClearingEndsIt) {
    EXPECT_FALSE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK));
    selectTwoWords();
    EXPECT_TRUE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK));
    // An empty optional means that no editor waits for a code, so it is tested before it is read.
    ASSERT_TRUE(controller->getWaitingEditor());
    EXPECT_EQ(*controller->getWaitingEditor(), editor);
    editor->getModel().clearSelections();
    EXPECT_FALSE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK));
    EXPECT_FALSE(controller->getWaitingEditor());

    // The mode has to be on again here, or its absence after the deactivation would prove nothing.
    selectTwoWords();
    editor->activate(false);
    EXPECT_FALSE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK)) << "INACTIVE releases it";

    // Active again, with the coding flag as the one thing missing, so the deactivation above
    // cannot be the reason that the mode stays off.
    editor->activate(true);
    editor->setEditorStyle(CODING_EDITOR_STYLE & ~EDITOR_STYLE_ALLOW_CODING);
    selectTwoWords();
    EXPECT_FALSE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK))
        << "an editor without the coding flag waits for no code";
}

TEST_F(CodeManagerEditorControllerTest, AClickOnACodeRowCodesBothWordsInOneUndoStep) {
    // Drawn before anything is selected or coded. The later images are compared with it, once to
    // see the underline appear and once to see it go.
    const wxImage plain = katest::drawToImage(editor);
    const unsigned before = countOf(code);
    selectTwoWords();
    clickRow(code);
    // The click travels through the event queue, so the codings are waited for; the checks that
    // follow rely on the same click having been handled.
    ASSERT_TRUE(katest::waitFor([&] { return codedRanges().size() == 2; }));
    EXPECT_EQ(codedRanges(), (std::vector<std::string>{"0+5", "6+4"}));
    EXPECT_EQ(countOf(code), before + 2);
    EXPECT_FALSE(editor->getModel().hasSelections()) << "the click clears the selections";
    EXPECT_FALSE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK));
    EXPECT_TRUE(katest::waitFor([&] { return editor->HasFocus(); })) << "the focus goes back";
    EXPECT_TRUE(manager->getData().selection.empty()) << "the click selected no code";
    EXPECT_EQ(EditorModel::getLastCodingCode(), code) << "the coding hotkey codes with it now";
    // This value is static and outlives the test, so it is reset before another test can pick up a
    // code of this project.
    EditorModel::setLastCodingCode(nullptr);

    // Compares the raw image data, three bytes for each pixel, so a single changed pixel makes two
    // images differ.
    const auto pixels = [](const wxImage& image) {
        return std::string(reinterpret_cast<const char*>(image.GetData()),
                           static_cast<std::size_t>(image.GetWidth()) * image.GetHeight() * 3);
    };
    // Repainting follows the coding with a delay, so the editor is drawn again until it differs.
    EXPECT_TRUE(katest::waitFor([&] {
        return pixels(katest::drawToImage(editor)) != pixels(plain);
    })) << "the underline shows";

    // The click made two codings, so an empty list after a single undo shows that both were one
    // step.
    undo();
    katest::processEvents();
    EXPECT_TRUE(codedRanges().empty()) << "one undo removes both codings";
    EXPECT_EQ(countOf(code), before);
    EXPECT_TRUE(katest::waitFor([&] {
        return pixels(katest::drawToImage(editor)) == pixels(plain);
    })) << "and the underline goes";
}

TEST_F(CodeManagerEditorControllerTest, CtrlOrShiftKeepTheSelectionsAndALockedRangeRefuses) {
    // The two keys have the same effect here: the codings are made, but the selections and the
    // coding mode stay for a further click.
    for (const int key : {WXK_CONTROL, WXK_SHIFT}) {
        SCOPED_TRACE(key);
        selectTwoWords();
        wxUIActionSimulator sim;
        sim.KeyDown(key);
        ASSERT_TRUE(katest::waitFor([&] { return wxGetKeyState(static_cast<wxKeyCode>(key)); }));
        // The held key is read from the display, as the controller reads it.
        EXPECT_FALSE(manager->notifyCodeClick(code)) << "the click is handled";
        sim.KeyUp(key);
        ASSERT_TRUE(katest::waitFor([&] { return !wxGetKeyState(static_cast<wxKeyCode>(key)); }));
        ASSERT_TRUE(katest::waitFor([&] { return codedRanges().size() == 2; }));
        EXPECT_EQ(editor->getModel().getSelections().size(), 2u);
        EXPECT_TRUE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK));
        // Takes the codings back so that the second key also starts from an uncoded text.
        undo();
        ASSERT_TRUE(codedRanges().empty());
    }

    // Locks positions 7 and 8, inside "beta". "alpha" at 0 to 4 is free, yet it must not be coded
    // either, because the click applies to both words or to neither.
    const CodingRangeLock lock(text->getId(), Range(7, 2));
    DataLockRegistry::getInstance().addLocks({&lock});
    selectTwoWords();
    ASSERT_TRUE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK));
    EXPECT_FALSE(manager->notifyCodeClick(code)) << "the click is handled";
    EXPECT_TRUE(codedRanges().empty()) << "a locked range refuses the whole click";
    EXPECT_EQ(editor->getModel().getSelections().size(), 2u);
    // The registry is a singleton, so a lock left behind would refuse codings in later tests.
    DataLockRegistry::getInstance().releaseLocksInConflict(lock);
}

TEST_F(CodeManagerEditorControllerTest, NoCodingWithoutActiveCodingEditorOrForTheMemoCode) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<std::shared_ptr<Code>()> clicked;
    };
    // In each case one condition for coding is missing. The click must then be left to the
    // manager's other slots, which is what a true result from notifyCodeClick means.
    const Case cases[] = {
        {"no active editor", [&] { editor->activate(false); }, [&] { return code; }},
        {"editor without the coding flag",
         [&] { editor->setEditorStyle(CODING_EDITOR_STYLE & ~EDITOR_STYLE_ALLOW_CODING); },
         [&] { return code; }},
        {"the memo code", [] {}, [&] { return project->getMemoCode(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores what the previous case took away before anything is selected, since selecting
        // in an editor without the flag or without activation sets no mode.
        editor->setEditorStyle(CODING_EDITOR_STYLE);
        editor->activate(true);
        selectTwoWords();
        c.arrange();
        // Two of the arrangements leave the manager without its coding mode. The bit is added by
        // hand, keeping the other modes, so that the controller has to refuse the click on its own
        // grounds.
        manager->setMode(static_cast<CodeManagerMode>(
            manager->getMode() | static_cast<int>(CodeManagerMode::CODE_ON_CLICK)));
        const std::shared_ptr<Code> clicked = c.clicked();
        ASSERT_TRUE(manager->notifyCodeClick(clicked)) << "NEXT_SLOT";
        EXPECT_TRUE(codedRanges().empty());
        editor->getModel().clearSelections();
    }
}

TEST_F(CodeManagerEditorControllerTest, MoreCodingsThanUnderlinesShowTheHintUntilSilenced) {
    HintRecorder hints;
    ScopedUiHook<UserMessages> hook(hints);
    editor->setShowUnderlines(true);
    // With room for two underlines, the third coding over the same word is the first that cannot
    // be shown.
    editor->setMaxUnderlines(2);
    ASSERT_EQ(editor->getModel().getMaxUnderlines(), 2);
    const std::shared_ptr<Code> second = newCodeCalled(u"Second");
    const std::shared_ptr<Code> third = newCodeCalled(u"Third");
    const std::shared_ptr<Code> fourth = newCodeCalled(u"Fourth");
    katest::processEvents();

    struct Step {
        std::shared_ptr<Code> code;
        std::size_t hints;
    };
    // The numbers are running totals. The first two codings fit, the third brings the hint, and
    // the fourth does not fit either but finds the hint silenced, so the total stays at 1.
    const Step steps[] = {{code, 0}, {second, 0}, {third, 1}, {fourth, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.code->getName().size());
        // Selected anew for each step, because a click without Ctrl or Shift clears the selection.
        selectWord(0, 5);
        EXPECT_FALSE(manager->notifyCodeClick(step.code));
        EXPECT_EQ(hints.asked.size(), step.hints);
    }
    // Position 2 lies in "alpha"; all four codings exist, so the hint warns but does not prevent
    // the coding.
    EXPECT_EQ(codesOn(2).size(), 4u);
    EXPECT_EQ(hints.asked.front(), PREFID_CODING_NOT_VISIBLE_HINT);
}

TEST_F(CodeManagerEditorControllerTest, NewCodesTakeTheInVivoNameAndCodeTheWaitingSelection) {
    selectWord(6, 10);
    EXPECT_EQ(controller->getInvivoName(), "beta");
    // No dialog or click is involved: the action alone makes the code, names it after the selected
    // word and codes that word with it.
    manager->notifyCodeManagerAction(CodeManagerAction::NEW_CODE);
    const std::shared_ptr<Code> made = CodeRegistry::getRecent();
    // Without this check a failed creation would leave the old code as the recent one and show up
    // later as a wrong name.
    ASSERT_NE(made, code);
    EXPECT_EQ(made->getName(), u"beta");
    EXPECT_EQ(codesOn(7), std::vector<kastr>{u"beta"}) << "the click flag coded the selection";

    // The waiting selection ends with SELECTIONS_CLEARED, and with it the name.
    selectWord(0, 5);
    // With no selection waiting there is neither a name to take nor a range to code, so the next
    // code gets the default name and position 2 stays uncoded.
    editor->getModel().clearSelections();
    EXPECT_EQ(controller->getInvivoName(), "");
    manager->notifyCodeManagerAction(CodeManagerAction::NEW_CODE);
    EXPECT_EQ(CodeRegistry::getRecent()->getName(), Converter::wxstr2kastr(uiText("UNNAMED_CODE")));
    EXPECT_TRUE(codesOn(2).empty());

    // The manager's new subcode takes the name too and codes the waiting selection with it.
    selectWord(11, 16);
    manager->newSubcode(code);
    const std::shared_ptr<Code> subcode = CodeRegistry::getRecent();
    EXPECT_EQ(subcode->getName(), u"gamma");
    // The selection decides the name and the coding, while the parent remains the code that was
    // passed in.
    EXPECT_EQ(subcode->getParent(), code);
    EXPECT_EQ(codesOn(12), std::vector<kastr>{u"gamma"});
}

TEST_F(CodeManagerEditorControllerTest, TheNewCodeHotkeyWorksInTheAnalysisModeOnly) {
    const std::size_t before = CodeRegistry::getCodes(project).size();
    selectWord(11, 16);
    GlobalSwitch::getInstance()->setMode(TRANSCRIPTION);
    // Swallowed means that the key does nothing at all: it makes no code and does not reach the
    // editor either.
    EXPECT_FALSE(pressKey('N', true)) << "swallowed in the transcription mode";
    EXPECT_EQ(CodeRegistry::getCodes(project).size(), before);

    GlobalSwitch::getInstance()->setMode(ANALYSIS);
    // Selected again after the mode change, so the hotkey surely finds a waiting selection and the
    // new code takes its name.
    selectWord(11, 16);
    EXPECT_FALSE(pressKey('N', true));
    ASSERT_EQ(CodeRegistry::getCodes(project).size(), before + 1);
    EXPECT_EQ(CodeRegistry::getRecent()->getName(), u"gamma");
    EXPECT_EQ(codesOn(12), std::vector<kastr>{u"gamma"});
    EXPECT_TRUE(pressKey('M', true)) << "other keys pass on";

    // The dialog's place: centred 14 pixels below the caret's foot, or the default without one.
    editor->setCaretPosition(3, text, false);
    // The rectangle is filled when the caret is painted and would still be empty right after the
    // call.
    ASSERT_TRUE(katest::waitFor([&] { return !editor->getPaintedCaretRect().IsEmpty(); }));
    const wxRect caret = editor->getPaintedCaretRect();
    const wxPoint screen = editor->GetScreenPosition();
    // GetBottom is the last row inside the rectangle, so 1 is added to reach the foot. A caret at
    // y 10 with height 20 has its bottom at 29 and its foot at 30, which puts the point at 44 plus
    // the editor's screen position.
    EXPECT_EQ(CodeManagerEditorController::newCodeDialogPoint(*editor),
              wxPoint(caret.x + screen.x, caret.GetBottom() + 1 + screen.y + 14));
    editor->getModel().clearSelections();
    editor->clear();
    // wxPoint(-1, -1) is the wxWidgets default position, which leaves the placement to the system.
    EXPECT_EQ(CodeManagerEditorController::newCodeDialogPoint(*editor), wxPoint(-1, -1));
}

TEST_F(CodeManagerEditorControllerTest, AMemoEditorKeepsTheOthersOffTheCodeManagersClicks) {
    // This editor is disabled before the controller does anything, so it shows whether enabling
    // again is limited to the editors the controller disabled itself.
    auto* empty = new Editor(frame, wxID_ANY); // disabled while it is empty
    // The window id is what marks an editor as a memo editor for the controller; style and
    // document are the same as in the other one.
    auto* memo = new Editor(frame, CodeManagerEditorController::MEMO_EDITOR_ID);
    memo->setEditorStyle(CODING_EDITOR_STYLE);
    memo->setData({DocRange(text, Range(0, 0))});
    ASSERT_TRUE(editor->IsEnabled());
    ASSERT_FALSE(empty->IsEnabled());
    KaCanvas* canvas = manager->getCanvas();

    // A permanent editor active: nothing is disabled.
    canvas->notifyKaCanvasAction(KaCanvasAction::MOUSE_MOVED_ON_CANVAS);
    EXPECT_TRUE(editor->IsEnabled());

    // The memo editor is now the active one, so the same mouse movement that did nothing above
    // disables the other editor.
    memo->activate(true);
    canvas->notifyKaCanvasAction(KaCanvasAction::MOUSE_MOVED_ON_CANVAS);
    EXPECT_FALSE(editor->IsEnabled());
    EXPECT_TRUE(memo->IsEnabled());
    canvas->notifyKaCanvasAction(KaCanvasAction::MOUSE_LEFT_CANVAS);
    EXPECT_TRUE(editor->IsEnabled());
    EXPECT_FALSE(empty->IsEnabled()) << "an editor disabled by its own state stays so";

    canvas->notifyKaCanvasAction(KaCanvasAction::MOUSE_MOVED_ON_CANVAS);
    EXPECT_FALSE(editor->IsEnabled());
    // The key passes on (true), so the controller uses it as a signal without taking it from the
    // editor. This is the way back when the mouse never leaves the canvas.
    EXPECT_TRUE(pressKey('x', false));
    EXPECT_TRUE(editor->IsEnabled()) << "any key enables them again";
    EXPECT_FALSE(empty->IsEnabled());
}

TEST_F(CodeManagerEditorControllerTest, APassageOnTheHandlesTakesTheClickedCode) {
    const std::shared_ptr<Code> other = newCodeCalled(u"Other");
    katest::processEvents();
    const unsigned before = countOf(other);
    struct Case {
        const char* name;
        bool comment;
        bool ctrl;
        bool ownCode;
        std::vector<kastr> after; // the codes over "beta" after the click, sorted
    };
    // Without Ctrl the clicked code replaces the one on the passage, with Ctrl it comes in
    // addition. Clicking the code already there changes nothing, and a comment's range gets a
    // coding.
    const Case cases[] = {
        {"its own code", false, false, true, {u"C"}},
        {"another code recodes", false, false, false, {u"Other"}},
        {"Ctrl adds a second coding", false, true, false, {u"C", u"Other"}},
        {"a comment's range is coded", true, false, false, {u"Other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The passage is made by a command, so it is an undo step of its own below the one of the
        // click.
        std::shared_ptr<Passage> passage;
        if (c.comment)
            passage = PassageCommand::executeNewComment(text, Range(6, 4));
        else
            passage = PassageCommand::executeNewCoding(text, Range(6, 4), code);
        ASSERT_TRUE(passage);
        handle(passage);
        ASSERT_TRUE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK))
            << "a passage on the handles waits for a code as a selection does";
        ASSERT_TRUE(editor->getCodeAssignmentPopup()->isOpen());
        withCtrl(c.ctrl, [&] {
            EXPECT_FALSE(manager->notifyCodeClick(c.ownCode ? code : other)) << "handled";
        });
        std::vector<kastr> names = codesOn(7);
        // The order of codings over the same range is not fixed here, so the names are sorted to
        // match the table.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.after);
        EXPECT_FALSE(editor->getCodeAssignmentPopup()->isOpen()) << "the popup closes";
        if (c.ctrl) {
            auto moved = std::dynamic_pointer_cast<Coding>(handled());
            ASSERT_TRUE(moved) << "the handles moved to the new coding";
            EXPECT_EQ(moved->getCode(), other);
            EXPECT_EQ(countOf(other), before + 1);
        }
        // Clicking the passage's own code makes no undo step. An undo here would already remove
        // the passage and leave nothing for the one at the end of the case.
        if (!c.ownCode) {
            undo();
            std::vector<kastr> back = codesOn(7);
            EXPECT_EQ(back, c.comment ? std::vector<kastr>{} : std::vector<kastr>{u"C"})
                << "one undo takes the click back";
            if (c.ctrl) {
                auto first = std::dynamic_pointer_cast<Coding>(handled());
                ASSERT_TRUE(first) << "and puts the handles back on the first coding";
                EXPECT_EQ(first->getCode(), code);
            }
        }
        // The handles let go of the passage before the undo removes it, so they do not hold on to
        // a deleted one.
        editor->getModel().resetPassageHandler();
        undo(); // the passage made for the case
        ASSERT_TRUE(codesOn(7).empty());
        EXPECT_EQ(countOf(other), before);
    }
}

TEST_F(CodeManagerEditorControllerTest, ALockedRangeRefusesEveryPassagePath) {
    const std::shared_ptr<Code> other = newCodeCalled(u"Other");
    const std::shared_ptr<Passage> coding =
        PassageCommand::executeNewCoding(text, Range(6, 4), code);
    const std::shared_ptr<Passage> comment = PassageCommand::executeNewComment(text, Range(0, 5));
    ASSERT_TRUE(coding && comment);
    // Covers all 22 characters, so both "beta" and "alpha" are locked. It is added after the two
    // passages were made, since a lock refuses new codings.
    const CodingRangeLock lock(text->getId(), Range(0, 22));
    DataLockRegistry::getInstance().addLocks({&lock});
    // The three pairs take the three ways a click can change a passage: recoding it, adding a
    // second coding with Ctrl, and coding the range of a comment.
    for (const auto& [passage, ctrl] :
         {std::pair{coding, false}, std::pair{coding, true}, std::pair{comment, false}}) {
        SCOPED_TRACE(std::string(ctrl ? "Ctrl " : "") + (passage == coding ? "coding" : "comment"));
        handle(passage);
        withCtrl(ctrl, [&] { EXPECT_FALSE(manager->notifyCodeClick(other)); });
        EXPECT_EQ(codesOn(7), std::vector<kastr>{u"C"});
        EXPECT_TRUE(codesOn(2).empty());
        // The Ctrl click moves the handles when it succeeds, so finding them unmoved shows that
        // the refusal came before that step.
        EXPECT_EQ(handled(), passage) << "the handles stay";
    }
    DataLockRegistry::getInstance().releaseLocksInConflict(lock);
}

TEST_F(CodeManagerEditorControllerTest, APassageCodedOverTheUnderlinesShowsTheHint) {
    HintRecorder hints;
    ScopedUiHook<UserMessages> hook(hints);
    editor->setShowUnderlines(true);
    editor->setMaxUnderlines(2);
    const std::shared_ptr<Code> second = newCodeCalled(u"Second");
    const std::shared_ptr<Code> third = newCodeCalled(u"Third");
    const std::shared_ptr<Passage> coding =
        PassageCommand::executeNewCoding(text, Range(6, 4), code);
    // The passage starts with one coding. The Ctrl click adds the second, which still fits two
    // underlines; the next adds a third, which does not.
    handle(coding);
    withCtrl(true, [&] { manager->notifyCodeClick(second); });
    EXPECT_TRUE(hints.asked.empty()) << "two codings, two underlines";
    // The previous click moved the handles to its new coding, so they are put back on the first
    // one.
    handle(coding);
    withCtrl(true, [&] { manager->notifyCodeClick(third); });
    EXPECT_EQ(codesOn(7).size(), 3u);
    EXPECT_EQ(hints.asked, std::vector<std::string>{PREFID_CODING_NOT_VISIBLE_HINT});
}

TEST_F(CodeManagerEditorControllerTest, ADestroyedEditorReleasesItsWaitingSelection) {
    selectTwoWords();
    ASSERT_TRUE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK));
    // The editor goes while its selections still wait for a code. The controller must forget it
    // and end the mode by itself, or a later click on a code would reach a destroyed window.
    editor->Destroy();
    katest::processEvents();
    EXPECT_FALSE(controller->getWaitingEditor());
    EXPECT_FALSE(manager->isInMode(CodeManagerMode::CODE_ON_CLICK));
}

} // namespace
