// The comment selector's text impulse button in a real window against the in-process fake
// online service: when it shows, when it is enabled and what its tool tip says, the facts
// changing on another thread, and the click that creates an impulse and sends the whole text.
#include "editor/CommentSelector.h"

#include "FakeOnlineFacts.h"
#include "common/gui_test_app.h"
#include "common/memo_commands.h"
#include "common/pointer_input.h"
#include "common/window_pixels.h"
#include "common/wx_log_capture.h"
#include "services/ai/AIClientFixture.h"

#include "commands/AIDialogCommand.h"
#include "commands/Command.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "controls/KaButton.h"
#include "controls/KaButtonActionObserveable.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "gui/CursorManager.h"
#include "prefs/FeatureController.h"
#include "services/ai/AIQueryClient.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using CommentSelectorImpulseMemoPtr = std::shared_ptr<Memo>;
// The click test passes this route both to addStreamScript() and to requestTexts(), so the
// scripted answer and the request that is read back belong to the same conversation.
const std::string kRoute = "aiQueryWebSocket";

/// Exactly a text, but one for which the user may not create impulses.
class LockedText : public Text {
public:
    using Text::Text;
    // The sole override: everything else behaves as in Text, which ties the hidden button of the
    // "no user impulses" row to this answer and not to the kind of owner.
    bool allowsUserAIImpulseCreation() const override { return false; }
};

/// A selector in single-owner mode with impulses allowed, in a frame over the fixture's active
/// project, sending through a query client against the fake; feature 5 on and every fact
/// allowing until a test changes them.
class CommentSelectorImpulseTest : public aitest::AIClientFixture {
protected:
    // The base fixture goes first because it provides the fake and the client used below. The
    // facts and the feature flag are in place before the selector is created, so whatever it reads
    // while it is built already comes from the test.
    void SetUp() override {
        AIClientFixture::SetUp();
        // Two models are on offer and the click test expects llmId 7 in its request, so a click
        // has to pick the model marked IMPULSE and not the IMPULSE_SHORT one.
        fake_->setLlms({model(7, "Sage", "IMPULSE", 1), model(8, "Quick", "IMPULSE_SHORT", 2)});
        // The query client gets a raw pointer to the client and must go before it; TearDown()
        // therefore resets query_ ahead of the base class.
        query_ = std::make_unique<AIQueryClient>(client_.get(), services());
        facts = std::make_shared<katest::FakeFacts>();
        OnlineServiceFacts::install(facts);
        FeatureController* features = FeatureController::getInstance();
        // The controller is one instance for the whole process. The state found here is put back
        // by TearDown(), so later tests meet the flag as it was.
        featureWasOn = features->isFeatureEnabled(FeatureId::AI_COMMENT_IMPULSE);
        features->enableFeature(FeatureId::AI_COMMENT_IMPULSE);
        frame = new wxFrame(nullptr, wxID_ANY, "impulse", wxPoint(30, 30), wxSize(800, 160));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        selector = CommentSelector::create(frame, 150);
        selector->setQueryClient(query_.get());
        selector->setMode(CommentSelectorMode::SINGLE_OWNER);
        selector->setShowImpulse(true);
        frame->GetSizer()->Add(selector, 0, wxEXPAND);
        frame->Layout();
        // A fatal failure here skips the test body, but googletest still runs TearDown(), which
        // dereferences frame; by this point it is set.
        ASSERT_TRUE(katest::showAndWait(frame));
    }
    void TearDown() override {
        // Destroy() on a frame only schedules the deletion, and the events processed next carry it
        // out together with the selector inside. Without them the selector could still be alive
        // when the facts and the query client it points to are taken away.
        frame->Destroy();
        katest::processEvents();
        FeatureController* features = FeatureController::getInstance();
        if (featureWasOn)
            features->enableFeature(FeatureId::AI_COMMENT_IMPULSE);
        else
            features->disableFeature(FeatureId::AI_COMMENT_IMPULSE);
        // The installed facts are process-wide; taking them out keeps this test's object from
        // answering in a later one.
        OnlineServiceFacts::install(nullptr);
        query_.reset();
        AIClientFixture::TearDown();
    }

    /// A text made by the command whose impulse query counts 600 server words (300 one-word
    /// paragraphs with their numbers), or 601 with `extraWord`.
    std::shared_ptr<Text> text(const kastr& title, bool extraWord = false) {
        // The plain text gives 300 words + 300 paragraph numbers = 600; with extraWord the last
        // paragraph holds two words, so 301 + 300 = 601. The limits in the tests (600, 601, 599,
        // 500) sit right at these counts and have to move with the content.
        kastr content;
        for (int i = 0; i < 300; ++i) {
            // The separator goes between paragraphs: 299 of them make exactly 300 paragraphs,
            // while one after the last word would start an empty 301st.
            if (i > 0)
                content += u'\u2029';
            content += i == 299 && extraWord ? u"last words" : u"word";
        }
        // The text is made by a command and then looked up by its title, so the texts of one test
        // need different titles.
        Command::execute(DocumentCommand::createNewTextCommand(
            title, content, Document::computeParaStarts(content), nullptr, project));
        return DocumentRegistry::getText(project, title);
    }
    void offer(const std::vector<CommentSelectorImpulseMemoPtr>& memos) {
        // The data refers to the memos weakly, so offering one does not keep it alive; its owner
        // or the test has to.
        CommentSelectorData data;
        for (const CommentSelectorImpulseMemoPtr& m : memos)
            data.memos.push_back(m);
        selector->setData(std::move(data));
    }
    KaButton* button() const { return selector->getImpulseButton(); }
    /// A real click on the button, from a pointer that entered it (a pointer already resting
    /// there from an earlier test never entered).
    void clickButton() {
        // A point inside the frame but off the button, so that the move to the button's centre
        // afterwards crosses its edge.
        const wxPoint away = frame->GetScreenRect().GetTopLeft() + wxPoint(5, 120);
        sim.MouseMove(away);
        // The simulated move reaches the display asynchronously. Waiting for the position and then
        // processing events lets the selector see the pointer outside before the click brings it
        // in.
        ASSERT_TRUE(katest::waitFor([away] { return wxGetMousePosition() == away; }));
        katest::processEvents();
        katest::clickAt(sim, katest::centreOf(button()));
    }
    // Without a tool tip wxWidgets returns an empty string here, so "" in the expectations means
    // that the button has no tip.
    std::string tip() const { return button()->GetToolTipText().utf8_string(); }
    // The exact type filter leaves plain memos out, so a text with one memo and one impulse gives
    // 1.
    int impulsesOf(const std::shared_ptr<Text>& owner) const {
        return static_cast<int>(
            owner->getMemos(TypeFilter<DataItemType>::exact(DataItemType::AIImpuls)).size());
    }
    // The number is put into the same UI text the button uses, so limitTip(600) checks both the
    // wording and the limit that was applied, and a reworded text needs no change here.
    static std::string limitTip(int limit) {
        wxString tip = uiText("AI_TEXT_IMPULS_WORD_LIMIT_EXCEEDED");
        tip.Replace("%d", wxString::Format("%d", limit));
        return tip.utf8_string();
    }
    static std::string english(const char* key) { return uiText(key).utf8_string(); }

    std::unique_ptr<AIQueryClient> query_;
    // Shared with the installed facts, so a test changes the fields directly. A bare change
    // announces nothing; the selector learns of it through notifyChanged(), a new offer or a press
    // that checks again.
    std::shared_ptr<katest::FakeFacts> facts;
    bool featureWasOn = false;
    wxFrame* frame = nullptr;
    CommentSelector* selector = nullptr;
    wxUIActionSimulator sim;
};

// Walks one table in which the first row allows everything and the later rows take away or vary a
// condition. A condition on the owner, the feature or the mode hides the button; one on login,
// service or length leaves it visible but disabled, with the reason as its tip.
TEST_F(CommentSelectorImpulseTest, TheButtonShowsForOneTextAndIsEnabledByTheAvailability) {
    const auto plain = text(u"Plain");
    const auto longer = text(u"Longer", true);
    const auto withImpulse = text(u"Has impulse");
    const auto other = text(u"Other");
    // Built directly because the helper's command makes a plain Text; the register command then
    // adds it to the project.
    const auto locked = std::make_shared<LockedText>(u"Locked", project);
    Command::execute(DocumentCommand::createRegisterDocumentCommand(locked, project));
    Command::execute(GroupCommand::createNewGroupCommand(u"G", project, -1));
    // The command returns no object, so the group is fetched as the most recent one, before
    // anything else creates another. The dialog below is fetched the same way.
    const auto group = GroupRegistry::getRecent(project);
    AIDialogCommand::executeNewAIDialog(u"D", project, -1);
    const auto dialog = AIDialogRegistry::getRecent(project);
    // The dialog's text is dereferenced below to own a memo, so its absence has to end the test
    // here.
    ASSERT_TRUE(dialog && dialog->getDialogText());

    const CommentSelectorImpulseMemoPtr plainMemo = katest::newMemo(plain),
                                        longerMemo = katest::newMemo(longer);
    // Two entries with one owner: this row is hidden because the text already has an impulse, not
    // because the owners differ.
    const CommentSelectorImpulseMemoPtr hasMemo = katest::newMemo(withImpulse),
                                        hasImpulse = katest::newImpulse(withImpulse);
    const CommentSelectorImpulseMemoPtr otherMemo = katest::newMemo(other),
                                        lockedMemo = katest::newMemo(locked);
    const CommentSelectorImpulseMemoPtr groupMemo = katest::newMemo(group);
    const CommentSelectorImpulseMemoPtr dialogMemo = katest::newMemo(dialog->getDialogText());

    const auto A = ServiceAvailability::AVAILABLE;
    const auto U = ServiceAvailability::UNAVAILABLE;
    const auto D = ServiceAvailability::UNDETERMINED;
    const std::string login = english("AI_MENU_LOGIN_REQUIRED");
    const std::string down = english("AI_SERVICE_TEMPORARILY_UNAVAILABLE");
    // From memos to limit the fields are input, the last three are expectations. For a row with
    // shown false, enabled and tip are not compared and are mere fillers.
    struct Case {
        const char* name;
        std::vector<CommentSelectorImpulseMemoPtr> memos;
        bool showImpulse;
        bool feature;
        bool loggedIn;
        ServiceAvailability service;
        int limit;
        bool shown;
        bool enabled;
        std::string tip;
    };
    // The rows also fix the order of the reasons. "Not logged in" has the service unavailable too
    // and expects the login tip; "the service unavailable" offers 601 words against 600 and
    // expects the service tip, so login comes before service and service before length. The limit
    // is inclusive: 600 words at 600 pass, 601 do not. An undetermined service does not disable.
    const std::vector<Case> cases = {
        {"one text at the limit", {plainMemo}, true, true, true, A, 600, true, true, ""},
        {"the state undetermined", {plainMemo}, true, true, true, D, 600, true, true, ""},
        {"impulses not allowed", {plainMemo}, false, true, true, A, 600, false, false, ""},
        {"feature 5 off", {plainMemo}, true, false, true, A, 600, false, false, ""},
        {"a text with impulse", {hasMemo, hasImpulse}, true, true, true, A, 600, false, false, ""},
        {"two owners", {plainMemo, otherMemo}, true, true, true, A, 600, false, false, ""},
        {"a group", {groupMemo}, true, true, true, A, 600, false, false, ""},
        {"an AI dialog text", {dialogMemo}, true, true, true, A, 600, false, false, ""},
        {"no user impulses", {lockedMemo}, true, true, true, A, 600, false, false, ""},
        {"not logged in", {plainMemo}, true, true, false, U, 600, true, false, login},
        {"the service unavailable", {longerMemo}, true, true, true, U, 600, true, false, down},
        {"601 words over 600", {longerMemo}, true, true, true, A, 600, true, false, limitTip(600)},
        {"601 words, the limit raised", {longerMemo}, true, true, true, A, 601, true, true, ""},
    };
    FeatureController* features = FeatureController::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Offering the memos already shown changes nothing, and neighbouring rows often use the
        // same memo. The empty offer in between makes the second one count as new data.
        offer({});
        // The facts change without notifyChanged(), so the offer further down has to read them
        // afresh.
        facts->loggedIn = c.loggedIn;
        facts->query = c.service;
        facts->impulseLimit = c.limit;
        selector->setShowImpulse(c.showImpulse);
        if (c.feature)
            features->enableFeature(FeatureId::AI_COMMENT_IMPULSE);
        else
            features->disableFeature(FeatureId::AI_COMMENT_IMPULSE);
        offer(c.memos);
        katest::processEvents();
        EXPECT_EQ(button()->IsShown(), c.shown);
        if (c.shown) {
            EXPECT_EQ(button()->IsEnabled(), c.enabled);
            EXPECT_EQ(tip(), c.tip);
            // IsShown() is just the button's own flag; this also needs its parents to be visible.
            EXPECT_TRUE(katest::waitFor([this] { return button()->IsShownOnScreen(); }));
        }
    }
    // Evaluating the availability in all these rows must not itself cost a request.
    EXPECT_EQ(fake_->streamRequests().size(), 0u);
}

TEST_F(CommentSelectorImpulseTest, FeatureFiveHidesTheButtonAndShowsItOnlyWhereTheOwnerTestHolds) {
    const auto plain = text(u"Plain");
    const auto withImpulse = text(u"Has impulse");
    const CommentSelectorImpulseMemoPtr plainMemo = katest::newMemo(plain);
    const CommentSelectorImpulseMemoPtr hasMemo = katest::newMemo(withImpulse),
                                        hasImpulse = katest::newImpulse(withImpulse);
    FeatureController* features = FeatureController::getInstance();
    offer({plainMemo});
    ASSERT_TRUE(button()->IsShown());
    // No events are processed between the switch and the check: the button has to follow the
    // feature within the call, without a new offer.
    features->disableFeature(FeatureId::AI_COMMENT_IMPULSE);
    EXPECT_FALSE(button()->IsShown());
    features->enableFeature(FeatureId::AI_COMMENT_IMPULSE);
    EXPECT_TRUE(button()->IsShown());

    // Switched on over a text that already has an impulse, or over no data: still hidden.
    offer({hasMemo, hasImpulse});
    // Ending on enable is the point: a handler that showed the button whenever the feature came on
    // would pass the first part of this test and fail here.
    features->disableFeature(FeatureId::AI_COMMENT_IMPULSE);
    features->enableFeature(FeatureId::AI_COMMENT_IMPULSE);
    EXPECT_FALSE(button()->IsShown()) << "a click would make a second impulse";
    offer({});
    features->disableFeature(FeatureId::AI_COMMENT_IMPULSE);
    features->enableFeature(FeatureId::AI_COMMENT_IMPULSE);
    EXPECT_FALSE(button()->IsShown()) << "nothing to make an impulse for";

    // Unrelated features leave it as it is.
    offer({plainMemo});
    // The offered text qualifies, so the button is visible and a handler that reacted to the wrong
    // feature by hiding it would be noticed.
    features->enableFeature(FeatureId::AI_IMPULSE_CREATE);
    features->disableFeature(FeatureId::AI_IMPULSE_CREATE);
    EXPECT_TRUE(button()->IsShown());
}

TEST_F(CommentSelectorImpulseTest, FactsFromAWorkerAndEditsOfTheTextReachTheButtonThroughTheLoop) {
    const auto t = text(u"T");
    offer({katest::newMemo(t)});
    ASSERT_TRUE(button()->IsShown());
    ASSERT_TRUE(button()->IsEnabled());
    // The worker only changes the fact and announces it. The button belongs to the GUI thread, so
    // the update has to be queued and carried out by the loop.
    std::thread worker([this] {
        facts->loggedIn = false;
        OnlineServiceFacts::notifyChanged();
    });
    // Joining first makes sure that the change was announced before the next check, which
    // therefore proves the delay and not a slow thread.
    worker.join();
    EXPECT_TRUE(button()->IsEnabled()) << "nothing changes before the loop runs";
    katest::processEvents();
    EXPECT_FALSE(button()->IsEnabled());
    EXPECT_EQ(tip(), english("AI_MENU_LOGIN_REQUIRED"));

    // Two announcements are queued before the loop runs once. The end state has to match the
    // latest facts: logged in again, but 600 words against 500, so the tip changes from the login
    // to the limit.
    std::thread back([this] {
        facts->loggedIn = true;
        OnlineServiceFacts::notifyChanged();
        facts->impulseLimit = 500;
        OnlineServiceFacts::notifyChanged();
    });
    back.join();
    katest::processEvents();
    EXPECT_FALSE(button()->IsEnabled());
    EXPECT_EQ(tip(), limitTip(500));

    // The text shortened to the limit: 50 paragraphs of one word and their numbers removed by
    // the command leave 500 server words.
    Command::execute(DocumentCommand::createDeleteContentCommand(t, Range(0, 250)));
    // The deleted range of 250 characters is 50 times "word" with its separator. That leaves 250
    // words + 250 numbers = 500, which the limit of 500 admits as soon as the text is counted
    // again.
    EXPECT_EQ(tip(), limitTip(500)) << "counted once the typing pauses, not inside the command";
    ASSERT_TRUE(katest::waitFor([this] { return button()->IsEnabled(); }));
    EXPECT_EQ(tip(), "");

    // An update queued for a destroyed selector is dropped.
    std::thread late([] { OnlineServiceFacts::notifyChanged(); });
    // Joined before the selector is destroyed, so the update is already waiting in the queue when
    // its receiver disappears.
    late.join();
    selector->Destroy();
    // TearDown() destroys just the frame, so it copes with a selector that is already gone.
    selector = nullptr;
    katest::processEvents();
    EXPECT_EQ(katest::assertCount(), 0);
}

TEST_F(CommentSelectorImpulseTest, AClickCreatesOneImpulseAndSendsTheWholeTextToIt) {
    const auto t = text(u"Interview");
    const CommentSelectorImpulseMemoPtr m = katest::newMemo(t);
    offer({m});
    ASSERT_TRUE(katest::waitFor([this] { return button()->IsShownOnScreen(); }));
    ASSERT_TRUE(button()->IsEnabled());
    // Queued before the click, since the request may arrive at once. The first message names model
    // 7, the second is the answer's text and the last ends the stream.
    fake_->addStreamScript(kRoute, {send(R"({"responseCode":"BEGIN_OF_STREAM","llmId":7})"),
                                    send("Worth a look."), send(aitest::kEnd)});
    // Capturing starts before the click, so it covers the creation, the request and the answer.
    katest::WxLogCapture log;
    const std::size_t undoBefore = stack()->getUndoList().size();

    clickButton();
    ASSERT_TRUE(katest::waitFor([this] { return requestTexts(kRoute).size() == 1u; }));
    ASSERT_EQ(impulsesOf(t), 1);
    const auto impulse =
        t->getMemos(TypeFilter<DataItemType>::exact(DataItemType::AIImpuls)).front();
    EXPECT_FALSE(CursorManager::getInstance().isCursorSet()) << "the busy cursor is gone";
    const std::string request = requestTexts(kRoute)[0];
    // The array holds the model, the number of conversation entries and the origin of the first:
    // one entry, from the user. The line feed at the end is jq's own.
    EXPECT_EQ(jq(request, "[.llmId, (.conversation | length), .conversation[0].originType] | "
                          "tojson"),
              "[7,1,\"USER\"]\n");
    const std::string sent = jq(request, ".conversation[0].content");
    // The 19 characters are "[1] word" (8), a blank line (2), "[2] word" (8) and one line feed.
    // The bracketed numbers are the ones that count as words.
    EXPECT_EQ(sent.substr(0, 19), "[1] word\n\n[2] word\n");
    EXPECT_NE(sent.find("[300] word"), std::string::npos) << "the whole text";
    // The name in front comes from the model with id 7, so this also checks that the stream's
    // llmId is resolved.
    ASSERT_TRUE(katest::waitFor([&] { return impulse->getContent() == u"Sage: Worth a look."; }))
        << "the answer lands in the new impulse";
    EXPECT_FALSE(log.contains("[1] word")) << "the query is never logged";
    EXPECT_FALSE(log.contains("[300] word"));

    // The answer is no undo step: one undo takes back the impulse the click made, with the
    // answer in it, and redo brings both again.
    ASSERT_TRUE(katest::waitFor(
        [&] { return !query_->pendingQuery(impulse) && !query_->isOpening(impulse); }));
    offer({m, impulse});
    EXPECT_FALSE(button()->IsShown()) << "the text has its impulse now";
    stack()->undo();
    EXPECT_EQ(impulsesOf(t), 0);
    // Back at the size from before the click, so the click added exactly one step and the answer
    // none.
    EXPECT_EQ(stack()->getUndoList().size(), undoBefore);
    stack()->redo();
    ASSERT_EQ(impulsesOf(t), 1);
    // Read through the pointer fetched before the undo: redo brings back the same object and not a
    // copy.
    EXPECT_EQ(impulse->getContent(), u"Sage: Worth a look.");
}

// Each row makes the button enabled, then changes a condition behind its back and presses it. The
// press has to check again itself instead of relying on the state shown, and has to refuse before
// a memo, an undo step or a request comes into being.
TEST_F(CommentSelectorImpulseTest, ARefusedClickCreatesAndSendsNothing) {
    const auto t = text(u"T");
    const CommentSelectorImpulseMemoPtr m = katest::newMemo(t);
    struct Case {
        const char* name;
        std::function<void()> change;
        bool shownAfter;
        std::string tipAfter;
    };
    FeatureController* features = FeatureController::getInstance();
    // The text counts 600 words, so 599 is the highest limit that refuses it. The last row really
    // creates an impulse, which allowAll() has to remove before another check.
    const std::vector<Case> cases = {
        {"logged out unannounced", [this] { facts->loggedIn = false; }, true,
         english("AI_MENU_LOGIN_REQUIRED")},
        {"service down unannounced", [this] { facts->query = ServiceAvailability::UNAVAILABLE; },
         true, english("AI_SERVICE_TEMPORARILY_UNAVAILABLE")},
        {"the limit lowered unannounced", [this] { facts->impulseLimit = 599; }, true,
         limitTip(599)},
        {"impulses forbidden meanwhile", [this] { selector->setShowImpulse(false); }, false, ""},
        {"an impulse made meanwhile", [&] { katest::newImpulse(t); }, false, ""},
    };
    // Everything allowing, the text without impulse, offered anew.
    const auto allowAll = [&] {
        for (const auto& impulse :
             t->getMemos(TypeFilter<DataItemType>::exact(DataItemType::AIImpuls)))
            Command::execute(DocumentCommand::createDeleteDocumentCommand(impulse));
        facts->loggedIn = true;
        facts->query = ServiceAvailability::AVAILABLE;
        facts->impulseLimit = 600;
        selector->setShowImpulse(true);
        features->enableFeature(FeatureId::AI_COMMENT_IMPULSE);
        // The same memo is offered for each row, so the empty offer is needed for it to count as
        // new and for the button to be evaluated again.
        offer({});
        offer({m});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        allowAll();
        ASSERT_TRUE(button()->IsShown());
        ASSERT_TRUE(button()->IsEnabled());
        c.change();
        // Taken after the change, because the last row's change adds a memo of its own that must
        // not count as made by the press.
        const int memos = t->getMemoCount();
        const std::size_t undo = stack()->getUndoList().size();
        // Raised directly and not by a pointer, so the press reaches the handler even where the
        // change has already hidden the button.
        button()->notifyKaButtonAction(KaButtonAction::PRESSED);
        katest::processEvents();
        EXPECT_EQ(t->getMemoCount(), memos) << "nothing created";
        EXPECT_EQ(stack()->getUndoList().size(), undo);
        EXPECT_EQ(button()->IsShown(), c.shownAfter);
        if (c.shownAfter) {
            EXPECT_FALSE(button()->IsEnabled()) << "the button shows the refusal";
            EXPECT_EQ(tip(), c.tipAfter);
        }
        EXPECT_FALSE(CursorManager::getInstance().isCursorSet());
    }
    // A disabled button takes no real click either.
    allowAll();
    facts->loggedIn = false;
    // Announced this time, so the button is disabled before the pointer comes, unlike in the rows
    // above.
    OnlineServiceFacts::notifyChanged();
    katest::processEvents();
    ASSERT_FALSE(button()->IsEnabled());
    clickButton();
    katest::processEvents();
    EXPECT_EQ(impulsesOf(t), 0);
    EXPECT_TRUE(fake_->streamRequests().empty()) << "nothing was sent";
}

TEST_F(CommentSelectorImpulseTest, ScreenshotsOfTheButtonEnabledAndDisabled) {
    const auto t = text(u"Interview A");
    offer({katest::newMemo(t)});
    ASSERT_TRUE(katest::waitFor([this] { return button()->IsShownOnScreen(); }));
    // Painted: the selected memo's tab shows its colour.
    ASSERT_TRUE(katest::waitForScreen(selector, [](const wxImage& shown) {
        return katest::pixelOf(shown, 6, 6) == wxColour(255, 255, 206);
    }));
    EXPECT_TRUE(katest::screenImage(selector).SaveFile(
        (katest::artifactDir() / "comment_selector_impulse_enabled.png").string(),
        wxBITMAP_TYPE_PNG));

    // The text's 600 words are far over 100, which disables the button with the limit tip that the
    // picture is meant to show.
    facts->impulseLimit = 100;
    OnlineServiceFacts::notifyChanged();
    ASSERT_TRUE(katest::waitFor([this] { return !button()->IsEnabled(); }));
    // The tool tip opens under a pointer that rests on the button.
    const wxRect area(frame->GetScreenPosition(), wxSize(800, 260));
    // Taken before the pointer moves, as the picture without the tip that the later ones are
    // compared with.
    const wxImage before = katest::screenImage(area);
    sim.MouseMove(katest::centreOf(button()));
    const bool tipShown = katest::waitFor(
        [&] {
            const wxImage now = katest::screenImage(area);
            // Screen coordinates turned into rows of the picture. Starting 4 pixels under the
            // strip keeps a changed look of the hovered button from passing for the tip.
            const int below = selector->GetScreenRect().GetBottom() - area.y + 4;
            // Every second pixel in both directions is enough to find something as large as a tip
            // and reads a quarter of the pixels.
            for (int y = below; y < area.height; y += 2)
                for (int x = 0; x < area.width; x += 2)
                    if (katest::pixelOf(now, x, y) != katest::pixelOf(before, x, y))
                        return true;
            return false;
        },
        std::chrono::milliseconds(4000));
    EXPECT_TRUE(tipShown) << "the tool tip window appeared below the strip";
    EXPECT_TRUE(katest::screenImage(area).SaveFile(
        (katest::artifactDir() / "comment_selector_impulse_disabled.png").string(),
        wxBITMAP_TYPE_PNG));
}

} // namespace
