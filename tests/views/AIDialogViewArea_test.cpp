// The AI dialog view in a real frame: dialogs made with commands, the online facts set by a
// recording stand-in (also from a worker thread), features 3 and 4 switched on the real
// feature controller; its pages, shared editors, splitters, search bar and focus rules, and
// its life after destruction.
#include "views/AIDialogViewArea.h"

#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/language_texts.h"
#include "common/pointer_input.h"
#include "common/window_pixels.h"
#include "editor/FakeOnlineFacts.h"
#include "mediagui/MediaProjectFixture.h"

#include "analysis/AIDialogFilter.h"
#include "commands/AIDialogCommand.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "controllers/AIDialogFilterEditorController.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaInvisibleSplitter.h"
#include "controls/KaTextCtrl.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/Text.h"
#include "editor/CommentArea.h"
#include "editor/Editor.h"
#include "editor/PreferenceEditorController.h"
#include "editor/SearchBar.h"
#include "editorcore/EditorModel.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "mediagui/MediaPlayer.h"
#include "prefs/FeatureController.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

using AIDialogViewAreaPages = AIDialogViewAreaPages;
using PromptPages = AIDialogPromptPages;
using katest::processEvents;
using katest::waitFor;

class AIDialogViewAreaTest : public katest::MediaProjectFixture {
protected:
    void SetUp() override {
        MediaProjectFixture::SetUp();
        facts = std::make_shared<katest::FakeFacts>();
        OnlineServiceFacts::install(facts);
        FeatureController* features = FeatureController::getInstance();
        createWas = features->isFeatureEnabled(FeatureId::AI_DIALOG_CREATE);
        readWas = features->isFeatureEnabled(FeatureId::AI_DIALOG_READ);
        setFeatures(true, true);
    }
    void TearDown() override {
        destroyView();
        setFeatures(createWas, readWas);
        OnlineServiceFacts::install(nullptr);
        MediaProjectFixture::TearDown();
    }

    void makeView() {
        destroyView();
        frame =
            new wxFrame(nullptr, wxID_ANY, "AI dialog view", wxPoint(20, 20), wxSize(1200, 1000));
        view = AIDialogViewArea::create(frame);
        other = new wxTextCtrl(frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        sizer->Add(other, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        ASSERT_TRUE(katest::showAndWait(frame));
        frame->Layout();
        processEvents();
    }
    void destroyView() {
        if (frame)
            frame->Destroy();
        frame = nullptr;
        view = nullptr;
        processEvents();
    }
    static void setFeatures(bool create, bool read) {
        FeatureController* features = FeatureController::getInstance();
        for (auto [id, on] : {std::pair{FeatureId::AI_DIALOG_CREATE, create},
                              std::pair{FeatureId::AI_DIALOG_READ, read}}) {
            if (on)
                features->enableFeature(id);
            else
                features->disableFeature(id);
        }
    }
    /// The facts change as the coordinator reports them; the view follows through the loop.
    void setLoggedIn(bool on) {
        facts->loggedIn = on;
        OnlineServiceFacts::notifyChanged();
        ASSERT_TRUE(waitFor([&] {
            return view->getPromptBook()->getCurrentPage() ==
                   (on ? PromptPages::INPUT : PromptPages::LOGIN_REQUIRED);
        }));
    }
    std::shared_ptr<AIDialog> newDialog(const kastr& name, const kastr& chat = kastr()) {
        AIDialogCommand::executeNewAIDialog(name, project, -1);
        auto dialog = AIDialogRegistry::getRecent(project);
        if (!chat.empty())
            Command::execute(
                DocumentCommand::createInsertTextCommand(dialog->getDialogText(), 0, chat, {}));
        return dialog;
    }
    void select(const std::shared_ptr<AIDialog>& dialog) {
        view->getDialogFilter()->setAIDialogFilterData(AIDialogFilterData{{dialog}});
    }
    AIDialogViewAreaPages page() const { return view->getViewBook()->getCurrentPage(); }
    PromptPages promptPage() const { return view->getPromptBook()->getCurrentPage(); }
    /// The page whose panel holds the window (through the book's slots).
    wxWindow* pageOf(wxWindow* window) const {
        for (wxWindow* w = window; w; w = w->GetParent())
            if (w->GetParent() == view->getViewBook())
                return w;
        return nullptr;
    }
    /// What the display shows of the view, read from the X server, as a review artifact.
    void saveShown(const std::string& name) const {
        const wxImage image = katest::screenImage(view);
        ASSERT_TRUE(image.IsOk());
        EXPECT_TRUE(
            image.SaveFile((katest::artifactDir() / (name + ".png")).string(), wxBITMAP_TYPE_PNG));
    }
    int scaled(const BaseSize<int>& base) const {
        return static_cast<int>(base.get(ElementStyle::normal) * view->getScaleFactor());
    }

    katest::EnglishTexts english;
    std::shared_ptr<katest::FakeFacts> facts;
    bool createWas = false;
    bool readWas = false;
    wxFrame* frame = nullptr;
    AIDialogViewArea* view = nullptr;
    wxTextCtrl* other = nullptr;
};

} // namespace

// What the view shows before anything was selected, with the label read once at creation.
TEST_F(AIDialogViewAreaTest, AfterCreation) {
    makeView();
    EXPECT_FALSE(view->getSearchBar()->IsShown());
    EXPECT_FALSE(view->getPromptStatusLabel()->IsShown());
    EXPECT_EQ(view->getPromptStatusLabel()->getLabelText(),
              uiText("AI_SERVICE_TEMPORARILY_UNAVAILABLE"));
    // Logged in and allowed to write: send is there, with nothing to send yet; no cancel.
    EXPECT_TRUE(view->getSendButton()->IsShown());
    EXPECT_FALSE(view->getSendButton()->IsEnabled());
    EXPECT_FALSE(view->getCancelButton()->IsShown());
    EXPECT_EQ(view->getData().title, uiText("EDITOR_MODE_LABEL_08"));
    EXPECT_EQ(view->GetId(), AIDialogViewArea::WINDOW_ID);
    EXPECT_EQ(view->getChatEditor()->GetId(), AIDialogViewArea::CHAT_EDITOR_ID);
    EXPECT_EQ(view->getPromptEditor()->GetId(), AIDialogViewArea::PROMPT_EDITOR_ID);
    // Both books have their current page from the building on.
    EXPECT_NO_THROW(page());
    EXPECT_NO_THROW(promptPage());
    EXPECT_EQ(page(), AIDialogViewAreaPages::INFO);
    EXPECT_EQ(promptPage(), PromptPages::INPUT);
    // Inactive: the page-aware parts are off.
    EXPECT_FALSE(view->getSearchBar()->isActive());
    for (KaInvisibleSplitter* splitter :
         {view->getDialogSplitter(), view->getPromptSplitter(), view->getDialogReadOnlySplitter()})
        EXPECT_FALSE(splitter->isEnabled());

    const wxString title = view->getData().title;
    {
        katest::LanguageTexts german("de");
        ASSERT_NE(uiText("EDITOR_MODE_LABEL_08"), title);
        EXPECT_EQ(view->getData().title, title);
    }

    // Made while logged out: neither button.
    facts->loggedIn = false;
    makeView();
    EXPECT_FALSE(view->getSendButton()->IsShown());
    EXPECT_FALSE(view->getCancelButton()->IsShown());
    EXPECT_FALSE(view->getPromptStatusLabel()->IsShown());
}

// The page table: dialog selected or not, logged in or not, features 3 and 4.
TEST_F(AIDialogViewAreaTest, ThePageTable) {
    struct Row {
        bool dialog, loggedIn, create, read;
        std::optional<AIDialogViewAreaPages> view; // none: the page before the selection stays
        PromptPages prompt;
    };
    const Row rows[] = {
        {false, true, true, true, AIDialogViewAreaPages::INFO, PromptPages::INPUT},
        {false, true, false, false, AIDialogViewAreaPages::INFO, PromptPages::INPUT},
        {false, false, true, false, AIDialogViewAreaPages::INFO_LOGIN_REQUIRED,
         PromptPages::LOGIN_REQUIRED},
        {false, false, false, true, AIDialogViewAreaPages::INFO_LOGIN_REQUIRED,
         PromptPages::LOGIN_REQUIRED},
        {true, true, true, false, AIDialogViewAreaPages::DIALOG, PromptPages::INPUT},
        {true, false, true, true, AIDialogViewAreaPages::DIALOG, PromptPages::LOGIN_REQUIRED},
        {true, true, false, true, AIDialogViewAreaPages::DIALOG_RO, PromptPages::INPUT},
        {true, false, false, true, AIDialogViewAreaPages::DIALOG_RO, PromptPages::LOGIN_REQUIRED},
        {true, true, false, false, std::nullopt, PromptPages::INPUT},
        {true, false, false, false, std::nullopt, PromptPages::LOGIN_REQUIRED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "dialog " << row.dialog << " logged in " << row.loggedIn << " create "
                     << row.create << " read " << row.read);
        facts->loggedIn = row.loggedIn;
        setFeatures(row.create, row.read);
        makeView();
        const AIDialogViewAreaPages before = page();
        EXPECT_EQ(before, row.loggedIn ? AIDialogViewAreaPages::INFO
                                       : AIDialogViewAreaPages::INFO_LOGIN_REQUIRED);
        if (row.dialog)
            select(newDialog(u"D", u"Hello"));
        EXPECT_EQ(page(), row.view.value_or(before));
        EXPECT_EQ(promptPage(), row.prompt);
        EXPECT_EQ(view->isPromptFocusAllowed(), row.dialog && row.loggedIn && row.create &&
                                                    page() == AIDialogViewAreaPages::DIALOG);
        if (!row.dialog && !row.loggedIn) {
            // The login text and the centred button only while dialogs may be written.
            EXPECT_EQ(view->getInfoLoginButton()->IsShown(), row.create);
            EXPECT_EQ(view->getFallbackFocusTarget(),
                      row.create ? static_cast<wxWindow*>(view->getInfoLoginButton())
                                 : static_cast<wxWindow*>(view));
            EXPECT_EQ(view->getInfoLoginButton()->GetId(), AIDialogViewArea::INFO_LOGIN_BUTTON_ID);
        }
        if (page() == AIDialogViewAreaPages::DIALOG_RO) {
            EXPECT_EQ(view->getFallbackFocusTarget(), view->getChatEditor());
        } else if (page() == AIDialogViewAreaPages::INFO ||
                   page() == AIDialogViewAreaPages::DIALOG) {
            EXPECT_EQ(view->getFallbackFocusTarget(), view);
        }
        // The focus windows follow the rule.
        if (view->isPromptFocusAllowed()) {
            EXPECT_EQ(view->getForcedFocusWindow(), view->getPromptEditor());
            EXPECT_EQ(view->getDefaultFocusWindow(), view->getPromptEditor());
        } else {
            EXPECT_EQ(view->getForcedFocusWindow(), nullptr);
            EXPECT_EQ(view->getDefaultFocusWindow(), view->getFallbackFocusTarget());
        }
    }
}

// A login reported on a worker thread changes the pages only once the event loop ran; with a
// dialog selected and feature 3 on, the prompt book switches and the dialog page stays.
TEST_F(AIDialogViewAreaTest, ALoginFromAWorkerThreadArrivesThroughTheLoop) {
    facts->loggedIn = false;
    makeView();
    select(newDialog(u"D", u"Hello"));
    ASSERT_EQ(page(), AIDialogViewAreaPages::DIALOG);
    ASSERT_EQ(promptPage(), PromptPages::LOGIN_REQUIRED);

    std::thread::id reportedOn;
    ScopedHubConnection listener =
        OnlineServiceFacts::connectChanged([&] { reportedOn = std::this_thread::get_id(); });
    std::thread worker([&] {
        facts->loggedIn = true;
        OnlineServiceFacts::notifyChanged();
    });
    worker.join();
    EXPECT_NE(reportedOn, std::this_thread::get_id());
    EXPECT_EQ(promptPage(), PromptPages::LOGIN_REQUIRED);
    EXPECT_TRUE(waitFor([&] { return promptPage() == PromptPages::INPUT; }));
    EXPECT_EQ(page(), AIDialogViewAreaPages::DIALOG);
    EXPECT_TRUE(view->isPromptFocusAllowed());

    // Logging out while the view is hidden still turns the page.
    view->Hide();
    setLoggedIn(false);
    EXPECT_EQ(page(), AIDialogViewAreaPages::DIALOG);
    EXPECT_FALSE(view->isPromptFocusAllowed());
}

// Both login buttons ask the facts for a login.
TEST_F(AIDialogViewAreaTest, TheLoginButtonsRequestALogin) {
    facts->loggedIn = false;
    makeView();
    for (KaButton* button : {view->getPromptLoginButton(), view->getInfoLoginButton()}) {
        const int before = facts->loginRequests;
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        EXPECT_EQ(facts->loginRequests, before + 1) << button->GetId();
    }
}

// The source and the chat are the same editors on both dialog pages, with their content and
// caret; the editor preferences reach the chat only; the prompt works on the dialog's project
// and on the temporary one without a dialog.
TEST_F(AIDialogViewAreaTest, TheEditorsMoveBetweenTheDialogPages) {
    makeView();
    const auto dialog = newDialog(u"D", u"The first answer of the model");
    Command::execute(
        DocumentCommand::createInsertTextCommand(dialog->getOriginal(), 0, u"The passage", {}));
    select(dialog);
    ASSERT_EQ(page(), AIDialogViewAreaPages::DIALOG);
    Editor* chat = view->getChatEditor();
    Editor* source = view->getInitTextEditor();
    EXPECT_EQ(pageOf(chat), view->getPage(AIDialogViewAreaPages::DIALOG));
    EXPECT_EQ(pageOf(source), view->getPage(AIDialogViewAreaPages::DIALOG));
    chat->setCaretPosition(4, dialog->getDialogText(), false);
    const auto chatShown = chat->getData();
    const auto sourceShown = source->getData();

    setFeatures(false, true);
    ASSERT_EQ(page(), AIDialogViewAreaPages::DIALOG_RO);
    EXPECT_EQ(view->getChatEditor(), chat);
    EXPECT_EQ(view->getInitTextEditor(), source);
    EXPECT_EQ(pageOf(chat), view->getPage(AIDialogViewAreaPages::DIALOG_RO));
    EXPECT_EQ(pageOf(source), view->getPage(AIDialogViewAreaPages::DIALOG_RO));
    EXPECT_EQ(chat->getData(), chatShown);
    EXPECT_EQ(source->getData(), sourceShown);
    ASSERT_TRUE(chat->getCaretLocation());
    EXPECT_EQ(chat->getCaretLocation()->position, 4);
    setFeatures(true, true);
    EXPECT_EQ(page(), AIDialogViewAreaPages::DIALOG);
    EXPECT_EQ(pageOf(chat), view->getPage(AIDialogViewAreaPages::DIALOG));

    PreferenceEditorController& preferences = PreferenceEditorController::getInstance();
    for (const char* key :
         {PREFID_TEXT_AS_MONO, PREFID_TEXT_IN_FIXED_WIDTH, PREFID_VISIBLE_CODINGS_IN_EDITOR}) {
        EXPECT_EQ(preferences.countRegistrations(chat, key), 1) << key;
        EXPECT_EQ(preferences.countRegistrations(source, key), 0) << key;
        EXPECT_EQ(preferences.countRegistrations(view->getPromptEditor(), key), 0) << key;
    }

    Editor* prompt = view->getPromptEditor();
    EXPECT_EQ(prompt->getUsedProject(), project);
    EXPECT_EQ(prompt->getEditorStyle(), AIDialogViewArea::PROMPT_EDITOR_STYLE);
    view->getDialogFilter()->clear();
    EXPECT_EQ(page(), AIDialogViewAreaPages::INFO);
    EXPECT_EQ(prompt->getUsedProject(), Project::getTempProject());
}

// The splitters: the page-aware ones follow the page while the view is active; activation
// turns all four on and the player, deactivation turns them off and leaves the player; the
// starting sizes and minimums.
TEST_F(AIDialogViewAreaTest, SplittersAndSizes) {
    makeView();
    view->setActive(true);
    for (KaInvisibleSplitter* splitter :
         {view->getDialogSplitter(), view->getPromptSplitter(), view->getDialogReadOnlySplitter(),
          view->getCommentSplitter()})
        EXPECT_TRUE(splitter->isEnabled());
    EXPECT_TRUE(view->getMediaPlayer()->isActive());
    EXPECT_TRUE(view->getSearchBar()->isActive());

    select(newDialog(u"D", u"Hello"));
    ASSERT_EQ(page(), AIDialogViewAreaPages::DIALOG);
    EXPECT_TRUE(view->getDialogSplitter()->isEnabled());
    EXPECT_TRUE(view->getPromptSplitter()->isEnabled());
    EXPECT_FALSE(view->getDialogReadOnlySplitter()->isEnabled());
    // The search bar leaves the dialog pages inactive; an editor of the view that becomes
    // active (here the prompt, focused by the filling) brings it back.
    ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == view->getPromptEditor(); }));
    other->SetFocus();
    ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == other; }));
    view->getViewBook()->setSelection(AIDialogViewAreaPages::INFO);
    EXPECT_TRUE(view->getSearchBar()->isActive());
    view->getViewBook()->setSelection(AIDialogViewAreaPages::DIALOG);
    EXPECT_FALSE(view->getSearchBar()->isActive());
    view->getChatEditor()->activate(false);
    view->getChatEditor()->activate(true);
    EXPECT_TRUE(view->getSearchBar()->isActive());
    setFeatures(false, true);
    ASSERT_EQ(page(), AIDialogViewAreaPages::DIALOG_RO);
    EXPECT_FALSE(view->getDialogSplitter()->isEnabled());
    EXPECT_FALSE(view->getPromptSplitter()->isEnabled());
    EXPECT_TRUE(view->getDialogReadOnlySplitter()->isEnabled());
    setFeatures(true, true);

    frame->Layout();
    EXPECT_EQ(PROMPT_AREA_DEFAULT_HEIGHTBASE.get(ElementStyle::normal), 212);
    EXPECT_EQ(PROMPT_AREA_DEFAULT_HEIGHTBASE.get(ElementStyle::xsmall), 156);
    EXPECT_TRUE(waitFor([&] {
        return view->getCommentPanel()->GetSize().y == scaled(PROMPT_AREA_DEFAULT_HEIGHTBASE);
    })) << view->getCommentPanel()->GetSize().y;
    EXPECT_EQ(view->getCommentSplitter()->getBottomMinSize(),
              scaled(VIEW_AREA_SPLITTER_HEIGHT_BASE));
    const BaseSize<int> promptBase =
        BaseSize<int>(2) * VIEW_AREA_PADDING_RIGHT_BASE + BaseSize<int>(32);
    EXPECT_EQ(promptBase.get(ElementStyle::normal), 92);
    EXPECT_EQ(promptBase.get(ElementStyle::xsmall), 80);
    EXPECT_TRUE(waitFor([&] {
        return view->getPromptAreaPanel()->GetSize().y == scaled(promptBase) &&
               view->getInitTextPanel()->GetSize().y == scaled(BaseSize<int>(150));
    })) << view->getPromptAreaPanel()->GetSize().y
        << " " << view->getInitTextPanel()->GetSize().y;
    EXPECT_EQ(view->getPromptSplitter()->getBottomMinSize(), scaled(promptBase));
    EXPECT_EQ(view->getPromptSplitter()->getTopMinSize(), 75);
    EXPECT_EQ(view->getDialogSplitter()->getTopMinSize(), scaled(BaseSize<int>(75)));
    EXPECT_EQ(view->getDialogSplitter()->getBottomMinSize(), scaled(BaseSize<int>(75)));
    EXPECT_EQ(view->getPromptStatusPanel()->GetSize().y, scaled(BaseSize<int>(50)));

    view->setActive(false);
    for (KaInvisibleSplitter* splitter :
         {view->getDialogSplitter(), view->getPromptSplitter(), view->getDialogReadOnlySplitter(),
          view->getCommentSplitter()})
        EXPECT_FALSE(splitter->isEnabled());
    EXPECT_TRUE(view->getMediaPlayer()->isActive());
}

// A term in the search bar is looked for in the source, the chat, the prompt and the memo
// editor alike; a term none of them holds finds nothing in any.
TEST_F(AIDialogViewAreaTest, TheSearchReachesTheFourEditors) {
    makeView();
    view->setActive(true);
    const auto dialog = newDialog(u"D", u"The model saw a cat in the passage.");
    Command::execute(DocumentCommand::createInsertTextCommand(dialog->getOriginal(), 0,
                                                              u"My cat sleeps all day.", {}));
    Command::execute(DocumentCommand::createInsertTextCommand(dialog->getUserPrompt(), 0,
                                                              u"Why does the cat sleep?", {}));
    select(dialog);
    ASSERT_EQ(page(), AIDialogViewAreaPages::DIALOG);
    Editor* memo = view->getCommentArea()->getCommentEditor();
    const std::shared_ptr<Memo> note =
        DocumentRegistry::createMemo(std::weak_ptr<Memoable>(dialog), u"A memo on the cat.", {0});
    memo->clear();
    memo->addText(note);
    memo->renderAll(false, kastr());
    const std::vector<Editor*> four{view->getInitTextEditor(), view->getChatEditor(),
                                    view->getPromptEditor(), memo};
    for (Editor* e : four)
        ASSERT_TRUE(waitFor([e] { return e->getModel().getStartBlock() != nullptr; }))
            << e->GetId();

    SearchBar* bar = view->getSearchBar();
    bar->Show(true);
    view->Layout();
    struct Case {
        const char* term;
        bool found;
    };
    for (const Case& c : {Case{"cat", true}, Case{"zebra", false}}) {
        bar->getSearchField()->setValue(c.term);
        const kastr term = Converter::wxstr2kastr(c.term);
        for (Editor* e : four)
            EXPECT_TRUE(waitFor([&] {
                return e->getModel().getSearchString() == term &&
                       (e->getModel().getSearchResults() > 0) == c.found;
            })) << c.term
                << " in " << e->GetId() << ": " << e->getModel().getSearchResults();
    }
    EXPECT_EQ(katest::assertCount(), 0);
}

// A filter change while the prompt holds the focus chooses the page again and gives the focus
// back afterwards: to the prompt when it may take it, else to the fallback.
TEST_F(AIDialogViewAreaTest, TheFocusComesBackAfterAPageChange) {
    makeView();
    view->setActive(true);
    const auto first = newDialog(u"One", u"Hello");
    const auto second = newDialog(u"Two", u"World");
    select(first);
    ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == view->getPromptEditor(); }));
    EXPECT_TRUE(view->isFocusWithinView());

    other->SetFocus();
    ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == other; }));
    EXPECT_FALSE(view->isFocusWithinView());
    view->getPromptEditor()->SetFocus();
    ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == view->getPromptEditor(); }));
    select(second);
    EXPECT_TRUE(waitFor([&] { return wxWindow::FindFocus() == view->getPromptEditor(); }));

    // Only reading allowed: the prompt leaves the page and the chat takes the focus.
    setFeatures(false, true);
    ASSERT_EQ(page(), AIDialogViewAreaPages::DIALOG_RO);
    EXPECT_TRUE(waitFor([&] { return wxWindow::FindFocus() == view->getChatEditor(); }));
}

// Once the view is gone, facts, features and filter events of any thread reach nothing, also a
// facts update queued before the view went.
TEST_F(AIDialogViewAreaTest, NothingReachesADestroyedView) {
    makeView();
    select(newDialog(u"D", u"Hello"));
    facts->loggedIn = false;
    OnlineServiceFacts::notifyChanged(); // queued, the view dies before it runs
    destroyView();
    std::thread worker([] { OnlineServiceFacts::notifyChanged(); });
    worker.join();
    setFeatures(false, true);
    setFeatures(true, true);
    processEvents();
    EXPECT_EQ(frame, nullptr);

    // A fresh view still follows the facts.
    makeView();
    EXPECT_EQ(page(), AIDialogViewAreaPages::INFO_LOGIN_REQUIRED);
    setLoggedIn(true);
    EXPECT_EQ(page(), AIDialogViewAreaPages::INFO);
}

// Resetting empties the filter and the editors and shows the information page.
TEST_F(AIDialogViewAreaTest, ResetAndADeletedDialog) {
    makeView();
    const auto dialog = newDialog(u"D", u"Hello");
    select(dialog);
    ASSERT_EQ(page(), AIDialogViewAreaPages::DIALOG);
    view->reset();
    EXPECT_TRUE(view->getDialogFilter()->getData().getAIDialogs().empty());
    EXPECT_TRUE(view->getChatEditor()->getData().empty());
    EXPECT_EQ(page(), AIDialogViewAreaPages::INFO);

    // A dialog deleted while shown.
    select(dialog);
    ASSERT_EQ(page(), AIDialogViewAreaPages::DIALOG);
    Command::execute(AIDialogCommand::createDeleteAIDialogCommand(dialog));
    EXPECT_EQ(page(), AIDialogViewAreaPages::INFO);
    EXPECT_TRUE(view->getChatEditor()->getData().empty());
}

// For review: the dialog page with three answers, and the logged-out information page.
TEST_F(AIDialogViewAreaTest, Screenshots) {
    makeView();
    const kastr par = PAR_SIGN;
    const auto dialog = newDialog(u"D", u"You: What does the speaker mean?" + par +
                                            u"Model A: She doubts the plan." + par +
                                            u"Model B: She asks for more time." + par +
                                            u"Model C: She agrees, with conditions.");
    Command::execute(DocumentCommand::createInsertTextCommand(
        dialog->getOriginal(), 0, u"I am not sure we can finish this by spring.", {}));
    select(dialog);
    // The display, not the toolkit, tells when the page shows: the source's background first.
    ASSERT_TRUE(katest::waitForScreen(view->getInitTextPanel(), [](const wxImage& image) {
        return image.IsOk() &&
               wxColour(image.GetRed(5, 5), image.GetGreen(5, 5), image.GetBlue(5, 5)) == AI_BG_CLR;
    }));
    saveShown("ai_dialog_view_dialog");
    view->getDialogFilter()->clear();
    setLoggedIn(false);
    // The page is white where the source stood, with its texts drawn.
    ASSERT_TRUE(katest::waitForScreen(view->getPage(AIDialogViewAreaPages::INFO_LOGIN_REQUIRED),
                                      [](const wxImage& image) {
                                          if (!image.IsOk() || image.GetRed(40, 40) != 255)
                                              return false;
                                          for (int y = 0; y < image.GetHeight(); y += 2)
                                              for (int x = 0; x < image.GetWidth(); x += 2)
                                                  if (image.GetRed(x, y) < 100)
                                                      return true;
                                          return false;
                                      }));
    saveShown("ai_dialog_view_logged_out");
    EXPECT_EQ(page(), AIDialogViewAreaPages::INFO_LOGIN_REQUIRED);
}
