// Writing to an AI dialog in its view, against the fake online service: a real service client
// logged in, the account coordinator's online facts over it, the status monitor and the AI
// settings, and a real AI dialog client streaming from the fake. The prompt's word limit and
// status line, the send and cancel buttons, what a send hands to the service, and the view's
// export data.
#include "views/AIDialogViewArea.h"

#include "common/editor_pixels.h"
#include "common/english_texts.h"
#include "common/event_pump.h"
#include "common/gui_test_app.h"
#include "common/test_env.h"
#include "common/window_pixels.h"
#include "editor/FakeOnlineFacts.h"
#include "mediagui/MediaProjectFixture.h"
#include "services/FakeWithUser.h"

#include "analysis/AIDialogFilter.h"
#include "commands/AIDialogCommand.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "commands/UndoContexts.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "editor/CommentArea.h"
#include "editor/CommentSelector.h"
#include "editor/Editor.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "export/views/AIDialogViewExportData.h"
#include "gui/CursorManager.h"
#include "gui/GuiColours.h"
#include "gui/GuiConverter.h"
#include "managers/account/RynAccountCoordinator.h"
#include "prefs/FeatureController.h"
#include "services/Credentials.h"
#include "services/KaServerConfigurationManager.h"
#include "services/ServerConfiguration.h"
#include "services/ai/AIClientSupport.h"
#include "services/ai/AIDialogClient.h"
#include "services/ai/AIStreamingClient.h"
#include "services/ai/LLMManager.h"
#include "services/ryn/RynClient.h"
#include "services/status/StatusManager.h"
#include "uitexts/UiTexts.h"
#include "utils/ContentTransformer.h"
#include "utils/Converter.h"
#include "utils/CoreColour.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using AIDialogViewSendingPages = AIDialogViewAreaPages;
using katest::processEvents;
using katest::waitFor;

constexpr const char* kEmail = "dialog-view@fake-service.test";
constexpr const char* kPassword = "Dialog-view-1!";
const std::string kRoute = "aiDialogWebSocket";
const kastr P = u"\u2029";

/// The application's and the user's credentials the service client and the AI clients use.
class TestCredentials : public CredentialsProvider {
public:
    void setClientCredentials(const Credentials&) override {}
    void setUserCredentials(const Credentials& credentials) override { user = credentials; }
    void clearUserCredentials() override { user.reset(); }
    Credentials getClientCredentials() const override {
        return Credentials(kafake::kApplicationEmail,
                           SecretValue(std::string(kafake::kApplicationPassword)));
    }
    std::optional<Credentials> getUserCredentials() const override { return user; }
    std::optional<Credentials> user;
};

kafake::StreamStep step(const std::string& text, int delayMs = 0) {
    kafake::StreamStep out;
    out.text = text;
    out.delay = std::chrono::milliseconds(delayMs);
    return out;
}

std::string begin(int id) {
    return R"({"responseCode":"BEGIN_OF_STREAM","llmId":)" + std::to_string(id) + "}";
}

const std::string kEnd = R"({"responseCode":"END_OF_STREAM"})";

/// `n` words "w1 w2 ...".
kastr words(int n, const char16_t* stem = u"w") {
    kastr out;
    for (int i = 1; i <= n; ++i) {
        if (i > 1)
            out += u' ';
        out += stem;
        for (char c : std::to_string(i))
            out += static_cast<char16_t>(c);
    }
    return out;
}

class AIDialogViewSendingTest : public katest::MediaProjectFixture {
protected:
    void SetUp() override {
        MediaProjectFixture::SetUp();
        FeatureController* features = FeatureController::getInstance();
        createWas = features->isFeatureEnabled(FeatureId::AI_DIALOG_CREATE);
        readWas = features->isFeatureEnabled(FeatureId::AI_DIALOG_READ);
        setFeatures(true, true);

        fake = katest::fakeWithUser(dir.path(), kEmail, kPassword);
        kafake::Llm llm;
        llm.id = 1;
        llm.name = "Alpha";
        llm.type = "DIALOG";
        llm.slot = 1;
        fake->setLlms({llm});
        auto& aiServers = AI::getInstance().getServerConfig();
        savedAIServers = aiServers.getServers();
        aiServers.clearServers();
        aiServers.addServer(fake->url(kafake::kHttp));

        credentials.user = Credentials(kEmail, SecretValue(std::string(kPassword)));
        client = std::make_unique<RynClient>(&credentials);
        client->addServer(fake->url(kafake::kHttp));
        client->setJobPath(dir.path() / "jobs");
        servers.addServer(fake->url(kafake::kHttp));
        configuration =
            std::make_unique<KaServerConfigurationManager>(servers, credentials, ownFeatures);
        streaming = std::make_unique<AIStreamingClient>(&credentials, [] {});
        models = std::make_unique<LLMManager>(credentials, &ownFeatures);
        AIClientServices services;
        services.llms = models.get();
        services.configuration = configuration.get();
        services.maintenance = [](const KaRestError&) {};
        services.connectivityLost = [] {};
        services.unavailable = [](const KaRestError&, std::optional<int>) {};
        dialogs = std::make_unique<AIDialogClient>(streaming.get(), services);
        AIDialogViewArea::setDialogClient(dialogs.get());

        frame = new wxFrame(nullptr, wxID_ANY, "AI dialog writing", wxPoint(20, 20),
                            wxSize(1200, 1000));
        coordinator().useClient(client.get());
        coordinator().useConfiguration(configuration.get());
        coordinator().initialize(frame);

        client->login(Credentials(kEmail, SecretValue(std::string(kPassword))));
        ASSERT_TRUE(katest::pumpUntil([&] { return client->isLoggedIn(); }, 10000));
        configuration->updateConfiguration();
        models->updateLLMs();
        makeView();
    }
    void TearDown() override {
        if (dialogs && dialog)
            dialogs->cancelSequence(dialog);
        processEvents();
        if (frame)
            frame->Destroy();
        frame = nullptr;
        view = nullptr;
        processEvents();
        AIDialogViewArea::sendPromptHook = nullptr;
        AIDialogViewArea::setDialogClient(nullptr);
        coordinator().shutdown();
        coordinator().useClient(nullptr);
        coordinator().useConfiguration(nullptr);
        StatusManager::getInstance().reportAIDialogAvailable();
        StatusManager::getInstance().reportGlobalAvailable();
        dialog.reset();
        dialogs.reset();
        models.reset();
        streaming.reset();
        configuration.reset();
        if (client && client->isLoggedIn())
            client->logout();
        processEvents();
        client.reset();
        auto& aiServers = AI::getInstance().getServerConfig();
        aiServers.clearServers();
        for (const auto& url : savedAIServers)
            aiServers.addServer(url);
        fake.reset();
        CursorManager::getInstance().forceReset();
        setFeatures(createWas, readWas);
        MediaProjectFixture::TearDown();
    }

    static RynAccountCoordinator& coordinator() { return *RynAccountCoordinator::getInstance(); }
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
    void makeView() {
        view = AIDialogViewArea::create(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        ASSERT_TRUE(katest::showAndWait(frame));
        frame->Layout();
        processEvents();
        view->setActive(true);
        dialog = newDialog(u"Talk");
        select(dialog);
        ASSERT_TRUE(waitFor([&] {
            return view->getViewBook()->getCurrentPage() == AIDialogViewSendingPages::DIALOG &&
                   view->getPromptBook()->getCurrentPage() == AIDialogPromptPages::INPUT;
        }));
    }
    std::shared_ptr<AIDialog> newDialog(const kastr& name) {
        AIDialogCommand::executeNewAIDialog(name, project, -1);
        auto made = AIDialogRegistry::getRecent(project);
        made->setSpeakerName(u"Ann");
        return made;
    }
    void select(const std::shared_ptr<AIDialog>& shown) {
        AIDialogFilterData data;
        if (shown)
            data.push_back(shown);
        view->getDialogFilter()->setAIDialogFilterData(data);
        processEvents();
    }
    Editor* prompt() const { return view->getPromptEditor(); }
    std::shared_ptr<Document> promptDocument() const { return dialog->getUserPrompt(); }
    /// The prompt's text as a paste would bring it: the document changed, then the editor's
    /// typing notice, which publishes the new word count.
    void setPrompt(const kastr& text) {
        const int length = promptDocument()->getContentLength();
        if (length > 0)
            Command::execute(
                DocumentCommand::createDeleteContentCommand(promptDocument(), Range(0, length)));
        if (!text.empty())
            Command::execute(
                DocumentCommand::createInsertPlainTextCommand(promptDocument(), 0, text, {}));
        processEvents();
        prompt()->notifyEditorAction(EditorAction::EDITOR_TYPING);
    }
    void pressEnter() {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = WXK_RETURN;
        key.SetEventObject(prompt());
        prompt()->onChar(key);
        processEvents();
    }
    void clickSend() {
        wxCommandEvent click(wxEVT_BUTTON, AIDialogViewArea::SEND_BUTTON_ID);
        click.SetEventObject(view->getSendButton());
        view->GetEventHandler()->ProcessEvent(click);
    }
    std::vector<std::string> requests() const {
        std::vector<std::string> out;
        for (const auto& request : fake->streamRequests())
            if (request.route == kRoute)
                out.push_back(request.text);
        return out;
    }
    wxString statusText() const { return view->getPromptStatusLabel()->getLabelText(); }
    bool statusShown() const { return view->getPromptStatusLabel()->IsShown(); }
    wxColour statusColour() const { return view->getPromptStatusLabel()->GetForegroundColour(); }
    wxString sendTip() const {
        wxToolTip* tip = view->getSendButton()->GetToolTip();
        return tip ? tip->GetTip() : wxString();
    }
    /// The settings the fake hands out, fetched as the refresh timer would.
    void serveLimit(std::int64_t limit) {
        fake->setConfigValue("aibDialogMaxUserPromptWords", limit);
        configuration->updateConfiguration();
    }
    /// A model that begins only after a long wait, so the dialog stays busy until cancelled.
    void slowAnswer() {
        fake->addStreamScript(kRoute, {step(begin(1), 60000), step("late"), step(kEnd)});
    }
    void quickAnswer(const std::string& text) {
        fake->addStreamScript(kRoute, {step(begin(1)), step(text), step(kEnd)});
    }
    bool busy() const { return dialogs->isDialogBusy(dialog); }

    katest::EnglishTexts english;
    katest::TempDir dir;
    std::unique_ptr<kafake::FakeService> fake;
    std::vector<std::string> savedAIServers;
    TestCredentials credentials;
    ServerConfiguration servers;
    FeatureController ownFeatures;
    std::unique_ptr<RynClient> client;
    std::unique_ptr<KaServerConfigurationManager> configuration;
    std::unique_ptr<AIStreamingClient> streaming;
    std::unique_ptr<LLMManager> models;
    std::unique_ptr<AIDialogClient> dialogs;
    std::shared_ptr<AIDialog> dialog;
    bool createWas = false;
    bool readWas = false;
    wxFrame* frame = nullptr;
    AIDialogViewArea* view = nullptr;
};

} // namespace

// The word counter at the limit, a refused insertion, a lowered limit from the service, no
// limit, and the states without the right to write.
TEST_F(AIDialogViewSendingTest, TheWordLimitAndTheStatusLine) {
    const wxColour red = FEEDBACK_FAILED_BORDER_CLR;
    const wxColour grey = GuiConverter::toWxColour(NULL_CODE_CLR);
    ASSERT_EQ(OnlineServiceFacts::get()->getDialogMaxUserPromptWords(), 600);

    // Exactly at the limit: the count in grey, and it can be sent.
    setPrompt(words(600));
    EXPECT_TRUE(statusShown());
    EXPECT_EQ(statusText(), "600 of 600 words");
    EXPECT_EQ(statusColour(), grey);
    EXPECT_TRUE(view->canSend());
    EXPECT_TRUE(view->getSendButton()->IsEnabled());

    // One more word is refused whole; the refusal shows until the count changes, also when a
    // change of the service's status arrives meanwhile.
    prompt()->getModel().setCaretPosition(-1, nullptr, true);
    EXPECT_FALSE(prompt()->typeText(u" more"));
    EXPECT_TRUE(view->isPromptInputBlocked());
    EXPECT_EQ(statusText(), uiText("AI_DIALOG_PROMPT_WORD_LIMIT_BLOCKED"));
    EXPECT_EQ(statusColour(), red);
    const int updates = view->getButtonUpdateCount();
    OnlineServiceFacts::notifyChanged();
    ASSERT_TRUE(waitFor([&] { return view->getButtonUpdateCount() > updates; }));
    EXPECT_EQ(statusText(), uiText("AI_DIALOG_PROMPT_WORD_LIMIT_BLOCKED"));
    setPrompt(words(599));
    EXPECT_FALSE(view->isPromptInputBlocked());
    EXPECT_EQ(statusText(), "599 of 600 words");

    // The service lowers the limit below the count: red, send refused with the reason.
    setPrompt(words(600));
    serveLimit(500);
    ASSERT_TRUE(waitFor([&] { return statusText() == "600 of 500 words"; }));
    EXPECT_EQ(statusColour(), red);
    EXPECT_FALSE(view->getSendButton()->IsEnabled());
    EXPECT_EQ(sendTip(), uiText("AI_DIALOG_PROMPT_WORD_LIMIT_BLOCKED"));
    EXPECT_FALSE(view->canSend());
    pressEnter();
    EXPECT_TRUE(requests().empty()) << "Enter sends nothing over the limit";
    EXPECT_EQ(promptDocument()->getContent(), words(600)) << "the prompt stays";

    // Another setting changes: the limit in force stays.
    fake->setConfigValue("aibDialogMaxSourceWords", std::int64_t{700});
    configuration->updateConfiguration();
    processEvents();
    EXPECT_EQ(OnlineServiceFacts::get()->getDialogMaxUserPromptWords(), 500);
    EXPECT_EQ(statusText(), "600 of 500 words");

    // The service's settings bring no limit of 0 or below: a limit stays in force.
    serveLimit(0);
    processEvents();
    EXPECT_GT(OnlineServiceFacts::get()->getDialogMaxUserPromptWords(), 0);

    // Facts that answer no limit (0 or below): the line hides and the count never blocks.
    const std::shared_ptr<OnlineServiceFacts> real = OnlineServiceFacts::get();
    for (int none : {0, -3}) {
        auto noLimit = std::make_shared<katest::FakeFacts>();
        noLimit->dialogPromptLimit = none;
        OnlineServiceFacts::install(noLimit);
        OnlineServiceFacts::notifyChanged();
        ASSERT_TRUE(waitFor([&] { return !statusShown(); })) << none;
        EXPECT_TRUE(view->getSendButton()->IsEnabled()) << none;
        EXPECT_EQ(sendTip(), "") << none;
        setPrompt(words(1500));
        EXPECT_FALSE(statusShown()) << none;
        EXPECT_TRUE(view->canSend()) << none;
        OnlineServiceFacts::install(real);
        OnlineServiceFacts::notifyChanged();
        ASSERT_TRUE(waitFor([&] { return statusShown(); })) << none;
        setPrompt(words(400));
    }

    // Without the right to write, or logged out: no line at all.
    setFeatures(false, true);
    processEvents();
    EXPECT_FALSE(statusShown()) << "writing not allowed";
    setFeatures(true, true);
    processEvents();
    EXPECT_TRUE(statusShown());
    client->logout();
    ASSERT_TRUE(waitFor([&] { return !statusShown(); })) << "logged out";
    EXPECT_FALSE(view->getSendButton()->IsShown());
}

// A paste far beyond the limit is refused whole.
TEST_F(AIDialogViewSendingTest, AHugePasteIsRefusedWhole) {
    kastr huge;
    while (huge.size() < 100000)
        huge += u"word ";
    EXPECT_FALSE(prompt()->typeText(huge));
    EXPECT_TRUE(promptDocument()->getContent().empty());
    EXPECT_TRUE(prompt()->getModel().getTypingBuffer().empty());
    EXPECT_TRUE(view->isPromptInputBlocked());
    EXPECT_EQ(statusText(), uiText("AI_DIALOG_PROMPT_WORD_LIMIT_BLOCKED"));
}

// Maintenance found by the status monitor: the line, the send button and Enter; the change
// reported on the monitor's worker reaches the buttons on the GUI thread only.
TEST_F(AIDialogViewSendingTest, MaintenanceFoundByTheStatusMonitor) {
    setPrompt(u"Hello there");
    EXPECT_EQ(statusText(), "2 of 600 words");
    EXPECT_TRUE(view->getSendButton()->IsEnabled());

    kafake::Maintenance maintenance;
    maintenance.aiDialog = true;
    fake->setMaintenance(maintenance);
    const int updates = view->getButtonUpdateCount();
    StatusManager::getInstance().checkAIDialogAsync();
    ASSERT_TRUE(waitFor([&] { return OnlineServiceFacts::isAIDialogMaintenance(); }));
    ASSERT_TRUE(waitFor([&] { return view->getButtonUpdateCount() > updates; }));
    EXPECT_EQ(view->getLastButtonUpdateThread(), std::this_thread::get_id());
    EXPECT_EQ(statusText(), uiText("AI_SERVICE_TEMPORARILY_UNAVAILABLE"));
    EXPECT_EQ(statusColour(), wxColour(FEEDBACK_FAILED_BORDER_CLR));
    EXPECT_FALSE(view->getSendButton()->IsEnabled());
    EXPECT_EQ(sendTip(), uiText("AI_SERVICE_TEMPORARILY_UNAVAILABLE"));
    pressEnter();
    EXPECT_TRUE(requests().empty());
    EXPECT_FALSE(busy());

    // Back in service: the count again.
    fake->setMaintenance(kafake::Maintenance{});
    StatusManager::getInstance().reportAIDialogAvailable();
    ASSERT_TRUE(waitFor([&] { return statusText() == "2 of 600 words"; }));
    EXPECT_TRUE(view->getSendButton()->IsEnabled());
    EXPECT_EQ(sendTip(), "");

    // A change reported after the view went reaches nothing.
    frame->Destroy();
    frame = nullptr;
    view = nullptr;
    processEvents();
    std::thread reporter([] { OnlineServiceFacts::notifyChanged(); });
    reporter.join();
    processEvents();
}

// Before the first check the status is undetermined: nothing of maintenance shows.
TEST_F(AIDialogViewSendingTest, BeforeTheFirstCheckNoMaintenanceShows) {
    auto facts = std::make_shared<katest::FakeFacts>();
    facts->loggedIn = true;
    facts->dialog = ServiceAvailability::UNDETERMINED;
    OnlineServiceFacts::install(facts);
    OnlineServiceFacts::notifyChanged();
    setPrompt(u"Hello");
    EXPECT_FALSE(view->isAIDialogMaintenance());
    EXPECT_EQ(statusText(), "1 of 600 words");
    EXPECT_TRUE(view->getSendButton()->IsEnabled());
    EXPECT_EQ(sendTip(), "");
    facts->dialog = ServiceAvailability::UNAVAILABLE;
    std::thread monitor([] { OnlineServiceFacts::notifyChanged(); });
    monitor.join();
    ASSERT_TRUE(waitFor([&] { return !view->getSendButton()->IsEnabled(); }));
    EXPECT_EQ(statusText(), uiText("AI_SERVICE_TEMPORARILY_UNAVAILABLE"));
    OnlineServiceFacts::install(nullptr);
}

// The buttons through a sequence: idle, busy, and back to idle by each of the three ends.
TEST_F(AIDialogViewSendingTest, TheButtonsFollowTheRequestStates) {
    KaButton* send = view->getSendButton();
    KaButton* cancel = view->getCancelButton();
    EXPECT_TRUE(send->IsShown());
    EXPECT_FALSE(send->IsEnabled()) << "an empty prompt";
    EXPECT_FALSE(cancel->IsShown());

    struct End {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> end;
    };
    const std::vector<End> ends = {
        {"finished", [&] { quickAnswer("Fine."); }, [] {}},
        {"cancelled", [&] { slowAnswer(); },
         [&] {
             wxCommandEvent click(wxEVT_BUTTON, AIDialogViewArea::CANCEL_BUTTON_ID);
             view->GetEventHandler()->ProcessEvent(click);
         }},
        {"aborted",
         [&] {
             fake->addStreamScript(
                 kRoute, {step(begin(1)), step("Hal"),
                          step(R"({"responseCode":"API_ERROR","errorCode":"RATE_LIMIT_EXCEEDED",)"
                               R"("errorMessage":"Slow down"})")});
         },
         [] {}},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.name);
        end.arrange();
        setPrompt(u"Tell me");
        EXPECT_TRUE(send->IsEnabled());
        clickSend();
        ASSERT_TRUE(waitFor([&] { return cancel->IsShown() || !busy(); }));
        if (busy()) {
            EXPECT_FALSE(send->IsShown());
            EXPECT_TRUE(cancel->IsEnabled());
        }
        end.end();
        ASSERT_TRUE(waitFor([&] { return !busy() && send->IsShown(); }));
        EXPECT_FALSE(cancel->IsShown());
        EXPECT_TRUE(waitFor([&] { return wxWindow::FindFocus() == prompt(); }))
            << "the focus back in the prompt";
    }
}

// While busy the cancel button takes the focus, and Enter sends nothing.
TEST_F(AIDialogViewSendingTest, BusyShowsCancelFocusedAndEnterWaits) {
    slowAnswer();
    setPrompt(u"First");
    clickSend();
    ASSERT_TRUE(waitFor([&] { return view->getCancelButton()->IsShown(); }));
    EXPECT_FALSE(view->getSendButton()->IsShown());
    EXPECT_TRUE(waitFor([&] { return wxWindow::FindFocus() == view->getCancelButton(); }));
    ASSERT_TRUE(waitFor([&] { return requests().size() == 1; }));
    setPrompt(u"Second");
    EXPECT_FALSE(view->canSend());
    pressEnter();
    clickSend();
    EXPECT_EQ(promptDocument()->getContent(), u"Second") << "the prompt waits";
    dialogs->cancelSequence(dialog);
    ASSERT_TRUE(waitFor([&] { return !busy(); }));
    EXPECT_EQ(requests().size(), 1u);
}

// A layout only when a button's visibility changes, not at every keystroke.
TEST_F(AIDialogViewSendingTest, KeystrokesLayOutNothingWhileNoButtonChanges) {
    prompt()->SetFocus();
    prompt()->getModel().setCaretPosition(0, nullptr, true);
    const int layouts = view->getButtonLayoutCount();
    const int updates = view->getButtonUpdateCount();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(prompt()->typeText(i % 5 == 4 ? u" " : u"a"));
    EXPECT_GE(view->getButtonUpdateCount(), updates + 100);
    EXPECT_EQ(view->getButtonLayoutCount(), layouts);
    // Showing cancel in place of send is one change, laid out.
    slowAnswer();
    clickSend();
    ASSERT_TRUE(waitFor([&] { return view->getCancelButton()->IsShown(); }));
    EXPECT_GT(view->getButtonLayoutCount(), layouts);
}

// What a send hands to the service, the prompt's undo step, and the refused sends.
TEST_F(AIDialogViewSendingTest, SendingHandsTheServiceTheContribution) {
    const kastr typed = u"First part,  here." + P + P + u"Second\n\n\n\nline \t " + P;
    const kastr expected = u"First part,  here.\n\nSecond\n\nline";
    ASSERT_EQ(ContentTransformer(typed).toAIContribution().result(), expected);

    quickAnswer("Noted.");
    setPrompt(typed);
    clickSend();
    EXPECT_TRUE(promptDocument()->getContent().empty()) << "emptied by the send";
    EXPECT_TRUE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_AI_PROMPT_SENT));
    ASSERT_TRUE(waitFor([&] { return requests().size() == 1 && !busy(); }));
    EXPECT_NE(requests()[0].find(R"("content": "First part,  here.\n\nSecond\n\nline)"),
              std::string::npos)
        << requests()[0];
    EXPECT_EQ(requests()[0].find(R"(line \t)"), std::string::npos) << "the trailing tab went";
    // What the client starts with is the prompt as the view made it.
    const kastr turns = dialog->getDialogText()->getContent();
    EXPECT_NE(turns.find(expected), kastr::npos);
    EXPECT_EQ(turns.find(u"line \t"), kastr::npos);
    EXPECT_TRUE(promptDocument()->getContent().empty()) << "a model answered: no undo";
}

// Cancelled before any model answered: the client takes the send's step back.
TEST_F(AIDialogViewSendingTest, ACancelBeforeAnyAnswerBringsThePromptBack) {
    slowAnswer();
    setPrompt(u"Come back");
    clickSend();
    EXPECT_TRUE(promptDocument()->getContent().empty());
    ASSERT_TRUE(waitFor([&] { return view->getCancelButton()->IsShown(); }));
    wxCommandEvent click(wxEVT_BUTTON, AIDialogViewArea::CANCEL_BUTTON_ID);
    view->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(waitFor([&] { return !busy(); }));
    EXPECT_EQ(promptDocument()->getContent(), u"Come back");
}

// Sends that must not happen, as one table: each leaves the prompt and the service untouched.
TEST_F(AIDialogViewSendingTest, RefusedSends) {
    struct Case {
        const char* name;
        kastr prompt;
        bool create;
        bool read;
        std::function<void()> act;
    };
    const std::vector<Case> cases = {
        {"a prompt of blanks", u"   \t  ", true, true, [&] { clickSend(); }},
        {"blanks by Enter", u"  " + P + u"  ", true, true, [&] { pressEnter(); }},
        {"Enter without the right to write", u"Sneak in", false, false, [&] { pressEnter(); }},
        {"a click without the right to write", u"Sneak in", false, false, [&] { clickSend(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setFeatures(true, true);
        setPrompt(c.prompt);
        setFeatures(c.create, c.read);
        processEvents();
        EXPECT_TRUE(view->hasPromptContent());
        c.act();
        processEvents();
        EXPECT_EQ(promptDocument()->getContent(), c.prompt) << "the prompt stays";
        EXPECT_FALSE(busy());
        EXPECT_FALSE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_AI_PROMPT_SENT));
    }
    EXPECT_TRUE(requests().empty());
}

// Two clicks in a row send once; a throwing send leaves the cursor and the guard free.
TEST_F(AIDialogViewSendingTest, DoubleClicksAndAThrowingSend) {
    slowAnswer();
    setPrompt(u"Once");
    clickSend();
    clickSend();
    ASSERT_TRUE(waitFor([&] { return view->getCancelButton()->IsShown(); }));
    ASSERT_TRUE(waitFor([&] { return requests().size() == 1; }));
    dialogs->cancelSequence(dialog);
    ASSERT_TRUE(waitFor([&] { return !busy(); }));

    int thrown = 0;
    AIDialogViewArea::sendPromptHook = [&] {
        ++thrown;
        EXPECT_TRUE(CursorManager::getInstance().isCursorSet()) << "busy while sending";
        throw std::runtime_error("send failed");
    };
    setPrompt(u"Throw");
    EXPECT_THROW(view->sendPrompt(), std::runtime_error);
    EXPECT_FALSE(CursorManager::getInstance().isCursorSet()) << "the default cursor";
    // Through the button, whether or not the toolkit lets the exception out.
    try {
        clickSend();
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(thrown, 2);
    EXPECT_FALSE(CursorManager::getInstance().isCursorSet()) << "the default cursor";
    AIDialogViewArea::sendPromptHook = nullptr;
    quickAnswer("Ok.");
    clickSend();
    EXPECT_TRUE(busy()) << "the guard is free again";
    ASSERT_TRUE(waitFor([&] { return !busy(); }));
}

// Cancel with no dialog shown only passes the click on.
TEST_F(AIDialogViewSendingTest, CancelWithoutADialogOnlySkips) {
    select(nullptr);
    ASSERT_FALSE(view->getSelectedDialog());
    bool reached = false;
    frame->Bind(
        wxEVT_BUTTON, [&](wxCommandEvent&) { reached = true; }, AIDialogViewArea::CANCEL_BUTTON_ID);
    wxCommandEvent click(wxEVT_BUTTON, AIDialogViewArea::CANCEL_BUTTON_ID);
    click.ResumePropagation(wxEVENT_PROPAGATE_MAX);
    view->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(reached) << "skipped on to the frame";
    EXPECT_FALSE(busy());
}

// A dialog deleted while its sequence runs leaves the view idle on the information page.
TEST_F(AIDialogViewSendingTest, ADialogDeletedDuringItsSequence) {
    slowAnswer();
    setPrompt(u"Going");
    clickSend();
    ASSERT_TRUE(waitFor([&] { return view->getCancelButton()->IsShown(); }));
    Command::execute(AIDialogCommand::createDeleteAIDialogCommand(dialog));
    dialog.reset();
    select(nullptr);
    ASSERT_TRUE(waitFor([&] { return !view->getCancelButton()->IsShown(); }));
    EXPECT_EQ(view->getViewBook()->getCurrentPage(), AIDialogViewSendingPages::INFO);
}

// The record the view's export writes.
TEST_F(AIDialogViewSendingTest, TheExportData) {
    // A dialog whose original is empty: its name, no reference.
    AIDialogViewExportData data = view->getExportData();
    EXPECT_EQ(data.dialogName, u"Talk");
    EXPECT_TRUE(data.sourceReference.empty());
    EXPECT_EQ(data.sourceStartBlock, view->getInitTextEditor()->getModel().getStartBlock());
    EXPECT_EQ(data.chatStartBlock, view->getChatEditor()->getModel().getStartBlock());

    // No dialog: nothing named, the editors' (empty) start blocks.
    select(nullptr);
    data = view->getExportData();
    EXPECT_TRUE(data.dialogName.empty());
    EXPECT_TRUE(data.sourceReference.empty());
    EXPECT_EQ(data.sourceStartBlock, view->getInitTextEditor()->getModel().getStartBlock());
    EXPECT_EQ(data.chatStartBlock, view->getChatEditor()->getModel().getStartBlock());

    // The comment pane's memos in its order, without one that went meanwhile.
    auto owner = DocumentRegistry::createText(u"Owner", u"", {0}, project);
    std::shared_ptr<Memo> first =
        DocumentRegistry::createMemo(std::weak_ptr<Memoable>(owner), u"first", {0});
    std::shared_ptr<Memo> gone =
        DocumentRegistry::createMemo(std::weak_ptr<Memoable>(owner), u"gone", {0});
    std::shared_ptr<Memo> last =
        DocumentRegistry::createMemo(std::weak_ptr<Memoable>(owner), u"last", {0});
    view->getCommentArea()->getCommentSelector()->setData(CommentSelectorData{{first, gone, last}});
    gone.reset();
    data = view->getExportData();
    EXPECT_EQ(data.comments, (std::vector<std::shared_ptr<Memo>>{first, last}));
}

// What the prompt area looks like at the limit and while busy, for review.
TEST_F(AIDialogViewSendingTest, Screenshots) {
    setPrompt(words(600));
    prompt()->getModel().setCaretPosition(-1, nullptr, true);
    prompt()->typeText(u" more");
    processEvents();
    const auto shows = [](wxWindow* window, const wxColour& colour) {
        return katest::waitForScreen(window, [&](const wxImage& image) {
            return katest::countNear(image, wxRect(image.GetSize()), colour) > 20;
        });
    };
    const auto save = [&](const std::string& name) {
        const wxImage image = katest::screenImage(view->getPromptAreaPanel()->GetParent());
        ASSERT_TRUE(image.IsOk());
        EXPECT_TRUE(
            image.SaveFile((katest::artifactDir() / (name + ".png")).string(), wxBITMAP_TYPE_PNG));
    };
    ASSERT_TRUE(view->isPromptInputBlocked());
    EXPECT_TRUE(shows(view->getPromptStatusLabel(), FEEDBACK_FAILED_BORDER_CLR));
    save("ai-dialog-prompt-at-limit");
    slowAnswer();
    setPrompt(u"Waiting for the answer");
    clickSend();
    ASSERT_TRUE(waitFor([&] { return view->getCancelButton()->IsShown(); }));
    // Painted once the sent prompt's text has left the editor.
    EXPECT_TRUE(katest::waitForScreen(view->getPromptEditor(), [&](const wxImage& image) {
        return katest::countNear(image, wxRect(image.GetSize()), *wxBLACK) < 5;
    }));
    save("ai-dialog-prompt-busy");
}

// The buttons and the line by the right to write and the login, with a dialog shown.
TEST_F(AIDialogViewSendingTest, TheButtonsByRightAndLogin) {
    setPrompt(u"Some words");
    struct Case {
        const char* name;
        bool create;
        bool read;
        AIDialogViewSendingPages page;
        bool sendShown;
        bool lineShown;
    };
    const Case cases[] = {
        {"writing allowed", true, true, AIDialogViewSendingPages::DIALOG, true, true},
        {"only reading allowed", false, true, AIDialogViewSendingPages::DIALOG_RO, false, false},
        {"writing allowed again", true, false, AIDialogViewSendingPages::DIALOG, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setFeatures(c.create, c.read);
        processEvents();
        EXPECT_EQ(view->getViewBook()->getCurrentPage(), c.page);
        EXPECT_EQ(view->getSendButton()->IsShown(), c.sendShown);
        EXPECT_FALSE(view->getCancelButton()->IsShown());
        EXPECT_EQ(statusShown(), c.lineShown);
    }

    // Logged out: neither button; logging in with the dialog shown brings send back, disabled
    // while the prompt is empty.
    setPrompt(u"");
    client->logout();
    ASSERT_TRUE(waitFor([&] { return !view->getSendButton()->IsShown(); }));
    EXPECT_FALSE(view->getCancelButton()->IsShown());
    client->login(Credentials(kEmail, SecretValue(std::string(kPassword))));
    ASSERT_TRUE(waitFor([&] { return view->getSendButton()->IsShown(); }));
    EXPECT_FALSE(view->getSendButton()->IsEnabled());
    EXPECT_EQ(view->getPromptBook()->getCurrentPage(), AIDialogPromptPages::INPUT);
    EXPECT_EQ(view->getViewBook()->getCurrentPage(), AIDialogViewSendingPages::DIALOG);
}

// The view shows what it holds after every step of a conversation: a dialog chosen, another one
// and the first again, a send whose model is still thinking, the cancel, an answer that streams
// in piece by piece and one that comes whole, the service's maintenance on the status line and
// its end. After each step the chat holds what it should, the editor shows the chosen dialog's
// chat, and once the event loop has gone idle the display shows of the view (and of the chat
// editor) what a forced whole repaint shows.
TEST_F(AIDialogViewSendingTest, TheViewShowsWhatItHoldsThroughAConversation) {
    const kastr thinking = Converter::wxstr2kastr(uiText("AI_TEMP_THINKING"));
    const kastr question = u"What do the interviews say about school?";
    const std::shared_ptr<AIDialog> other = newDialog(u"Other");
    Command::execute(DocumentCommand::createInsertPlainTextCommand(
        other->getDialogText(), 0, u"An earlier conversation about the interviews.", {}));
    const std::string thinkingMessage = R"({"responseCode":"THINKING"})";
    const auto chat = [&] { return dialog->getDialogText()->getContent(); };
    const auto holds = [&](const kastr& part) {
        return [&, part] { return chat().find(part) != kastr::npos; };
    };
    const auto shows = [&](const std::shared_ptr<AIDialog>& shown) {
        return [&, shown] {
            const auto& blocks = view->getChatEditor()->getData();
            return !blocks.empty() && blocks.front().getDocument() == shown->getDialogText();
        };
    };
    const auto send = [&](const kastr& text) {
        setPrompt(text);
        clickSend();
    };
    const auto cancel = [&] {
        wxCommandEvent click(wxEVT_BUTTON, AIDialogViewArea::CANCEL_BUTTON_ID);
        view->GetEventHandler()->ProcessEvent(click);
    };
    // Left out of the view's comparison: the editors' carets (a blink may fall between the two
    // pictures).
    const auto ignoredInView = [&] {
        std::vector<wxRect> ignored;
        for (Editor* editor : {view->getInitTextEditor(), view->getChatEditor(), prompt()}) {
            const wxRect caret = editor->getPaintedCaretRect();
            if (editor->isCaretShown() && !caret.IsEmpty())
                ignored.emplace_back(
                    view->ScreenToClient(editor->ClientToScreen(caret.GetPosition())) -
                        wxPoint(2, 2),
                    caret.GetSize() + wxSize(4, 4));
        }
        return ignored;
    };
    const auto all = [](std::vector<std::function<bool()>> conditions) {
        return [conditions] {
            return std::all_of(conditions.begin(), conditions.end(),
                               [](const auto& condition) { return condition(); });
        };
    };
    const struct {
        const char* name;
        std::function<void()> act;
        std::function<bool()> done;
    } steps[] = {
        {"ai-dialog-chosen", [] {}, shows(dialog)},
        {"ai-dialog-other-chosen", [&] { select(other); }, shows(other)},
        {"ai-dialog-first-again", [&] { select(dialog); }, shows(dialog)},
        // The model thinks and then waits: the status message stays in the chat.
        {"ai-dialog-thinking",
         [&] {
             fake->addStreamScript(
                 kRoute, {step(begin(1)), step(thinkingMessage), step("late", 60000), step(kEnd)});
             send(question);
         },
         all({holds(question), holds(thinking),
              [&] { return view->getCancelButton()->IsShown(); }})},
        // Cancelled before any text came: the send is taken back, the question is in the prompt
        // again and no longer in the chat.
        {"ai-dialog-thinking-cancelled", cancel,
         all({[&] { return !busy(); }, [&] { return chat().find(thinking) == kastr::npos; },
              [&] { return chat().find(question) == kastr::npos; },
              [&] { return promptDocument()->getContent() == question; },
              [&] { return view->getSendButton()->IsShown(); }})},
        // The first piece of an answer is in while the rest is still to come.
        {"ai-dialog-answer-streaming",
         [&] {
             fake->addStreamScript(kRoute, {step(begin(1)), step("The first piece of it."),
                                            step(" The second piece.", 60000), step(kEnd)});
             send(u"And about work?");
         },
         all({holds(u"The first piece of it."), [&] { return busy(); }})},
        {"ai-dialog-answer-cancelled", cancel,
         all({[&] { return !busy(); }, holds(u"The first piece of it."),
              [&] { return chat().find(u"The second piece.") == kastr::npos; }})},
        {"ai-dialog-answer-whole",
         [&] {
             fake->addStreamScript(kRoute,
                                   {step(begin(1)), step("A whole answer,"),
                                    step(" in three pieces,"), step(" that ends."), step(kEnd)});
             send(u"Summarise, please.");
         },
         all({[&] { return !busy(); }, holds(u"A whole answer, in three pieces, that ends.")})},
        {"ai-dialog-maintenance",
         [&] {
             kafake::Maintenance maintenance;
             maintenance.aiDialog = true;
             fake->setMaintenance(maintenance);
             setPrompt(u"Hello there");
             StatusManager::getInstance().checkAIDialogAsync();
         },
         [&] { return statusText() == uiText("AI_SERVICE_TEMPORARILY_UNAVAILABLE"); }},
        {"ai-dialog-maintenance-over",
         [&] {
             fake->setMaintenance(kafake::Maintenance{});
             StatusManager::getInstance().reportAIDialogAvailable();
         },
         [&] { return statusText() == "2 of 600 words"; }},
        {"ai-dialog-other-at-the-end", [&] { select(other); }, shows(other)},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        ASSERT_TRUE(waitFor(s.done));
        EXPECT_TRUE(katest::editorShowsWhatItHolds(view->getChatEditor(), s.name));
        EXPECT_TRUE(
            katest::showsWhatARepaintShows(view, std::string(s.name) + "-view", ignoredInView()));
    }
    // What the chat held at the end of each answer stayed: the prompts and the answers, no
    // status message, nothing of the send taken back.
    EXPECT_EQ(chat().find(question), kastr::npos);
    for (const kastr& part :
         {kastr(u"And about work?"), kastr(u"The first piece of it."), kastr(u"Summarise, please."),
          kastr(u"A whole answer, in three pieces, that ends.")})
        EXPECT_NE(chat().find(part), kastr::npos)
            << Converter::kastr2wxstr(part).utf8_string() << " in "
            << Converter::kastr2wxstr(chat()).utf8_string();
    EXPECT_EQ(chat().find(thinking), kastr::npos);
    EXPECT_EQ(other->getDialogText()->getContent(),
              u"An earlier conversation about the interviews.");
}

// A dialog made from a passage with speakers and timestamps: its source in the view holds the
// speakers' names and no marker of the text, and the request that the first send hands the
// service carries neither the timestamp nor the speaker marker (raw or escaped).
TEST_F(AIDialogViewSendingTest, ADialogMadeFromAPassageShowsAndSendsItsSourceWithoutMarkers) {
    const kastr content = u"\uF476\uF475 Hello there" + P + u"\uF476\uF475 Yes, hello";
    auto spoken = DocumentRegistry::createText(u"Spoken", content,
                                               Document::computeParaStarts(content), project);
    DocumentRegistry::insert(spoken, -1, project, false);
    spoken->insertTimestamp(1, 1000);
    spoken->insertTimestamp(16, 62000);
    const auto addSpeaker = [&](const kastr& name, const Range& range) {
        auto person = std::make_shared<Person>(name, spoken, project);
        PersonRegistry::insert(person, spoken, -1, false);
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(spoken, range, info), false);
    };
    addSpeaker(u"Anna", Range(0, 15));
    addSpeaker(u"Ben", Range(15, 13));
    AIDialogCommand::executeNewAIDialog(u"From the text", project, spoken,
                                        Range(0, static_cast<int>(content.size())), -1);
    dialog = AIDialogRegistry::getRecent(project);
    ASSERT_TRUE(dialog && dialog->getOriginal());
    dialog->setSpeakerName(u"Ann");
    select(dialog);
    ASSERT_TRUE(waitFor([&] {
        return view->getViewBook()->getCurrentPage() == AIDialogViewSendingPages::DIALOG &&
               view->getPromptBook()->getCurrentPage() == AIDialogPromptPages::INPUT;
    }));
    Editor* source = view->getInitTextEditor();
    ASSERT_NE(source, nullptr);
    kastr shown;
    for (const auto& [document, range] : Block::getPassagesFrom(source->getModel().getStartBlock()))
        shown += document->getSubcontent(range);
    EXPECT_NE(shown.find(u"Anna: "), kastr::npos) << Converter::kastr2str(shown);
    EXPECT_NE(shown.find(u"Ben: "), kastr::npos) << Converter::kastr2str(shown);
    EXPECT_EQ(shown.find_first_of(u"\uF475\uF476"), kastr::npos) << "no marker in the source";
    EXPECT_TRUE(katest::editorShowsWhatItHolds(source, "the source"));

    quickAnswer("Noted.");
    setPrompt(u"What do they say?");
    clickSend();
    ASSERT_TRUE(waitFor([&] { return requests().size() == 1 && !busy(); }));
    const std::string request = requests()[0];
    EXPECT_NE(request.find("Hello there"), std::string::npos) << request;
    for (const char* marker :
         {"\xEF\x91\xB5", "\xEF\x91\xB6", "\\uF475", "\\uF476", "\\uf475", "\\uf476"})
        EXPECT_EQ(request.find(marker), std::string::npos) << marker << " in " << request;
}
