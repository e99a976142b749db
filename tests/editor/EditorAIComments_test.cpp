// AI impulses and AI dialogs from the editor's AI menu in a real window against the in-process
// fake online service: the prompt dialog answered by real keys, the AI comment with its impulse
// in one undo step, the question written into the impulse, the conversation the fake receives,
// the impulse shown with the caret in it while the answer streams in, the refusals, the impulse
// without a prompt, the AI dialog request and the local-memo mode.
#include "FakeOnlineFacts.h"
#include "common/dialog_watchdog.h"
#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "common/window_pixels.h"
#include "services/ai/AIClientFixture.h"

#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "controls/KaButton.h"
#include "data/Comment.h"
#include "data/DataItemType.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/DocumentUtils.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "data/StyleList.h"
#include "editor/AIImpulsePromptDlg.h"
#include "editor/Editor.h"
#include "editor/SelectionOptionPanel.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/EditorRecords.h"
#include "editorcore/PassageHandles.h"
#include "export/KaProjectWriter.h"
#include "gui/CursorManager.h"
#include "prefs/FeatureController.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/Inits.h"
#include "services/ai/AIQueryClient.h"
#include "uihooks/AIDialogRequests.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "xml/XercesLibrary.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kEditorAICommentsRoute = "aiQueryWebSocket";
constexpr int EDITOR_AI_COMMENTS_STYLE =
    0x434 | EDITOR_STYLE_ALLOW_MEMOS | EDITOR_STYLE_ALLOW_PLAYBACK;

/// Records the editors' AI dialog requests.
struct RecordingDialogRequests : AIDialogRequests {
    struct Request {
        kastr title;
        std::shared_ptr<Text> text;
        Range range;
    };
    bool newDialogOnPassage(const kastr& title, const std::shared_ptr<Text>& text,
                            const Range& range) override {
        requests.push_back({title, text, range});
        return true;
    }
    std::vector<Request> requests;
};

/// The prompt dialog the editor opened, once it shows with the focus in its prompt editor.
AIImpulsePromptDlg* shownPromptDialog() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<AIImpulsePromptDlg*>(window))
            if (dialog->IsShownOnScreen() && wxWindow::FindFocus() == dialog->getPromptEditor())
                return dialog;
    return nullptr;
}

/// Runs the script on the prompt dialog once it is on screen (scheduled before the blocking
/// opening it answers).
class WhenPromptShown : public wxTimer {
public:
    explicit WhenPromptShown(std::function<void(AIImpulsePromptDlg*)> script)
        : script(std::move(script)) {
        Start(10);
    }
    void Notify() override {
        AIImpulsePromptDlg* dialog = shownPromptDialog();
        if (!dialog)
            return;
        Stop();
        ran = true;
        script(dialog);
    }
    std::function<void(AIImpulsePromptDlg*)> script;
    bool ran = false;
};

class EditorAICommentsTest : public aitest::AIClientFixture {
protected:
    void SetUp() override {
        AIClientFixture::SetUp();
        registerUiTextTables();
        Inits::setLanguage();
        fake_->setLlms({model(7, "Sage", "IMPULSE", 1), quick()});
        query_ = std::make_unique<AIQueryClient>(client_.get(), services());
        facts = std::make_shared<katest::FakeFacts>();
        OnlineServiceFacts::install(facts);
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        modes->enabledMode(TRANSCRIPTION);
        modes->enabledMode(ANALYSIS);
        modes->setMode(ANALYSIS);
        FeatureController* features = FeatureController::getInstance();
        impulseWasOn = features->isFeatureEnabled(FeatureId::AI_IMPULSE_CREATE);
        dialogWasOn = features->isFeatureEnabled(FeatureId::AI_DIALOG_CREATE);
        features->enableFeature(FeatureId::AI_IMPULSE_CREATE);
        features->enableFeature(FeatureId::AI_DIALOG_CREATE);
        previousRequests = AIDialogRequests::install(&dialogRequests);
        frame = new wxFrame(nullptr, wxID_ANY, "AI comments", wxPoint(30, 30), wxSize(760, 520));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        other = new wxWindow(frame, wxID_ANY, wxDefaultPosition, wxSize(-1, 20));
        frame->GetSizer()->Add(other, 0, wxEXPAND);
        editor = new Editor(frame, wxID_ANY);
        editor->setEditorStyle(EDITOR_AI_COMMENTS_STYLE);
        editor->setQueryClient(query_.get());
        frame->GetSizer()->Add(editor, 1, wxEXPAND);
        frame->Layout();
        ASSERT_TRUE(katest::showAndWait(frame));
        Command::execute(DocumentCommand::createNewTextCommand(
            u"Interview", CONTENT, Document::computeParaStarts(CONTENT), nullptr, project));
        text = DocumentRegistry::getText(project, u"Interview");
        ASSERT_TRUE(text);
        fillEditor();
    }
    /// The short impulse model of the one category the impulses with a prompt ask for.
    static kafake::Llm quick() {
        kafake::Llm llm = model(8, "Quick", "IMPULSE_SHORT", 2);
        llm.category = "ONE_LLM_SERENDIPITY";
        return llm;
    }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        katest::processEvents();
        AIDialogRequests::install(previousRequests);
        FeatureController* features = FeatureController::getInstance();
        const auto restore = [features](FeatureId id, bool on) {
            if (on)
                features->enableFeature(id);
            else
                features->disableFeature(id);
        };
        restore(FeatureId::AI_IMPULSE_CREATE, impulseWasOn);
        restore(FeatureId::AI_DIALOG_CREATE, dialogWasOn);
        OnlineServiceFacts::install(nullptr);
        query_.reset();
        AIClientFixture::TearDown();
    }

    void fillEditor() {
        editor->setData({DocRange(text, Range(0, 0))});
        editor->renderAll(false, kastr());
        editor->Refresh();
        editor->Update();
        other->SetFocus();
    }
    /// The range becomes the active selection and the handled passage; the bar shows beside
    /// it after the paint.
    void select(const Range& range) {
        EditorModel& m = editor->getModel();
        m.clearSelections();
        m.addSelection(text, range);
        m.selectCurrentSelection();
        m.getPassageHandler()->setPassage(m.getSelections().back());
        editor->Refresh(false);
        editor->Update();
        katest::processEvents();
    }
    /// The AI menu's item as the menu sends it: a button event queued at the bar, which
    /// passes it on to the editor.
    void pressItem(int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        editor->getSelectionOptionPanel()->GetEventHandler()->AddPendingEvent(event);
        katest::processEvents();
    }
    std::vector<std::shared_ptr<Comment>> aiComments() const {
        std::vector<std::shared_ptr<Comment>> out;
        for (const auto& comment : PassageRegistry::getComments(text.get()))
            if (std::dynamic_pointer_cast<AIComment>(comment))
                out.push_back(comment);
        return out;
    }
    std::shared_ptr<AIImpuls> onlyImpulse() const {
        const auto comments = aiComments();
        if (comments.size() != 1)
            return nullptr;
        const auto memos = comments.front()->getMemos(Memoable::memosAndImpulses());
        return memos.size() == 1 ? std::dynamic_pointer_cast<AIImpuls>(memos.front()) : nullptr;
    }
    /// The impulse of the AI comment over the range, or null.
    std::shared_ptr<AIImpuls> onlyImpulseOf(const Range& range) const {
        for (const auto& comment : aiComments())
            if (comment->getRange() == range) {
                const auto memos = comment->getMemos(Memoable::memosAndImpulses());
                if (memos.size() == 1)
                    return std::dynamic_pointer_cast<AIImpuls>(memos.front());
            }
        return nullptr;
    }
    /// The project as its writer saves it to a file, without the modification times.
    std::string savedFile(const std::string& name) const {
        // The writer validates against the schema; the library lives to the end of the process.
        static const bool xmlReady = XercesLibrary::initXerces();
        EXPECT_TRUE(xmlReady);
        const auto path = folder / (name + ".xml");
        std::string error;
        EXPECT_TRUE(KaProjectWriter::writeKaProjectFile(project, path, &error)) << error;
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        static const std::regex modified(R"( modifiedUTC="[^"]*")");
        return std::regex_replace(bytes.str(), modified, "");
    }
    std::string conversationOf(const std::string& request) {
        return jq(request, "[.llmId, [.conversation[] | [.originType, .content]]] | tojson");
    }
    /// "You: " as the impulse starts with it.
    static kastr label() { return Converter::wxstr2kastr(uiText("YOU")) + u": "; }

    /// Three paragraphs; "second" is the first word of the second one, "third" of the third.
    inline static const kastr CONTENT =
        u"first words here\u2029second words of it\u2029third words to end";

    std::unique_ptr<AIQueryClient> query_;
    std::shared_ptr<katest::FakeFacts> facts;
    RecordingDialogRequests dialogRequests;
    AIDialogRequests* previousRequests = nullptr;
    bool impulseWasOn = false;
    bool dialogWasOn = false;
    wxFrame* frame = nullptr;
    wxWindow* other = nullptr;
    Editor* editor = nullptr;
    std::shared_ptr<Text> text;
    katest::TempDir folder;
    wxUIActionSimulator sim;
};

TEST_F(EditorAICommentsTest, TheImpulseItemAsksForThePromptAndCreatesTheImpulseInOneUndoStep) {
    katest::DialogWatchdog watchdog;
    fake_->addStreamScript(kEditorAICommentsRoute,
                           {send(R"({"responseCode":"BEGIN_OF_STREAM","llmId":8})"),
                            send("Look closer.", 300), send(aitest::kEnd)});
    const Range passage(17, 18); // "second words of it"
    select(passage);
    ASSERT_TRUE(editor->getSelectionOptionPanel()->IsShown());
    const std::size_t undoBefore = stack()->getUndoList().size();
    WhenPromptShown script([this](AIImpulsePromptDlg* dialog) {
        EXPECT_EQ(dialog->getSourceText()->getContent(), u"second words of it")
            << "the source shows exactly the passage";
        sim.Text("Why so");
        katest::waitFor([dialog] { return dialog->getSendButton()->IsEnabled(); });
        katest::clickAt(sim, katest::centreOf(dialog->getSendButton()));
    });
    pressItem(SelectionOptionPanel::ID_AI_IMPULSE);
    ASSERT_TRUE(script.ran);

    // The comment and its impulse; the question stands in the impulse.
    const auto comments = aiComments();
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments.front()->getRange(), passage);
    const std::shared_ptr<AIImpuls> impulse = onlyImpulse();
    ASSERT_TRUE(impulse);
    const kastr question = label() + u"Why so\u2029";
    EXPECT_EQ(impulse->getContent().substr(0, question.size()), question);
    const StyleList& styles = impulse->getStyles();
    for (int i = 0; i < static_cast<int>(label().size()); ++i)
        EXPECT_EQ(styles.getStyle(i) & STYLE_BOLD, STYLE_BOLD) << "bold at " << i;
    EXPECT_EQ(styles.getStyle(static_cast<int>(label().size())) & STYLE_BOLD, 0) << "the prompt";
    EXPECT_TRUE(DocumentUtils::validateParagraphs(*impulse));

    // The query: the passage's turn numbered from its paragraph, then the user's prompt.
    ASSERT_TRUE(
        katest::waitFor([this] { return requestTexts(kEditorAICommentsRoute).size() == 1u; }));
    EXPECT_EQ(conversationOf(requestTexts(kEditorAICommentsRoute)[0]),
              "[8,[[\"TEXT\",\"[2] second words of it\"],[\"USER\",\"Why so\xE2\x80\xA9\"]]]\n");

    // Shown below its line with the caret behind the answer's label, where the answer goes,
    // and the focus here; the rest cleared.
    const EditorModel& m = editor->getModel();
    EXPECT_EQ(m.getCaretPosition().getDocument(), impulse);
    EXPECT_EQ(m.getCaretPosition().getStart(), static_cast<int>((question + u"Quick: ").size()));
    EXPECT_TRUE(Block::findFirstBlockForDoc(m.getStartBlock(), impulse.get()));
    EXPECT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == editor; }));
    EXPECT_FALSE(editor->hasSelections());
    EXPECT_FALSE(editor->getSelectionOptionPanel()->IsShown());
    EXPECT_FALSE(CursorManager::getInstance().isCursorSet()) << "the busy cursor is gone";

    // The answer streams in behind the question; the caret goes on behind it.
    ASSERT_TRUE(katest::waitFor(
        [&] { return !query_->pendingQuery(impulse) && !query_->isOpening(impulse); }));
    const kastr answered = impulse->getContent();
    EXPECT_EQ(answered, question + u"Quick: Look closer.");
    EXPECT_EQ(m.getCaretPosition().getDocument(), impulse);
    EXPECT_EQ(m.getCaretPosition().getStart(), static_cast<int>(answered.size()));

    // The answer is no undo step: one undo takes back what the user did, the comment, the
    // impulse and its question, and the answer goes with its impulse; redo brings the impulse
    // back with the question and the answer, and the saved project is the one before the undo.
    const std::string savedBefore = savedFile("before");
    EXPECT_NE(savedBefore.find("Look closer."), std::string::npos);
    stack()->undo();
    katest::processEvents();
    EXPECT_EQ(stack()->getUndoList().size(), undoBefore) << "one undo step";
    EXPECT_TRUE(aiComments().empty());
    EXPECT_LT(DocumentRegistry::getIndex(impulse.get()), 0);
    stack()->redo();
    katest::processEvents();
    const std::shared_ptr<AIImpuls> back = onlyImpulse();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getContent(), answered);
    EXPECT_EQ(savedFile("after"), savedBefore);
    EXPECT_FALSE(watchdog.fired);
}

TEST_F(EditorAICommentsTest, ACancelledPromptCreatesNothingAndKeepsTheSelections) {
    katest::DialogWatchdog watchdog;
    struct Case {
        const char* name;
        std::function<void(AIImpulsePromptDlg*)> close;
    };
    const std::vector<Case> cases = {
        {"Cancel",
         [this](AIImpulsePromptDlg* d) {
             katest::clickAt(sim, katest::centreOf(d->getCancelButton()));
         }},
        {"Escape", [this](AIImpulsePromptDlg*) { sim.Char(WXK_ESCAPE); }},
        {"Ctrl+W",
         [this](AIImpulsePromptDlg*) {
             sim.KeyDown(WXK_CONTROL);
             sim.Char('W', wxMOD_CONTROL);
             sim.KeyUp(WXK_CONTROL);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(Range(17, 6));
        const std::size_t undo = stack()->getUndoList().size();
        WhenPromptShown script([&](AIImpulsePromptDlg* dialog) {
            sim.Text("never sent");
            katest::waitFor([dialog] { return dialog->getSendButton()->IsEnabled(); });
            c.close(dialog);
        });
        pressItem(SelectionOptionPanel::ID_AI_IMPULSE);
        EXPECT_TRUE(script.ran);
        EXPECT_TRUE(aiComments().empty());
        EXPECT_EQ(stack()->getUndoList().size(), undo);
        EXPECT_TRUE(editor->hasSelections()) << "the selections stay";
        EXPECT_TRUE(editor->getModel().getPassageHandler()->isPassageSet());
    }
    katest::processEvents();
    EXPECT_TRUE(fake_->streamRequests().empty()) << "nothing was sent";
    EXPECT_FALSE(watchdog.fired);
}

TEST_F(EditorAICommentsTest, RefusalsOpenNoDialogAndCreateAndSendNothing) {
    FeatureController* features = FeatureController::getInstance();
    struct Case {
        const char* name;
        Range range;
        std::function<void()> change;
        std::function<void()> undo;
    };
    const auto noop = [] {};
    const std::vector<Case> cases = {
        {"white space only", Range(5, 1), noop, noop},
        {"the range meets an AI comment", Range(17, 6),
         [this] { PassageCommand::executeNewAIComment(text, Range(20, 10)); },
         [this] { stack()->undo(); }},
        {"not logged in", Range(17, 6), [this] { facts->loggedIn = false; },
         [this] { facts->loggedIn = true; }},
        {"the service unavailable", Range(17, 6),
         [this] { facts->query = ServiceAvailability::UNAVAILABLE; },
         [this] { facts->query = ServiceAvailability::AVAILABLE; }},
        {"the word limit exceeded", Range(17, 18), [this] { facts->impulseLimit = 3; },
         [this] { facts->impulseLimit = 600; }},
        {"impulses switched off in this editor", Range(17, 6),
         [this] { editor->setAiImpulseCreationEnabled(false); },
         [this] { editor->setAiImpulseCreationEnabled(true); }},
        {"the AI creation features off", Range(17, 6),
         [features] {
             features->disableFeature(FeatureId::AI_IMPULSE_CREATE);
             features->disableFeature(FeatureId::AI_DIALOG_CREATE);
         },
         [features] {
             features->enableFeature(FeatureId::AI_IMPULSE_CREATE);
             features->enableFeature(FeatureId::AI_DIALOG_CREATE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        select(c.range);
        const std::size_t comments = PassageRegistry::getComments(text.get()).size();
        const std::size_t undo = stack()->getUndoList().size();
        bool dialogOpened = false;
        WhenPromptShown guard([&](AIImpulsePromptDlg* dialog) {
            dialogOpened = true;
            dialog->cancel();
        });
        pressItem(SelectionOptionPanel::ID_AI_IMPULSE);
        EXPECT_EQ(editor->createAIComment(wxString("direct")), nullptr);
        EXPECT_EQ(editor->createAIComment(), nullptr);
        EXPECT_FALSE(dialogOpened);
        EXPECT_EQ(PassageRegistry::getComments(text.get()).size(), comments);
        EXPECT_EQ(stack()->getUndoList().size(), undo);
        EXPECT_TRUE(editor->hasSelections());
        EXPECT_FALSE(CursorManager::getInstance().isCursorSet());
        c.undo();
    }
    EXPECT_TRUE(editor->isAIMenuBound()) << "bound again with the features";
    features->disableFeature(FeatureId::AI_IMPULSE_CREATE);
    EXPECT_TRUE(editor->isAIMenuBound()) << "the dialog feature alone keeps the items";
    features->disableFeature(FeatureId::AI_DIALOG_CREATE);
    EXPECT_FALSE(editor->isAIMenuBound());
    features->enableFeature(FeatureId::AI_IMPULSE_CREATE);
    features->enableFeature(FeatureId::AI_DIALOG_CREATE);
    katest::processEvents();
    EXPECT_TRUE(fake_->streamRequests().empty()) << "nothing was sent";
    EXPECT_TRUE(dialogRequests.requests.empty());
}

TEST_F(EditorAICommentsTest, WithoutAPromptThePassageIsTheQueryNumberedFromItsParagraph) {
    fake_->addStreamScript(kEditorAICommentsRoute,
                           {send(R"({"responseCode":"BEGIN_OF_STREAM","llmId":8})"), send("Short."),
                            send(aitest::kEnd)});
    select(Range(36, 11)); // "third words" in the third paragraph
    const std::shared_ptr<AIImpuls> impulse = editor->createAIComment();
    ASSERT_TRUE(impulse);
    EXPECT_EQ(onlyImpulse(), impulse);
    ASSERT_TRUE(
        katest::waitFor([this] { return requestTexts(kEditorAICommentsRoute).size() == 1u; }));
    EXPECT_EQ(conversationOf(requestTexts(kEditorAICommentsRoute)[0]),
              "[8,[[\"USER\",\"[3] third words\"]]]\n")
        << "the short impulse model, numbered from the third paragraph";
    ASSERT_TRUE(katest::waitFor(
        [&] { return !query_->pendingQuery(impulse) && !query_->isOpening(impulse); }));
    EXPECT_EQ(impulse->getContent(), u"Quick: Short.") << "no question before the answer";
    EXPECT_EQ(editor->getModel().getCaretPosition().getDocument(), impulse);
}

TEST_F(EditorAICommentsTest, AnEmptyPromptWritesNothingAndSendsOnlyTheParagraphSign) {
    fake_->addStreamScript(kEditorAICommentsRoute,
                           {send(R"({"responseCode":"BEGIN_OF_STREAM","llmId":8})"), send("Fine."),
                            send(aitest::kEnd)});
    select(Range(0, 5));
    const std::shared_ptr<AIImpuls> impulse = editor->createAIComment(wxString());
    ASSERT_TRUE(impulse);
    ASSERT_TRUE(
        katest::waitFor([this] { return requestTexts(kEditorAICommentsRoute).size() == 1u; }));
    EXPECT_EQ(conversationOf(requestTexts(kEditorAICommentsRoute)[0]),
              "[8,[[\"TEXT\",\"[1] first\"],[\"USER\",\"\xE2\x80\xA9\"]]]\n");
    ASSERT_TRUE(katest::waitFor(
        [&] { return !query_->pendingQuery(impulse) && !query_->isOpening(impulse); }));
    EXPECT_EQ(impulse->getContent(), u"Quick: Fine.");
}

TEST_F(EditorAICommentsTest, PromptsOfBlanksMarkersAndGreatLengthAreCleanedAndBounded) {
    struct Case {
        const char* name;
        kastr prompt;
        kastr written; // after the label, before the line break
    };
    const std::vector<Case> cases = {
        {"blanks only", u"   ", u"   "},
        {"markers and controls", u"a\uF475b\uF476c\u0001d", u"abcd"},
        {"two paragraphs", u"one\u2029two", u"one\u2029two"},
    };
    int start = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a word of its own, so that no AI comment meets the next one.
        select(Range(start, 3));
        start += 6;
        const std::shared_ptr<AIImpuls> impulse =
            editor->createAIComment(Converter::kastr2wxstr(c.prompt));
        ASSERT_TRUE(impulse);
        EXPECT_EQ(impulse->getContent().substr(0, label().size() + c.written.size() + 1),
                  label() + c.written + u"\u2029");
        EXPECT_TRUE(DocumentUtils::validateParagraphs(*impulse));
        ASSERT_TRUE(katest::waitFor(
            [&] { return !query_->pendingQuery(impulse) && !query_->isOpening(impulse); }));
    }
    // A prompt of 100,000 characters is refused by the prompt dialog's limit, not here; the
    // sending side writes and sends it whole.
    EXPECT_EQ(requestTexts(kEditorAICommentsRoute).size(), cases.size());
}

TEST_F(EditorAICommentsTest, TheDialogItemRequestsADialogOnThePassageAndClearsTheSelections) {
    select(Range(17, 12));
    pressItem(SelectionOptionPanel::ID_AI_DIALOG);
    ASSERT_EQ(dialogRequests.requests.size(), 1u);
    const auto& request = dialogRequests.requests.front();
    EXPECT_EQ(request.title, text->getReferenceString(Range(17, 12)));
    EXPECT_EQ(request.text, text);
    EXPECT_EQ(request.range, Range(17, 12));
    EXPECT_FALSE(editor->hasSelections());

    // Refused: not logged in, or the editor's switch off; the selections stay.
    for (const bool loggedIn : {false, true}) {
        facts->loggedIn = loggedIn;
        editor->setAiDialogCreationEnabled(loggedIn ? false : true);
        select(Range(17, 12));
        pressItem(SelectionOptionPanel::ID_AI_DIALOG);
        EXPECT_EQ(dialogRequests.requests.size(), 1u);
        EXPECT_TRUE(editor->hasSelections());
    }
    // Other ids reach no AI action.
    facts->loggedIn = true;
    editor->setAiDialogCreationEnabled(true);
    wxCommandEvent stray(wxEVT_BUTTON, 4711);
    editor->onAIMenuButton(stray);
    EXPECT_EQ(dialogRequests.requests.size(), 1u);
    EXPECT_TRUE(fake_->streamRequests().empty());
}

TEST_F(EditorAICommentsTest, OnAMemoNeitherItemDoesAnything) {
    select(Range(0, 5));
    const auto memoImpulse = editor->createAIComment(wxString("q"));
    ASSERT_TRUE(memoImpulse);
    ASSERT_TRUE(katest::waitFor(
        [&] { return !query_->pendingQuery(memoImpulse) && !query_->isOpening(memoImpulse); }));
    // A selection inside the impulse itself.
    EditorModel& m = editor->getModel();
    m.clearSelections();
    m.addSelection(memoImpulse, Range(0, 3));
    m.getPassageHandler()->setPassage(m.getSelections().back());
    const std::size_t undo = stack()->getUndoList().size();
    pressItem(SelectionOptionPanel::ID_AI_DIALOG);
    EXPECT_EQ(editor->createAIComment(), nullptr);
    EXPECT_TRUE(dialogRequests.requests.empty());
    EXPECT_EQ(stack()->getUndoList().size(), undo);
}

TEST_F(EditorAICommentsTest, InTheLocalMemoModeTheImpulseIsRememberedAndShownAlone) {
    // Another comment's memo, not created here: it stays folded.
    PassageCommand::executeNewComment(text, Range(0, 5));
    editor->setEditorStyle(EDITOR_AI_COMMENTS_STYLE | EDITOR_STYLE_LOCAL_MEMOS);
    fillEditor();
    select(Range(17, 6));
    const std::shared_ptr<AIImpuls> impulse = editor->createAIComment(wxString("why"));
    ASSERT_TRUE(impulse);
    const EditorModel& m = editor->getModel();
    EXPECT_TRUE(m.isLocallyCreatedMemo(impulse));
    EXPECT_TRUE(Block::findFirstBlockForDoc(m.getStartBlock(), impulse.get()));
    int memoBlocks = 0;
    for (Block* b = m.getStartBlock(); b; b = b->getNextBlock())
        if (std::dynamic_pointer_cast<Memo>(b->getDocument()))
            ++memoBlocks;
    EXPECT_GE(memoBlocks, 1);
    for (Block* b = m.getStartBlock(); b; b = b->getNextBlock()) {
        if (auto memo = std::dynamic_pointer_cast<Memo>(b->getDocument())) {
            EXPECT_EQ(memo, impulse) << "only the new impulse shows";
        }
    }
    EXPECT_EQ(m.getCaretPosition().getDocument(), impulse);
    ASSERT_TRUE(katest::waitFor(
        [&] { return !query_->pendingQuery(impulse) && !query_->isOpening(impulse); }));
}

TEST_F(EditorAICommentsTest, ThePassageDeletedWhileThePromptIsOpenCreatesNothing) {
    katest::DialogWatchdog watchdog;
    select(Range(17, 6));
    WhenPromptShown deleting([this](AIImpulsePromptDlg* dialog) {
        sim.Text("late");
        katest::waitFor([dialog] { return dialog->getSendButton()->IsEnabled(); });
        Command::execute(DocumentCommand::createDeleteContentCommand(text, Range(10, 30)));
        katest::clickAt(sim, katest::centreOf(dialog->getSendButton()));
    });
    pressItem(SelectionOptionPanel::ID_AI_IMPULSE);
    ASSERT_TRUE(deleting.ran);
    EXPECT_TRUE(aiComments().empty()) << "the passage is gone: nothing created";
    katest::processEvents();
    EXPECT_TRUE(fake_->streamRequests().empty());
    EXPECT_FALSE(watchdog.fired);
}

TEST_F(EditorAICommentsTest, TheServiceGoneAfterTheImpulseWasCreatedLeavesTheImpulse) {
    using Event = KaAIQueryClientEvent;
    aitest::ClientEventLog<Event, AIQueryClient::EventHub> log(query_->getEventHub(), 5);
    kafake::StreamStep drop;
    drop.kind = kafake::StreamStep::Kind::Drop;
    drop.delay = std::chrono::milliseconds(200);
    struct Case {
        const char* name;
        Range range;
        kafake::StreamScript script;
        kastr answered; // what stands after the question once the connection is gone
        kastr marked;   // the text marked as the model's answer
    };
    const std::vector<Case> cases = {
        {"gone before the answer began", Range(0, 5), {drop}, u"Quick: ", u""},
        {"gone while the answer streams",
         Range(17, 6),
         {send(R"({"responseCode":"BEGIN_OF_STREAM","llmId":8})"), send("Half"), drop},
         u"Quick: Half",
         u"Half"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.events.clear();
        fake_->addStreamScript(kEditorAICommentsRoute, c.script);
        select(c.range);
        const std::shared_ptr<AIImpuls> impulse = editor->createAIComment(wxString("Why"));
        ASSERT_TRUE(impulse);
        ASSERT_TRUE(katest::waitFor([&] {
            return !log.events.empty() &&
                   log.events.back().event == static_cast<int>(Event::ERROR_RESPONSE);
        })) << "the client reports the failure on its hub, as every failure after sending";
        EXPECT_EQ(query_->pendingQuery(impulse), nullptr);

        // The impulse stays with its question and what had arrived, marked as the model's
        // answer as a finished one is; no status text is left.
        EXPECT_GE(DocumentRegistry::getIndex(impulse.get()), 0);
        EXPECT_EQ(onlyImpulseOf(c.range), impulse) << "still the comment's impulse";
        EXPECT_EQ(impulse->getContent(), label() + u"Why\u2029" + c.answered);
        EXPECT_TRUE(DocumentUtils::validateParagraphs(*impulse));
        kastr marked;
        for (const auto& range : PassageRegistry::getMetaInfoRanges(impulse.get()))
            if (auto info = std::dynamic_pointer_cast<AIMetaInfo>(range->getMetaInfo())) {
                EXPECT_EQ(info->getLlmId(), 8);
                marked += impulse->getContent().substr(
                    static_cast<size_t>(range->getRange().getStart()),
                    static_cast<size_t>(range->getRange().getLength()));
            }
        EXPECT_EQ(marked, c.marked);

        // Nothing of the impulse stays locked: it takes styles, codings and comments again.
        const Range all(0, impulse->getContentLength() + 100);
        auto& locks = DataLockRegistry::getInstance();
        EXPECT_FALSE(locks.testLock(StyleRangeLock(impulse->getId(), all)));
        EXPECT_FALSE(locks.testLock(CodingRangeLock(impulse->getId(), all)));
        EXPECT_FALSE(locks.testLock(CommentRangeLock(impulse->getId(), all)));
        EXPECT_FALSE(locks.testLock(ContentRangeLock(impulse->getId(), all)));

        // The editor goes on: it paints, and the caret stays in the impulse.
        editor->Refresh();
        editor->Update();
        katest::processEvents();
        EXPECT_EQ(editor->getModel().getCaretPosition().getDocument(), impulse);
        EXPECT_FALSE(CursorManager::getInstance().isCursorSet());
    }
}

TEST_F(EditorAICommentsTest, TypingWhileTheAnswerStreamsGoesAroundItAndEscapeCancelsTheQuery) {
    using Event = KaAIQueryClientEvent;
    aitest::ClientEventLog<Event, AIQueryClient::EventHub> log(query_->getEventHub(), 5);
    // The rest of the answer would come much later (and no time-out ends it before): the
    // cancel ends it first.
    fake_->setConfigValue("aibClientStreamTimeout", "600000");
    configuration_->updateConfiguration();
    fake_->addStreamScript(kEditorAICommentsRoute,
                           {send(R"({"responseCode":"BEGIN_OF_STREAM","llmId":8})"),
                            send("**Half**"), send(" more", 600000), send(aitest::kEnd)});
    select(Range(17, 6));
    const std::shared_ptr<AIImpuls> impulse = editor->createAIComment(wxString("Why"));
    ASSERT_TRUE(impulse);
    const kastr question = label() + u"Why\u2029" + u"Quick: ";
    ASSERT_TRUE(katest::waitFor([&] { return impulse->getContent() == question + u"**Half**"; }));
    EditorModel& m = editor->getModel();
    EXPECT_EQ(m.getCaretPosition().getStart(), static_cast<int>((question + u"**Half**").size()))
        << "the caret waits behind the answer";
    // What the key handler does with typed characters.
    const auto type = [&m](const kastr& typed) {
        if (!m.constrainUserBufferInsertion(typed).allowed)
            return false;
        m.appendToBuffer(typed);
        m.writeBuffer();
        return true;
    };

    // Typed behind the answer: the user's text, kept as typed.
    m.clearSelections(); // as the menu's item leaves them
    ASSERT_TRUE(type(u"Z*"));
    EXPECT_EQ(impulse->getContent(), question + u"**Half**Z*");
    // Backspace takes the user's own characters, never the answer's.
    m.setCaretPosition(impulse->getContentLength(), impulse.get(), false);
    for (int i = 0; i < 4; ++i)
        m.deleteCharacter(false, false, false);
    EXPECT_EQ(impulse->getContent(), question + u"**Half**") << "the answer took no Backspace";
    // Typing inside the answer is refused there; Delete there takes nothing either.
    m.setCaretPosition(static_cast<int>(question.size()) + 3, impulse.get(), false);
    EXPECT_FALSE(type(u"x"));
    m.deleteCharacter(true, false, false);
    m.deleteWord(false);
    EXPECT_EQ(impulse->getContent(), question + u"**Half**");
    m.setCaretPosition(impulse->getContentLength(), impulse.get(), false);
    ASSERT_TRUE(type(u"Q"));

    // Escape in the impulse cancels its query: what arrived stays, styled and marked as the
    // model's; the user's "Q" stays behind it.
    EXPECT_TRUE(editor->cancelAIQueryAtCaret());
    ASSERT_TRUE(katest::waitFor([&] {
        return !log.events.empty() &&
               log.events.back().event == static_cast<int>(Event::REQUEST_CANCELLED);
    }));
    EXPECT_EQ(query_->pendingQuery(impulse), nullptr);
    EXPECT_EQ(impulse->getContent(), question + u"HalfQ");
    kastr marked;
    for (const auto& range : PassageRegistry::getMetaInfoRanges(impulse.get()))
        if (std::dynamic_pointer_cast<AIMetaInfo>(range->getMetaInfo()))
            marked +=
                impulse->getContent().substr(static_cast<size_t>(range->getRange().getStart()),
                                             static_cast<size_t>(range->getRange().getLength()));
    EXPECT_EQ(marked, u"Half");
    const int half = static_cast<int>(question.size());
    EXPECT_EQ(impulse->getStyles().getStyle(half) & STYLE_BOLD, STYLE_BOLD);
    EXPECT_EQ(impulse->getStyles().getStyle(half + 4) & STYLE_BOLD, 0) << "the user's Q";
    EXPECT_FALSE(DataLockRegistry::getInstance().testLock(
        ContentRangeLock(impulse->getId(), Range(0, impulse->getContentLength() + 1))));
    // Nothing pending any more: Escape cancels nothing.
    EXPECT_FALSE(editor->cancelAIQueryAtCaret());
}

// The window's undo and redo (the write buffer committed first) while the answer streams and
// after it: the user's typing behind the answer goes and comes again behind it, the answer stays
// whole and marked as the model's.
TEST_F(EditorAICommentsTest, TheWindowsUndoWhileTheAnswerStreamsTakesBackOnlyTheUsersTyping) {
    // The fake sends the answer's beginning; its rest comes through the handler here, when the
    // test has typed (the fake's own rest would come much later).
    fake_->setConfigValue("aibClientStreamTimeout", "600000");
    configuration_->updateConfiguration();
    fake_->addStreamScript(kEditorAICommentsRoute,
                           {send(R"({"responseCode":"BEGIN_OF_STREAM","llmId":8})"),
                            send("**Half**"), send(" late", 600000), send(aitest::kEnd)});
    select(Range(17, 6));
    const std::shared_ptr<AIImpuls> impulse = editor->createAIComment(wxString("Why"));
    ASSERT_TRUE(impulse);
    const kastr question = label() + u"Why\u2029" + u"Quick: ";
    ASSERT_TRUE(katest::waitFor([&] { return impulse->getContent() == question + u"**Half**"; }));
    EditorModel& m = editor->getModel();
    m.clearSelections();
    StreamMessageHandler& handler = query_->getHandler();
    const auto windowsUndo = [&] {
        m.writeBuffer();
        CommandRegistry::undo(project);
    };
    const auto windowsRedo = [&] {
        m.writeBuffer();
        CommandRegistry::redo(project);
    };

    // Typed behind the answer and still in the write buffer when the next piece arrives.
    m.appendToBuffer(u"Z");
    handler.handleRawMessage(impulse, " more");
    m.writeBuffer();
    EXPECT_EQ(impulse->getContent(), question + u"**Half** moreZ");
    windowsUndo();
    EXPECT_EQ(impulse->getContent(), question + u"**Half** more");
    handler.handleRawMessage(impulse, " end");
    handler.handleRawMessage(impulse, aitest::kEnd);
    ASSERT_TRUE(katest::waitFor([&] { return query_->pendingQuery(impulse) == nullptr; }));
    EXPECT_EQ(impulse->getContent(), question + u"Half more end");
    windowsRedo();
    EXPECT_EQ(impulse->getContent(), question + u"Half more endZ");
    windowsUndo();
    EXPECT_EQ(impulse->getContent(), question + u"Half more end");
    windowsRedo();
    const kastr final = impulse->getContent();
    EXPECT_EQ(final, question + u"Half more endZ");
    kastr marked;
    for (const auto& range : PassageRegistry::getMetaInfoRanges(impulse.get()))
        if (std::dynamic_pointer_cast<AIMetaInfo>(range->getMetaInfo()))
            marked += final.substr(static_cast<size_t>(range->getRange().getStart()),
                                   static_cast<size_t>(range->getRange().getLength()));
    EXPECT_EQ(marked, u"Half more end");
}

// The fake holds the query's upgrade: the impulse is shown with the caret at its end, where the
// answer's label goes, and Escape there cancels the opening query; nothing is sent or written.
TEST_F(EditorAICommentsTest, EscapeWhileTheQueryOpensCancelsIt) {
    using Event = KaAIQueryClientEvent;
    aitest::ClientEventLog<Event, AIQueryClient::EventHub> log(query_->getEventHub(), 5);
    kafake::FaultRule held;
    held.route = kEditorAICommentsRoute;
    held.nth = 1;
    held.fault.delay = std::chrono::milliseconds(20000);
    fake_->addFault(held);
    select(Range(17, 6));
    const std::shared_ptr<AIImpuls> impulse = editor->createAIComment(wxString("Why"));
    ASSERT_TRUE(impulse);
    ASSERT_TRUE(katest::waitFor([&] {
        for (const auto& request : fake_->requests())
            if (request.route == kEditorAICommentsRoute && request.faulted)
                return true;
        return false;
    }));
    ASSERT_TRUE(query_->isOpening(impulse));
    const kastr question = label() + u"Why\u2029";
    EXPECT_EQ(impulse->getContent(), question);
    EditorModel& m = editor->getModel();
    EXPECT_EQ(m.getCaretPosition().getDocument(), impulse);
    EXPECT_EQ(m.getCaretPosition().getStart(), static_cast<int>(question.size()));

    EXPECT_TRUE(editor->cancelAIQueryAtCaret());
    EXPECT_FALSE(query_->isOpening(impulse));
    ASSERT_TRUE(katest::waitFor([&] { return !log.events.empty(); }));
    katest::processEvents();
    EXPECT_EQ(log.values(), (std::vector<int>{static_cast<int>(Event::REQUEST_CANCELLED)}));
    EXPECT_EQ(impulse->getContent(), question);
    EXPECT_TRUE(requestTexts(kEditorAICommentsRoute).empty());
    EXPECT_FALSE(editor->cancelAIQueryAtCaret());
}

TEST_F(EditorAICommentsTest, TheViewAndTheSelectionsStayWhileTheAnswerStreams) {
    // A low window, so that the impulse below the last line needs the view scrolled.
    frame->SetSize(wxSize(760, 110));
    frame->Layout();
    katest::processEvents();
    std::vector<kafake::StreamStep> script = {
        send(R"({"responseCode":"BEGIN_OF_STREAM","llmId":8})")};
    for (int i = 0; i < 8; ++i)
        script.push_back(send("A longer answer that wraps over the width of the window. ", 60));
    script.push_back(send(aitest::kEnd));
    fake_->addStreamScript(kEditorAICommentsRoute, script);
    select(Range(36, 5)); // "third"
    const std::shared_ptr<AIImpuls> impulse = editor->createAIComment(wxString("Why"));
    ASSERT_TRUE(impulse);
    katest::processEvents();

    // Selections made after the impulse showed, in the text and in the question.
    EditorModel& m = editor->getModel();
    m.clearSelections(); // as the menu's item leaves them
    m.addSelection(text, Range(0, 5));
    m.addSelection(impulse, Range(0, 3));
    editor->Refresh();
    editor->Update();
    const int scrolled = m.getScrollPosition();
    EXPECT_GT(scrolled, 0) << "the view was moved to the impulse";
    const auto selectionsOf = [&m] {
        std::vector<std::pair<const Document*, Range>> out;
        for (const auto& selection : m.getSelections())
            out.emplace_back(selection->getDocument().get(), selection->getRange());
        return out;
    };
    const auto before = selectionsOf();
    ASSERT_EQ(before.size(), 2u);

    const kastr start = impulse->getContent();
    bool grew = false;
    ASSERT_TRUE(katest::waitFor([&] {
        if (impulse->getContent() != start) {
            grew = true;
            EXPECT_EQ(m.getScrollPosition(), scrolled) << "while streaming";
            EXPECT_EQ(selectionsOf(), before) << "while streaming";
        }
        return !query_->pendingQuery(impulse) && !query_->isOpening(impulse);
    }));
    EXPECT_TRUE(grew);
    katest::processEvents();
    // Every piece arrived (the waiting notice, which may or may not have been in the content
    // read above, is gone again).
    const kastr piece = u"A longer answer that wraps over the width of the window.";
    const kastr answered = impulse->getContent();
    int pieces = 0;
    for (std::size_t at = answered.find(piece); at != kastr::npos;
         at = answered.find(piece, at + piece.size()))
        ++pieces;
    EXPECT_EQ(pieces, 8);
    EXPECT_EQ(m.getScrollPosition(), scrolled);
    EXPECT_EQ(selectionsOf(), before);
    EXPECT_EQ(m.getCaretPosition().getDocument(), impulse);
    EXPECT_EQ(m.getCaretPosition().getStart(), static_cast<int>(answered.size()))
        << "behind the answer";
}

TEST_F(EditorAICommentsTest, ScreenshotOfAnImpulseWithItsStreamedAnswer) {
    fake_->addStreamScript(kEditorAICommentsRoute,
                           {send(R"({"responseCode":"BEGIN_OF_STREAM","llmId":8})"),
                            send("The speaker repeats the second word on purpose."),
                            send(aitest::kEnd)});
    select(Range(17, 18));
    const std::shared_ptr<AIImpuls> impulse = editor->createAIComment(wxString("What stands out?"));
    ASSERT_TRUE(impulse);
    ASSERT_TRUE(katest::waitFor(
        [&] { return !query_->pendingQuery(impulse) && !query_->isOpening(impulse); }));
    // As after the menu's item: no selection and no bar over the impulse.
    editor->getModel().clearSelections();
    editor->getSelectionOptionPanel()->Hide();
    editor->Refresh();
    editor->Update();
    katest::processEvents();
    EXPECT_TRUE(katest::screenImage(editor).SaveFile(
        (katest::artifactDir() / "editor_ai_impulse_answered.png").string(), wxBITMAP_TYPE_PNG));
}

} // namespace
