#pragma once

#include "services/DTOMapper.h"
#include "utils/kastr.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

class KaRestClient;
class RestResponse;
class wxString;

/// Every reason code of the online service and of the client, in wire order; the name is also
/// the reason text. The KAE series has no 03.
enum class KaErrorReason : std::int32_t {
    NONE,
    UNKNOWN,
    WS_CONNECT_FAILED,
    WS_CLOSED_BY_ERROR,
    WS_HOST_NOT_FOUND,
    WS_RCV_FAILED_BY_EXCEPTION,
    WS_SEND_FAILED_BY_EXCEPTION,
    WS_TIMEOUT,
    RESPONSE_MALFORMED,
    KACE00,
    KACE01,
    KACE02,
    KACE03,
    KACE04,
    KACE05,
    KACE06,
    KACE07,
    KACE08,
    KACE09,
    KAE01,
    KAE02,
    KAE04,
    KAE05,
    KAE06,
    KAE07,
    KAE08,
    KAE09,
    KAE10,
    KAE11,
    KAE12,
    KAE13,
    KAE14,
    KAE15,
    KAE16,
    KAE17,
    KAE18,
    KAE19,
    KAE20,
    KAE21,
    KAE22,
    KAE23,
    KAE24,
    KAE25,
    KAE26,
    KAE27,
    KAE28,
    KAE29,
    KAE30,
    KAE31,
    KAE32,
    KAE33,
    KAE34,
    KAE35,
    KAE36,
    KAE37,
    KAE38,
    KAS01,
    KAS02,
    NO_LLMS_OF_TYPE,
    LLM_SUSPENDED,
    TERMS_AND_CONDITIONS_NOT_CONFIRMED,
    BAD_REQUEST,
    NOT_FOUND,
    NO_ACTIVE_KEY,
    INCORRECT_API_KEY,
    CONTEXT_LENGTH_EXCEEDED,
    CONTENT_POLICY_VIOLATION,
    CONTENT_GENERATION_CANCELLED,
    RATE_LIMIT_EXCEEDED,
    QUOTA_EXCEEDED,
    ENGINE_OVERLOADED,
    SERVER_ERROR,
    SERVICE_UNAVAILABLE,
    /// The program's own end of an AI answer: more text or more pieces than it accepts.
    ANSWER_TOO_LONG,
    /// The program's own end of an AI answer that was still streaming at its overall deadline.
    ANSWER_DEADLINE_PASSED,
    /// The program's own refusal of a login on an installation that names no online service.
    SERVICE_NOT_CONFIGURED,
};

/// Type tags of the error classes, also used as a bit set of a class and its ancestors.
enum class KaErrorType : std::uint64_t {
    None = 1,
    Error = 2,
    AIApplicationError = 4,
    END = 6,
    AIWebSocketError = 8,
    RestError = 16,
    WebSocketError = 32,
};

/// A failure of the online service or of the way to it, as a value: a reason (held as its
/// text), a title and a message for the user, and the exception that caused it, if any.
class KaError {
public:
    KaError();
    explicit KaError(KaErrorReason reason);
    KaError(const kastr& title, const kastr& message, const kastr& reasonText);
    virtual ~KaError() = default;
    KaError(const KaError&) = default;
    KaError& operator=(const KaError&) = default;

    KaErrorReason getReason() const { return reason; }
    virtual kastr getReasonStr() const { return reasonText; }
    /// Stores the text and the reason it names (UNKNOWN for none).
    void setReasonStr(const kastr& text);
    const kastr& getTitle() const { return title; }
    void setTitle(const kastr& text) { title = text; }
    const kastr& getMessage() const { return message; }
    void setMessage(const kastr& text) { message = text; }
    std::exception_ptr getException() const { return exception; }
    /// Inside a catch block: the exception being handled travels with the error.
    void setCurrentException() { exception = std::current_exception(); }

    /// Compares the reason's name with the reason text (works for texts read from answers).
    bool hasReason(KaErrorReason which) const;
    /// Same class, same reason field, and `equals`.
    bool operator==(const KaError& other) const;
    virtual bool equals(const KaError& /*other*/) const { return true; }

    /// message " (" reason text ")".
    virtual kastr useToString() const;
    /// "[" class name ": " useToString "]".
    kastr toString() const;
    kastr getFormattedMessage() const;

    KaErrorType getType() const { return ownType; }
    std::uint64_t getTypeBits() const { return typeBits; }
    bool isWebSocketError() const {
        return (typeBits & static_cast<std::uint64_t>(KaErrorType::WebSocketError)) != 0;
    }
    static const char* typeName(KaErrorType type);

    /// The reason of an exact (case-sensitive) name; UNKNOWN for any other text.
    static KaErrorReason stringToReason(const kastr& text);
    /// The name; empty for a value outside the enumeration.
    static kastr reasonToString(KaErrorReason reason);

protected:
    /// Derived classes register their tag on top of their ancestors'.
    void addType(KaErrorType type);
    /// The reason text alone, as read from an answer; the reason field stays.
    void setReasonTextOnly(const kastr& text) { reasonText = text; }

private:
    KaErrorReason reason = KaErrorReason::NONE;
    std::exception_ptr exception;
    kastr title;
    kastr message;
    kastr reasonText;
    KaErrorType ownType = KaErrorType::Error;
    std::uint64_t typeBits = 0;
};

enum class RequestContextType : std::int32_t { LOGIN = 1, USER_ACTION = 2, BACKGROUND = 4 };

/// On whose behalf a request ran, and the client that made it (kept alive for later readers).
struct RestRequestContext {
    RequestContextType type = RequestContextType::USER_ACTION;
    std::shared_ptr<KaRestClient> client;
};

/// A refused or failed REST request: the error plus the HTTP status (-1 for none), the answer's
/// body as received and the request's context. Title, message and reason text come from the
/// body's "title", "detail" and "reason" strings.
class KaRestError : public KaError, public DTOMapper<KaRestError> {
public:
    KaRestError();
    explicit KaRestError(KaErrorReason reason);
    KaRestError(int status, const kastr& title, const kastr& message, const kastr& reasonText);
    KaRestError(int status, const std::string& body);
    KaRestError(const KaRestError&) = default;
    KaRestError(KaRestError&&) = default;
    KaRestError& operator=(const KaRestError&) = default;
    KaRestError& operator=(KaRestError&&) = default;

    int getStatusCode() const { return statusCode; }
    const std::string& getResponseBody() const { return responseBody; }
    const std::optional<RestRequestContext>& getRequestContext() const { return requestContext; }
    void setRequestContext(const RestRequestContext& context) { requestContext = context; }
    KaRestError withRequestContext(const RestRequestContext& context) const;

    void deserializeJson(const json_t* value) override;
    void beforeDeserializeFromClient(const std::shared_ptr<KaRestClient>& client) override;
    /// An error is never sent: empty.
    std::string serialize() const override { return {}; }

    /// message " (" status " - " reason text ")".
    kastr useToString() const override;

private:
    void extractFields(const std::string& body);
    void readMembers(const json_t* value);

    int statusCode = -1;
    std::string responseBody;
    std::optional<RestRequestContext> requestContext;
};

/// A failure of a WebSocket connection: the close status or network error code (-1 for none)
/// and an optional retry delay.
class WebSocketError : public KaError {
public:
    WebSocketError();
    WebSocketError(KaErrorReason reason, int code);

    int getErrorCode() const { return code; }
    std::optional<int> getRetryAfterSeconds() const { return retryAfter; }
    void setRetryAfterSeconds(std::optional<int> seconds) { retryAfter = seconds; }
    /// message " (" code " - " reason text ")".
    kastr useToString() const override;

private:
    int code = -1;
    std::optional<int> retryAfter;
};

/// Helpers shared by every user of the error values.
class KaErrorUtil {
public:
    /// Status 503 with reason KAS01.
    static bool isMaintenanceError(const KaRestError& error);
    /// Status 503 with a KACE01 body in the UI language of this moment: what a client records
    /// when no server answers.
    static RestResponse createConnectionErrorResponse();
    /// One log entry: context ": " the error's toString.
    static void logError(const kastr& context, const std::shared_ptr<KaError>& error);
    /// Title and message from the UI texts prefix + reason + "_TITLE" / "_MESSAGE", each only
    /// when the text is not empty.
    static void i18n(KaError& error, const wxString& prefix);
};
