/*
 * Builds the error values of the service layer from codes, texts or JSON answers and turns them
 * into log lines and translated user texts. An error keeps its reason twice, as enum field and as
 * text, and the two may differ: a constructor that takes a reason and setReasonStr set both, while
 * reading a JSON body sets the text alone. REASON_NAMES links the two by position. Each
 * constructor adds its class's tag after its base's, so the most derived tag names the error. When
 * an error is read from a client, status and body are taken over before the members are parsed.
 */
#include "services/KaError.h"

#include "prefs/PreferenceManager.h"
#include "services/KaRestClient.h"
#include "services/RestResponse.h"
#include "utils/Converter.h"
#include "utils/LogManager.h"

#include <jansson.h>

#include <array>
#include <cstdio>

namespace {

// Index i holds the name of the enumerator with value i, so KACE01 sits at 10 and the last name,
// SERVICE_NOT_CONFIGURED, at 75. A new reason needs the same position in both lists, and the array
// size grows with it: a size too large would leave null pointers at the end, which stringToReason
// would then compare with a string.
constexpr std::array<const char*, 76> REASON_NAMES = {"NONE",
                                                      "UNKNOWN",
                                                      "WS_CONNECT_FAILED",
                                                      "WS_CLOSED_BY_ERROR",
                                                      "WS_HOST_NOT_FOUND",
                                                      "WS_RCV_FAILED_BY_EXCEPTION",
                                                      "WS_SEND_FAILED_BY_EXCEPTION",
                                                      "WS_TIMEOUT",
                                                      "RESPONSE_MALFORMED",
                                                      "KACE00",
                                                      "KACE01",
                                                      "KACE02",
                                                      "KACE03",
                                                      "KACE04",
                                                      "KACE05",
                                                      "KACE06",
                                                      "KACE07",
                                                      "KACE08",
                                                      "KACE09",
                                                      "KAE01",
                                                      "KAE02",
                                                      "KAE04",
                                                      "KAE05",
                                                      "KAE06",
                                                      "KAE07",
                                                      "KAE08",
                                                      "KAE09",
                                                      "KAE10",
                                                      "KAE11",
                                                      "KAE12",
                                                      "KAE13",
                                                      "KAE14",
                                                      "KAE15",
                                                      "KAE16",
                                                      "KAE17",
                                                      "KAE18",
                                                      "KAE19",
                                                      "KAE20",
                                                      "KAE21",
                                                      "KAE22",
                                                      "KAE23",
                                                      "KAE24",
                                                      "KAE25",
                                                      "KAE26",
                                                      "KAE27",
                                                      "KAE28",
                                                      "KAE29",
                                                      "KAE30",
                                                      "KAE31",
                                                      "KAE32",
                                                      "KAE33",
                                                      "KAE34",
                                                      "KAE35",
                                                      "KAE36",
                                                      "KAE37",
                                                      "KAE38",
                                                      "KAS01",
                                                      "KAS02",
                                                      "NO_LLMS_OF_TYPE",
                                                      "LLM_SUSPENDED",
                                                      "TERMS_AND_CONDITIONS_NOT_CONFIRMED",
                                                      "BAD_REQUEST",
                                                      "NOT_FOUND",
                                                      "NO_ACTIVE_KEY",
                                                      "INCORRECT_API_KEY",
                                                      "CONTEXT_LENGTH_EXCEEDED",
                                                      "CONTENT_POLICY_VIOLATION",
                                                      "CONTENT_GENERATION_CANCELLED",
                                                      "RATE_LIMIT_EXCEEDED",
                                                      "QUOTA_EXCEEDED",
                                                      "ENGINE_OVERLOADED",
                                                      "SERVER_ERROR",
                                                      "SERVICE_UNAVAILABLE",
                                                      "ANSWER_TOO_LONG",
                                                      "ANSWER_DEADLINE_PASSED",
                                                      "SERVICE_NOT_CONFIGURED"};

// Widens byte by byte without decoding, so it fits plain ASCII only; the callers here pass type
// names, reason names and decimal numbers. Text from an answer goes through Converter instead.
kastr ascii(const std::string& text) {
    return kastr(text.begin(), text.end());
}

/// The UI text of a key; empty when there is none.
kastr uiText(const wxString& key) {
    // A null languagePrefs counts as "no text": i18n then leaves the error's own title and message
    // alone, and createConnectionErrorResponse writes empty strings.
    if (languagePrefs == nullptr)
        return {};
    return Converter::wxstr2kastr(languagePrefs->GetPref(key));
}

} // namespace

// KaError ------------------------------------------------------------------------------------

KaError::KaError() {
    // The order counts: the last call decides ownType, while typeBits collects both (1 | 2 = 3). A
    // KaRestError adds 16 afterwards and ends with the type RestError and the bits 19.
    addType(KaErrorType::None);
    addType(KaErrorType::Error);
}

KaError::KaError(KaErrorReason value) : KaError() {
    reason = value;
    reasonText = reasonToString(value);
}

// A text that names no known reason is kept as it is while the field becomes UNKNOWN, so an
// unfamiliar code still shows in toString.
KaError::KaError(const kastr& titleText, const kastr& messageText, const kastr& reasonString)
    : KaError() {
    title = titleText;
    message = messageText;
    reasonText = reasonString;
    reason = stringToReason(reasonString);
}

void KaError::addType(KaErrorType type) {
    ownType = type;
    typeBits |= static_cast<std::uint64_t>(type);
}

void KaError::setReasonStr(const kastr& text) {
    reasonText = text;
    reason = stringToReason(text);
}

// Goes by the text because an error read from a JSON body still has its reason field at NONE: with
// the text "KAS01", getReason() gives NONE but hasReason(KAS01) gives true. A default-constructed
// error has an empty text, so even hasReason(NONE) is false for it.
bool KaError::hasReason(KaErrorReason which) const {
    return reasonToString(which) == reasonText;
}

// Title, message and reason text take no part in the comparison; a class whose own fields matter
// has to override equals.
bool KaError::operator==(const KaError& other) const {
    return ownType == other.ownType && reason == other.reason && equals(other);
}

kastr KaError::useToString() const {
    return message + u" (" + getReasonStr() + u")";
}

// The inner part is virtual: a KaRestError with the message "Down", status 503 and reason text
// KAS01 gives "[RestError: Down (503 - KAS01)]".
kastr KaError::toString() const {
    return u"[" + ascii(typeName(ownType)) + u": " + useToString() + u"]";
}

kastr KaError::getFormattedMessage() const {
    return u"[" + message + u"]";
}

const char* KaError::typeName(KaErrorType type) {
    switch (type) {
    case KaErrorType::None:
        return "None";
    case KaErrorType::Error:
        return "Error";
    case KaErrorType::AIApplicationError:
        return "AIApplicationError";
    case KaErrorType::END:
        return "END";
    case KaErrorType::AIWebSocketError:
        return "AIWebSocketError";
    case KaErrorType::RestError:
        return "RestError";
    case KaErrorType::WebSocketError:
        return "WebSocketError";
    }
    // Reached by a value that is no single enumerator, such as the combined bits 19.
    return "";
}

KaErrorReason KaError::stringToReason(const kastr& text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (const char16_t unit : text)
        narrow += static_cast<char>(unit & 0xFF);
    // The index found is the enum value itself: "KACE01" matches at 10 and gives the enumerator
    // with value 10. An empty text matches no name and gives UNKNOWN, not NONE.
    for (std::size_t i = 0; i < REASON_NAMES.size(); ++i)
        if (narrow == REASON_NAMES[i])
            return static_cast<KaErrorReason>(i);
    return KaErrorReason::UNKNOWN;
}

kastr KaError::reasonToString(KaErrorReason value) {
    const auto index = static_cast<std::int32_t>(value);
    if (index < 0 || static_cast<std::size_t>(index) >= REASON_NAMES.size())
        return {};
    return ascii(REASON_NAMES[static_cast<std::size_t>(index)]);
}

// KaRestError --------------------------------------------------------------------------------

KaRestError::KaRestError() {
    addType(KaErrorType::RestError);
}

KaRestError::KaRestError(KaErrorReason value) : KaError(value) {
    addType(KaErrorType::RestError);
}

KaRestError::KaRestError(int status, const kastr& titleText, const kastr& messageText,
                         const kastr& reasonString)
    : KaError(titleText, messageText, reasonString), statusCode(status) {
    addType(KaErrorType::RestError);
}

// The body need not be JSON: without a readable object in it, the error carries just the status
// and the raw body.
KaRestError::KaRestError(int status, const std::string& body)
    : statusCode(status), responseBody(body) {
    addType(KaErrorType::RestError);
    extractFields(body);
}

// Leaves this error untouched. The copy shares ownership of the context's client, which therefore
// lives at least as long as the copy does.
KaRestError KaRestError::withRequestContext(const RestRequestContext& context) const {
    KaRestError copy(*this);
    copy.setRequestContext(context);
    return copy;
}

void KaRestError::readMembers(const json_t* value) {
    // A member that is missing or not a string stores nothing, so an earlier value stays. The
    // member is borrowed from value and must not be released here.
    const auto take = [&](const char* key, auto&& store) {
        const json_t* member = json_object_get(value, key);
        if (json_is_string(member))
            store(Converter::str2kastr(
                std::string(json_string_value(member), json_string_length(member))));
    };
    // The reason field keeps what the constructor set: `hasReason` compares the texts.
    take("reason", [&](const kastr& text) { setReasonTextOnly(text); });
    take("title", [&](const kastr& text) { setTitle(text); });
    take("detail", [&](const kastr& text) { setMessage(text); });
}

void KaRestError::extractFields(const std::string& body) {
    // An empty or broken body ends with a log entry and unchanged fields. A top-level array parses
    // as well, but it has no named members to read and is simply released.
    json_t* parsed = json_loadb(body.data(), body.size(), 0, nullptr);
    if (parsed == nullptr) {
        LogManager::getInstance().log("KaRestError: No valid JSON");
        return;
    }
    if (json_is_object(parsed))
        readMembers(parsed);
    json_decref(parsed);
}

// Null stands for "no parsed answer": the body kept by the constructor or by
// beforeDeserializeFromClient is parsed instead, and with an empty one the error stays as it is.
// The caller keeps ownership of value.
void KaRestError::deserializeJson(const json_t* value) {
    if (value == nullptr) {
        if (!responseBody.empty())
            extractFields(responseBody);
        return;
    }
    if (json_is_object(value))
        readMembers(value);
}

// Has to run before deserializeJson, whose fallback reads the body stored here. The client must
// not be null.
void KaRestError::beforeDeserializeFromClient(const std::shared_ptr<KaRestClient>& client) {
    statusCode = client->getResponseStatusCode();
    responseBody = client->getResponseString();
}

kastr KaRestError::useToString() const {
    return getMessage() + u" (" + ascii(std::to_string(statusCode)) + u" - " + getReasonStr() +
           u")";
}

// WebSocketError -----------------------------------------------------------------------------

WebSocketError::WebSocketError() {
    addType(KaErrorType::WebSocketError);
}

WebSocketError::WebSocketError(KaErrorReason value, int errorCode)
    : KaError(value), code(errorCode) {
    addType(KaErrorType::WebSocketError);
}

kastr WebSocketError::useToString() const {
    return getMessage() + u" (" + ascii(std::to_string(code)) + u" - " + getReasonStr() + u")";
}

// KaErrorUtil --------------------------------------------------------------------------------

bool KaErrorUtil::isMaintenanceError(const KaRestError& error) {
    // The status alone would not do: createConnectionErrorResponse also makes a 503, with the
    // reason KACE01, and that one means a lost connection.
    return error.getStatusCode() == 503 && error.hasReason(KaErrorReason::KAS01);
}

RestResponse KaErrorUtil::createConnectionErrorResponse() {
    // The body has the same three members that KaRestError reads, so an error can be built from
    // this response as from a real answer. The object takes over each new string, so the one
    // json_decref below frees them all; the text must be made before it.
    json_t* body = json_object();
    json_object_set_new(body, "reason", json_string("KACE01"));
    json_object_set_new(body, "title",
                        json_string(Converter::kastr2str(uiText("RYN_KACE01_TITLE")).c_str()));
    json_object_set_new(body, "detail",
                        json_string(Converter::kastr2str(uiText("RYN_KACE01_MESSAGE")).c_str()));
    const std::string text = Converter::json2str(body);
    json_decref(body);
    return RestResponse(503, text);
}

void KaErrorUtil::logError(const kastr& context, const std::shared_ptr<KaError>& error) {
    LogManager::getInstance().log(
        "ERROR " + Converter::kastr2str(context) + ": " +
        (error ? Converter::kastr2str(error->toString()) : std::string("(no error)")));
}

void KaErrorUtil::i18n(KaError& error, const wxString& prefix) {
    // Both keys come from the reason text: the prefix "RYN_" and KACE01 give "RYN_KACE01_TITLE"
    // and "RYN_KACE01_MESSAGE". If a key has no text, the title or message already in the error
    // stays.
    const wxString stem = prefix + Converter::kastr2wxstr(error.getReasonStr());
    const kastr title = uiText(stem + "_TITLE");
    if (!title.empty())
        error.setTitle(title);
    const kastr message = uiText(stem + "_MESSAGE");
    if (!message.empty())
        error.setMessage(message);
}
