// The tracking of running AI requests that the main window asks before it closes, and the
// errors of AI queries written into the document where the answer would have stood: the query
// client against the fake online service, the dialog client's events raised on its hub the way
// it raises them.
#include "services/ai/AIQueryClientGUIController.h"
#include "services/ai/AIRequestController.h"

#include "AIClientFixture.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "common/english_texts.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "services/KaError.h"
#include "services/ai/AIApplicationError.h"
#include "services/ai/AIDialogClient.h"
#include "services/ai/AIQueryClient.h"
#include "services/ai/AIWebSocketError.h"
#include "services/ai/Conversation.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using aitest::kEnd;
using katest::pumpUntil;
using AIRequestTrackingEvent = KaAIQueryClientEvent;
using DialogEvent = KaAIDlgClientEvent;

const std::string kAIRequestTrackingRoute = "aiQueryWebSocket";

// Document contents and the texts of messageFor are kastr, so expected texts are converted to that
// type here before they are compared or searched for.
kastr ui(const char* key) {
    return Converter::wxstr2kastr(uiText(key));
}

// Wires real clients to the fake service and both controllers to the clients. The controllers act
// on what the clients' hubs raise, so a test can drive them by a streamed query or by calling
// notify on a hub, and reads the result from hasActiveRequests or from the document's content. The
// log stands on the query client's hub only; dialog events are not recorded in it.
class AIRequestTrackingTest : public aitest::AIClientFixture {
protected:
    using Log = aitest::ClientEventLog<AIRequestTrackingEvent, AIQueryClient::EventHub>;

    // The base fixture comes first because client_, fake_ and services() are used right after it.
    // The models are set before a query can ask for them: 7 is the impulse model that begin(7)
    // names, 3 a dialog model. The clients must exist before the log and the controllers, which
    // are built from them or their hub.
    void SetUp() override {
        AIClientFixture::SetUp();
        fake_->setLlms({model(7, "Sage", "IMPULSE", 1), model(3, "Dialogue", "DIALOG", 2)});
        query_ = std::make_unique<AIQueryClient>(client_.get(), services());
        dialogs_ = std::make_unique<AIDialogClient>(client_.get(), services());
        log_ = std::make_unique<Log>(query_->getEventHub(), 5);
        tracking_ = std::make_unique<AIRequestController>(*query_, *dialogs_);
        errors_ = std::make_unique<AIQueryClientGUIController>(*query_);
    }
    // Strictly the reverse of SetUp. The controllers and the log were built on the clients and
    // their hub and so go before them, and the clients hold the raw pointer client_.get(), so they
    // go before the base fixture tears down.
    void TearDown() override {
        errors_.reset();
        tracking_.reset();
        log_.reset();
        dialogs_.reset();
        query_.reset();
        AIClientFixture::TearDown();
    }
    // Searches the whole log, not just what arrives after the call, so an event left from an
    // earlier query satisfies it at once. A test that waits for the same kind of event a second
    // time has to clear the log in between. The result is false when pumpUntil gives up.
    bool waitFor(AIRequestTrackingEvent event) {
        return pumpUntil([&] {
            for (const auto& e : log_->events)
                if (e.event == static_cast<int>(event))
                    return true;
            return false;
        });
    }
    // The raw string stops right after the llmId key, so the number and the closing brace are
    // appended: begin(7) gives {"responseCode":"BEGIN_OF_STREAM","llmId":7}.
    static std::string begin(int id) {
        return R"({"responseCode":"BEGIN_OF_STREAM","llmId":)" + std::to_string(id) + "}";
    }
    /// A query whose answer stays open until it is cancelled (or the long pause ends).
    void startSlowQuery(const std::shared_ptr<Document>& document) {
        // The 20000 belongs to the "rest" step: the stream has begun and "Part" is out, while the
        // end is held back behind the pause. That leaves the query running while the test makes
        // its checks.
        fake_->addStreamScript(kAIRequestTrackingRoute,
                               {send(begin(7)), send("Part"), send("rest", 20000), send(kEnd)});
        // A failing ASSERT leaves only this helper, not the test that called it. The callers
        // therefore check hasActiveRequests themselves right afterwards.
        ASSERT_TRUE(query_->sendQuery(document, u"What stands out?", false));
        ASSERT_TRUE(waitFor(AIRequestTrackingEvent::REQUEST_STARTED));
    }
    // Only the document is filled in, which is what ties an event to a tracked request; the other
    // fields keep their defaults.
    static AIEventData about(const std::shared_ptr<Document>& document) {
        AIEventData data;
        data.document = document;
        return data;
    }

    std::unique_ptr<AIQueryClient> query_;
    std::unique_ptr<AIDialogClient> dialogs_;
    std::unique_ptr<Log> log_;
    std::unique_ptr<AIRequestController> tracking_;
    std::unique_ptr<AIQueryClientGUIController> errors_;
};

// Runs one query to its natural end, then holds a second one open and raises unrelated events
// around it. Between these steps the tracking has to tell the end of this document's request from
// other events on the same hub.
TEST_F(AIRequestTrackingTest, AQueryCountsFromItsStartUntilItsEndWhateverElseEnds) {
    auto impulse = listedText(u"Impulse");
    auto other = listedText(u"Other");
    EXPECT_FALSE(tracking_->hasActiveRequests());

    fake_->addStreamScript(kAIRequestTrackingRoute,
                           {send(begin(7)), send("Good point."), send(kEnd)});
    ASSERT_TRUE(query_->sendQuery(impulse, u"Why?", false));
    ASSERT_TRUE(waitFor(AIRequestTrackingEvent::REQUEST_STARTED));
    ASSERT_TRUE(waitFor(AIRequestTrackingEvent::REQUEST_FINISHED));
    // Lets whatever is still queued run before the tracking is read, so that the check sees the
    // settled state.
    katest::pumpPending();
    EXPECT_FALSE(tracking_->hasActiveRequests()) << "a finished query";

    // The first query left its REQUEST_STARTED in the log. Without the clear, the wait inside
    // startSlowQuery would return on that old event, before the second query has begun.
    log_->events.clear();
    startSlowQuery(impulse);
    EXPECT_TRUE(tracking_->hasActiveRequests());
    // The error of a refused second attempt for the same document, an end of a document that
    // never started and an event without document end nothing while the first query streams.
    query_->getEventHub().notify(AIRequestTrackingEvent::ERROR_RESPONSE, about(impulse));
    EXPECT_TRUE(tracking_->hasActiveRequests()) << "an error while the query still streams";
    // A REQUEST_FINISHED for a document that is not tracked: an implementation that merely counted
    // starts and ends would drop to zero here, one that goes by document does not.
    query_->getEventHub().notify(AIRequestTrackingEvent::REQUEST_FINISHED, about(other));
    query_->getEventHub().notify(AIRequestTrackingEvent::REQUEST_CANCELLED, AIEventData());
    EXPECT_TRUE(tracking_->hasActiveRequests());
    query_->cancelQuery(impulse);
    ASSERT_TRUE(waitFor(AIRequestTrackingEvent::REQUEST_CANCELLED));
    katest::pumpPending();
    EXPECT_FALSE(tracking_->hasActiveRequests()) << "a cancelled query";
    // Ends without a start never go below none.
    query_->getEventHub().notify(AIRequestTrackingEvent::REQUEST_FINISHED, about(impulse));
    EXPECT_FALSE(tracking_->hasActiveRequests());
}

TEST_F(AIRequestTrackingTest, ADocumentDeletedWhileItsQueryRunsIsForgotten) {
    auto impulse = listedText(u"Impulse");
    startSlowQuery(impulse);
    ASSERT_TRUE(tracking_->hasActiveRequests());
    // The check follows without pumping, so the tracking has to drop the document while the
    // command runs, not when some later event of the query arrives.
    Command::execute(DocumentCommand::createDeleteDocumentCommand(impulse));
    EXPECT_FALSE(tracking_->hasActiveRequests());
    // The stream is still open on the service side, so its end arrives for a document already
    // forgotten. The local pointer keeps the document object alive for this, and the late end must
    // leave the tracking at none.
    query_->cancelQuery(impulse);
    ASSERT_TRUE(waitFor(AIRequestTrackingEvent::REQUEST_CANCELLED));
    katest::pumpPending();
    EXPECT_FALSE(tracking_->hasActiveRequests());
}

// No stream is involved: the events are raised on the dialog client's hub, and each check directly
// after notify relies on the slots being run inside that call.
TEST_F(AIRequestTrackingTest, DialogSequencesAndTheirDialogsDeleted) {
    auto dialog = AIDialogRegistry::create(u"Dialog", project);
    const std::shared_ptr<Document> text = dialog->getDialogText();
    auto& hub = dialogs_->getEventHub();
    // Each of the three ways a sequence can end has to release the text on its own. The rounds
    // share one text, so a round whose end was ignored would show up in its own EXPECT_FALSE and
    // not be hidden by the next.
    for (const DialogEvent end : {DialogEvent::REQUEST_FINISHED, DialogEvent::SEQUENCE_CANCELLED,
                                  DialogEvent::REQUEST_ABORTED}) {
        SCOPED_TRACE(static_cast<int>(end));
        hub.notify(DialogEvent::SEQUENCE_STARTED, about(text));
        EXPECT_TRUE(tracking_->hasActiveRequests());
        hub.notify(end, about(text));
        EXPECT_FALSE(tracking_->hasActiveRequests());
    }

    // The dialog of another project deleted: its text stays counted. Of the active project:
    // forgotten.
    auto otherProject = ProjectRegistry::create();
    auto elsewhere = AIDialogRegistry::create(u"Elsewhere", otherProject);
    hub.notify(DialogEvent::SEQUENCE_STARTED, about(elsewhere->getDialogText()));
    AIDialogRegistry::remove(elsewhere);
    EXPECT_TRUE(tracking_->hasActiveRequests());
    // The text is still tracked although its dialog has been removed, and the ordinary end event
    // for that text is what releases it.
    hub.notify(DialogEvent::REQUEST_FINISHED, about(elsewhere->getDialogText()));
    EXPECT_FALSE(tracking_->hasActiveRequests());
    ProjectRegistry::remove(otherProject);

    // The same steps within the active project, but here no end event follows: removing the dialog
    // alone has to bring the tracking back to none.
    hub.notify(DialogEvent::SEQUENCE_STARTED, about(text));
    AIDialogRegistry::remove(dialog);
    EXPECT_FALSE(tracking_->hasActiveRequests());
}

// The query asks for a kind of model that the two in the fixture's list do not satisfy. The error
// must reach the document as text and must also end the tracking of the request.
TEST_F(AIRequestTrackingTest, AQueryThatFindsNoModelWritesItsErrorIntoTheDocument) {
    auto impulse = listedText(u"Impulse");
    Conversation conversation;
    conversation.addContribution({Conversation::OriginType::USER, u"You", u"Comment."});
    // Under way while the model list is read; the missing model is found once it has come.
    EXPECT_TRUE(query_->sendQuery(impulse, conversation, LLMType::IMPULSE,
                                  LLMCategory::ONE_LLM_SERENDIPITY));
    ASSERT_TRUE(waitFor(AIRequestTrackingEvent::ERROR_RESPONSE));
    katest::pumpPending();
    const kastr expected = ui("AI_ERROR_NO_MATCHING_LLM");
    // An empty text would be found at position 0 of whatever the document holds, so a missing
    // translation would let the search below pass without proving anything.
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(impulse->getContent().find(expected), kastr::npos)
        << Converter::kastr2str(impulse->getContent());
    EXPECT_FALSE(tracking_->hasActiveRequests());

    // An error without document places nothing anywhere.
    const kastr before = impulse->getContent();
    AIEventData none;
    none.error = std::make_shared<AIApplicationError>(KaErrorReason::NO_LLMS_OF_TYPE);
    // The error itself is a valid one with a text of its own; only the document is absent. The
    // content of the document used before must not change, which rules out falling back to the
    // last one.
    query_->getEventHub().notify(AIRequestTrackingEvent::ERROR_RESPONSE, none);
    EXPECT_EQ(impulse->getContent(), before);
}

// What each error says in the document: the program's texts where it has one, the service's
// own text (or its formatted message) otherwise.
TEST(AIQueryErrorTextTest, EveryKindOfErrorByReasonAndModel) {
    // Held until the end of the test, because texts are looked up in each round of the loop below
    // as well as here.
    const katest::EnglishTexts english;
    auto llm = std::make_shared<LLM>();
    llm->id = 4;
    llm->name = "Sage";
    // This text names the model, so it can be expected only in rows that pass one. Rows without a
    // model need another outcome for the same reason.
    const kastr noAnswer = Converter::wxstr2kastr(
        wxString::Format(uiText("AI_ERROR_LLM_DOES_NOT_ANSWER"), wxString("Sage")));
    // The outcomes a row can expect. OWN and FORMATTED are taken from the error object itself, by
    // toString and getFormattedMessage; the others are texts of the program.
    enum Says {
        NO_LLM,
        NOT_ANSWERED,
        TERMS,
        CONNECTION,
        TECHNICAL,
        OWN,
        FORMATTED,
        TOO_LONG,
        LATE
    };
    // The second argument is the same for each socket error, so the reason and the presence of a
    // model are what tell the rows apart.
    const auto ws = [](KaErrorReason reason) {
        return std::make_shared<WebSocketError>(reason, 1006);
    };
    // The reason is weighed before the code: RATE_LIMIT_EXCEEDED and BAD_REQUEST give FORMATTED
    // under different codes. The code matters once the reason is unknown: with a model, SOMETHING
    // gives NOT_ANSWERED under API_ERROR but OWN under BROKER_ERROR.
    const auto broker = [](const char16_t* reason, const char16_t* code) {
        return std::make_shared<AIWebSocketError>(u"Broker says no", reason, code);
    };
    const auto app = [](KaErrorReason reason) {
        return std::make_shared<AIApplicationError>(reason);
    };
    // One row per decision of messageFor. Several reasons appear twice, with and without a model,
    // since the model can change the outcome: WS_TIMEOUT gives NOT_ANSWERED with Sage and OWN
    // without, while ANSWER_TOO_LONG reads the same either way.
    const struct {
        const char* name;
        std::shared_ptr<KaError> error;
        bool withModel;
        Says says;
    } cases[] = {
        {"no model of the type", app(KaErrorReason::NO_LLMS_OF_TYPE), false, NO_LLM},
        {"suspended, model known", app(KaErrorReason::LLM_SUSPENDED), true, NOT_ANSWERED},
        {"suspended, no model", app(KaErrorReason::LLM_SUSPENDED), false, FORMATTED},
        {"terms", app(KaErrorReason::TERMS_AND_CONDITIONS_NOT_CONFIRMED), true, TERMS},
        {"another application reason", app(KaErrorReason::UNKNOWN), true, TECHNICAL},
        {"a REST error", std::make_shared<KaRestError>(503, u"Down", u"Service down", u"KAS01"),
         true, FORMATTED},
        {"connect failed", ws(KaErrorReason::WS_CONNECT_FAILED), true, CONNECTION},
        {"host not found", ws(KaErrorReason::WS_HOST_NOT_FOUND), false, CONNECTION},
        {"receive failed", ws(KaErrorReason::WS_RCV_FAILED_BY_EXCEPTION), true, CONNECTION},
        {"send failed", ws(KaErrorReason::WS_SEND_FAILED_BY_EXCEPTION), true, CONNECTION},
        {"timeout, model known", ws(KaErrorReason::WS_TIMEOUT), true, NOT_ANSWERED},
        {"timeout, no model", ws(KaErrorReason::WS_TIMEOUT), false, OWN},
        {"closed by error", ws(KaErrorReason::WS_CLOSED_BY_ERROR), true, NOT_ANSWERED},
        {"malformed", ws(KaErrorReason::RESPONSE_MALFORMED), true, TECHNICAL},
        {"another socket reason", ws(KaErrorReason::UNKNOWN), true, OWN},
        {"too long, model known", ws(KaErrorReason::ANSWER_TOO_LONG), true, TOO_LONG},
        {"too long, no model", ws(KaErrorReason::ANSWER_TOO_LONG), false, TOO_LONG},
        {"past the deadline", ws(KaErrorReason::ANSWER_DEADLINE_PASSED), true, LATE},
        // The service naming the same reason is the service's word, not the program's end.
        {"broker: too long", broker(u"ANSWER_TOO_LONG", u"BROKER_ERROR"), true, OWN},
        {"broker: rate limit", broker(u"RATE_LIMIT_EXCEEDED", u"API_ERROR"), true, FORMATTED},
        {"broker: bad request", broker(u"BAD_REQUEST", u"BROKER_ERROR"), true, FORMATTED},
        {"broker: context too long", broker(u"CONTEXT_LENGTH_EXCEEDED", u"API_ERROR"), false,
         FORMATTED},
        {"broker: quota, model known", broker(u"QUOTA_EXCEEDED", u"BROKER_ERROR"), true,
         NOT_ANSWERED},
        {"broker: overloaded, no model", broker(u"ENGINE_OVERLOADED", u"BROKER_ERROR"), false, OWN},
        {"broker: unknown reason, code 6, model known", broker(u"SOMETHING", u"API_ERROR"), true,
         NOT_ANSWERED},
        {"broker: unknown reason, code 6, no model", broker(u"SOMETHING", u"API_ERROR"), false,
         OWN},
        {"broker: unknown reason, code 5", broker(u"SOMETHING", u"BROKER_ERROR"), true, OWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto model = c.withModel ? llm : nullptr;
        kastr expected;
        switch (c.says) {
        case NO_LLM:
            expected = ui("AI_ERROR_NO_MATCHING_LLM");
            break;
        case NOT_ANSWERED:
            expected = noAnswer;
            break;
        case TERMS:
            expected = ui("AI_ERROR_TERMS_AND_CONDITIONS_NOT_CONFIRMED");
            break;
        case CONNECTION:
            expected = ui("AI_ERROR_CHECK_INTERNET_CONNECTION");
            break;
        case TECHNICAL:
            expected = ui("AI_ERROR_TECHNICAL_PROBLEMS");
            break;
        case OWN:
            // Checks which form of the error is chosen, not its wording. The service texts in the
            // table are short and free of markup, so cleaning leaves them as they are and plain
            // equality holds.
            expected = c.error->toString();
            break;
        case FORMATTED:
            expected = c.error->getFormattedMessage();
            break;
        case TOO_LONG:
            expected = ui("AI_ANSWER_TOO_LONG");
            break;
        case LATE:
            expected = ui("AI_ANSWER_DEADLINE_PASSED");
            break;
        }
        // Catches a text that is missing, and also an enumerator added to Says without a case
        // above, which would leave expected empty. As an ASSERT it ends the test at that row,
        // which the trace names.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Converter::kastr2str(AIQueryClientGUIController::messageFor(*c.error, model)),
                  Converter::kastr2str(expected));
    }
}

// A service's text is outside input written for good into a project: cut, and without control
// characters, the program's marker characters or markup. Surrogate pairs stay whole.
TEST(AIQueryErrorTextTest, AServiceTextIsCutAndCleaned) {
    const katest::EnglishTexts english;
    kastr hostile;
    // One round is 23 UTF-16 units, of which 9 are to survive: a, b, the four of "[31m", x and the
    // two halves of the emoji. The 1000 rounds make 23000 units, and 9000 even after cleaning, so
    // the limit has to cut in both views.
    for (int i = 0; i < 1000; ++i)
        hostile += kastr(u"ab\x01\x1b[31m<em>x</em>\x2029\xF476\U0001F600\n");
    ASSERT_GT(hostile.size(), 10000u);
    const kastr cleaned = AIQueryClientGUIController::cleanServiceText(hostile);
    EXPECT_LE(cleaned.size(), AIQueryClientGUIController::MAX_SERVICE_TEXT);
    // One unit less than the limit is allowed: when the cut falls between the halves of a
    // surrogate pair, the leading half has to go as well.
    EXPECT_GE(cleaned.size(), AIQueryClientGUIController::MAX_SERVICE_TEXT - 1);
    for (std::size_t i = 0; i < cleaned.size(); ++i) {
        const char16_t c = cleaned[i];
        // The line feed falls under the first test, being below 0x20. The last range is the
        // private use area, where the 0xF476 of the input lies.
        EXPECT_FALSE(c < 0x20 || c == u'<' || c == u'>' || c == 0x2029 ||
                     (c >= 0xe000 && c <= 0xf8ff))
            << "at " << i;
        // A high half must be followed by its low half. The extra step of i then passes over that
        // low half, so the else branch meets only low halves that have no partner before them.
        if (c >= 0xd800 && c <= 0xdbff) {
            ASSERT_LT(i + 1, cleaned.size()) << "a pair cut in half";
            EXPECT_TRUE(cleaned[i + 1] >= 0xdc00 && cleaned[i + 1] <= 0xdfff);
            ++i;
        } else {
            EXPECT_FALSE(c >= 0xdc00 && c <= 0xdfff) << "a lone low half at " << i;
        }
    }
    // The first round traced: the escape character goes but the "[31m" after it stays as ordinary
    // text, the tags go but the x between them stays, and the emoji counts as two units, 2 + 4 + 1
    // + 2 = 9.
    EXPECT_EQ(cleaned.substr(0, 9), kastr(u"ab[31mx\U0001F600"));
    // A broker error carrying it is placed cleaned.
    AIWebSocketError error(hostile, u"RATE_LIMIT_EXCEEDED", u"API_ERROR");
    const kastr placed = AIQueryClientGUIController::messageFor(error, nullptr);
    EXPECT_LE(placed.size(), AIQueryClientGUIController::MAX_SERVICE_TEXT);
    EXPECT_EQ(placed.find(u"<em>"), kastr::npos);
}

} // namespace
