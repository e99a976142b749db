/*
 * Turns a failed AI query into a line of text in the document the query was for. The controller
 * connects to the client's error event when it is constructed; from there an event goes to
 * `onError`, which logs the error, has `messageFor` choose the wording and hands the result to the
 * document message helper. `messageFor` decides first by the error's own type, then by its type
 * bits, and passes wording that comes from the error itself through `cleanServiceText`. The last
 * two are static and keep no state, so the connection is what ties the object to its client.
 */
#include "services/ai/AIQueryClientGUIController.h"

#include "services/ai/AIClients.h"

#include "services/KaError.h"
#include "services/ai/AIApplicationError.h"
#include "services/ai/AIClientSupport.h"
#include "services/ai/AIEventData.h"
#include "services/ai/AIQueryClient.h"
#include "services/ai/AIWebSocketError.h"
#include "services/ai/DocMessageUtil.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <initializer_list>

namespace {

kastr queryErrorText(const char* key) {
    return Converter::wxstr2kastr(uiText(key));
}

bool isReasonAmong(KaErrorReason reason, std::initializer_list<KaErrorReason> reasons) {
    for (const KaErrorReason candidate : reasons)
        if (candidate == reason)
            return true;
    return false;
}

// Tests the error's bit set, which can carry several types at once, whereas `getType` yields a
// single one. `messageFor` needs both: equality for the plain kinds, bits for errors that are a
// web socket error and something more specific together.
bool hasType(const KaError& error, KaErrorType type) {
    return (error.getTypeBits() & static_cast<std::uint64_t>(type)) != 0;
}

} // namespace

AIQueryClientGUIController& AIQueryClientGUIController::getInstance() {
    return AIClients::queryErrors();
}

AIQueryClientGUIController::AIQueryClientGUIController(AIQueryClient& queries) : queries(queries) {
    connectComponents();
}

AIQueryClientGUIController::~AIQueryClientGUIController() {
    disconnectComponents();
}

void AIQueryClientGUIController::connectComponents() {
    // Dropping the old connection first makes a repeated call harmless: with two connections one
    // failure would put its message into the document twice.
    disconnectComponents();
    connections += queries.getEventHub().connect(KaAIQueryClientEvent::ERROR_RESPONSE,
                                                 &AIQueryClientGUIController::onError, this);
}

void AIQueryClientGUIController::disconnectComponents() {
    connections.clear();
}

kastr AIQueryClientGUIController::cleanServiceText(const kastr& in) {
    kastr out;
    out.reserve(std::min(in.size(), MAX_SERVICE_TEXT));
    bool inTag = false;
    // The limit counts what is kept, not what is read, so skipped markup and control characters
    // use up none of it: 600 units of which 200 lie inside angle brackets come out as 400, uncut.
    for (std::size_t i = 0; i < in.size() && out.size() < MAX_SERVICE_TEXT; ++i) {
        const char16_t c = in[i];
        if (inTag) {
            // The closing bracket ends the tag but is itself skipped by the `continue`. An opening
            // bracket that is not followed by a closing one drops the rest of the text.
            inTag = c != u'>';
            continue;
        }
        if (c == u'<') {
            inTag = true;
            continue;
        }
        // Control characters, the line and paragraph separators and the private-use
        // characters that mark speakers, stamps and memos in the program's documents.
        if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029 ||
            (c >= 0xe000 && c <= 0xf8ff) || c == 0xfeff || c == 0xfffe || c == 0xffff)
            continue;
        if (c >= 0xd800 && c <= 0xdbff) {
            // A pair is taken whole or not at all.
            if (i + 1 < in.size() && in[i + 1] >= 0xdc00 && in[i + 1] <= 0xdfff &&
                out.size() + 2 <= MAX_SERVICE_TEXT) {
                out += c;
                out += in[++i];
            } else if (i + 1 < in.size() && in[i + 1] >= 0xdc00 && in[i + 1] <= 0xdfff) {
                // The pair is valid but one unit too long: with 499 units kept, two more would
                // make 501. Stopping here, not skipping, keeps a later single unit from filling
                // the gap and leaving a hole in the text; the result then has 499 units.
                break;
            }
            // Reached after a pair was copied, where `++i` has already consumed the low half, and
            // also for a high half without a partner, which is thereby dropped.
            continue;
        }
        if (c >= 0xdc00 && c <= 0xdfff)
            continue; // a lone low half
        out += c;
    }
    return out;
}

kastr AIQueryClientGUIController::messageFor(const KaError& error,
                                             const std::shared_ptr<LLM>& llm) {
    const KaErrorReason reason = error.getReason();
    const auto ownText = [&] { return cleanServiceText(error.toString()); };
    const auto formatted = [&] { return cleanServiceText(error.getFormattedMessage()); };
    // Names the model in the message when the event carries one; without a model the caller's
    // alternative text is used, so a null `llm` is allowed throughout `messageFor`.
    const auto noAnswer = [&](const kastr& otherwise) {
        return llm ? aiclient::llmDoesNotAnswer(llm) : otherwise;
    };
    // The order of the tests matters: the exact types come first, and the branches for `RestError`
    // and `WebSocketError` return for whatever reason the error has, so the bit tests further down
    // see just what is left. An application error with a reason not listed here falls through to
    // them and, without web socket bits, ends at the general text.
    const KaErrorType own = error.getType();
    if (own == KaErrorType::AIApplicationError) {
        if (reason == KaErrorReason::NO_LLMS_OF_TYPE)
            return queryErrorText("AI_ERROR_NO_MATCHING_LLM");
        if (reason == KaErrorReason::LLM_SUSPENDED)
            return llm ? aiclient::llmDoesNotAnswer(llm) : formatted();
        if (reason == KaErrorReason::TERMS_AND_CONDITIONS_NOT_CONFIRMED)
            return queryErrorText("AI_ERROR_TERMS_AND_CONDITIONS_NOT_CONFIRMED");
    }
    if (own == KaErrorType::RestError)
        return formatted();
    if (own == KaErrorType::WebSocketError) {
        if (reason == KaErrorReason::ANSWER_TOO_LONG)
            return queryErrorText("AI_ANSWER_TOO_LONG");
        if (reason == KaErrorReason::ANSWER_DEADLINE_PASSED)
            return queryErrorText("AI_ANSWER_DEADLINE_PASSED");
        if (isReasonAmong(reason,
                          {KaErrorReason::WS_CONNECT_FAILED, KaErrorReason::WS_HOST_NOT_FOUND,
                           KaErrorReason::WS_RCV_FAILED_BY_EXCEPTION,
                           KaErrorReason::WS_SEND_FAILED_BY_EXCEPTION}))
            return queryErrorText("AI_ERROR_CHECK_INTERNET_CONNECTION");
        if (isReasonAmong(reason, {KaErrorReason::WS_CLOSED_BY_ERROR, KaErrorReason::WS_TIMEOUT}))
            return noAnswer(ownText());
        if (reason == KaErrorReason::RESPONSE_MALFORMED)
            return queryErrorText("AI_ERROR_TECHNICAL_PROBLEMS");
        return ownText();
    }
    // Both bits are required: this is the branch for errors reported over the socket by the AI
    // service, as opposed to failures of the socket. Reasons the user can act on or should read
    // get the formatted text, those that mean the model is unavailable get the model's message.
    if (hasType(error, KaErrorType::WebSocketError) &&
        hasType(error, KaErrorType::AIWebSocketError)) {
        if (isReasonAmong(reason,
                          {KaErrorReason::BAD_REQUEST, KaErrorReason::CONTEXT_LENGTH_EXCEEDED,
                           KaErrorReason::CONTENT_POLICY_VIOLATION,
                           KaErrorReason::CONTENT_GENERATION_CANCELLED,
                           KaErrorReason::RATE_LIMIT_EXCEEDED}))
            return formatted();
        if (isReasonAmong(reason, {KaErrorReason::NOT_FOUND, KaErrorReason::NO_ACTIVE_KEY,
                                   KaErrorReason::INCORRECT_API_KEY, KaErrorReason::QUOTA_EXCEEDED,
                                   KaErrorReason::ENGINE_OVERLOADED, KaErrorReason::SERVER_ERROR,
                                   KaErrorReason::SERVICE_UNAVAILABLE}))
            return noAnswer(ownText());
        // The type bits do not prove the C++ class, so the cast is checked. When it yields null,
        // or there is no model to name, the error's own text is used.
        const auto* broker = dynamic_cast<const AIWebSocketError*>(&error);
        if (broker && broker->getBrokerResponseCode() == BrokerResponseCode::API_ERROR && llm)
            return aiclient::llmDoesNotAnswer(llm);
        return ownText();
    }
    if (hasType(error, KaErrorType::WebSocketError))
        return ownText();
    return queryErrorText("AI_ERROR_TECHNICAL_PROBLEMS");
}

SlotResult AIQueryClientGUIController::onError(AIEventData data) {
    // Without a document there is no place for a message, and the event is passed on before
    // anything is logged.
    if (!data.document)
        return SlotResult::NEXT_SLOT;
    KaErrorUtil::logError(u"AI Query", data.error);
    // An event may arrive without an error object; `messageFor` takes a reference, so that case
    // has to be settled here with the general text.
    const kastr message = data.error ? messageFor(*data.error, data.llm)
                                     : queryErrorText("AI_ERROR_TECHNICAL_PROBLEMS");
    DocMessageUtil::getInstance().placePermanentErrorMessage(message, data.document,
                                                             DocMessagePlacement::APPEND_INLINE);
    return SlotResult::NEXT_SLOT;
}
