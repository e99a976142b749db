/*
 * Checks how AI errors turn the service's texts into codes and reasons, how they print, and how
 * their class survives copying. An error keeps the raw text beside the parsed value, so an
 * unrecognised text becomes UNKNOWN without being lost. The class is also recorded as type bits,
 * which stay readable after a copy into the base class. Event data holds its own copy of an error,
 * while copies of the event data share that one object.
 */
#include "services/ai/AIApplicationError.h"
#include "services/ai/AIEventData.h"
#include "services/ai/AIWebSocketError.h"

#include "data/Document.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The type bits are a mask, so an error can carry several tags at once; this tests for an overlap,
// not for equality.
bool hasTag(const KaError& error, KaErrorType type) {
    return (error.getTypeBits() & static_cast<std::uint64_t>(type)) != 0;
}

TEST(AIErrorsTest, BrokerTextIsReadAgainstTheBrokerCodes) {
    struct Case {
        kastr text;
        BrokerResponseCode code;
    };
    // The match is exact: lower case, a leading space and an empty text all give UNKNOWN.
    const Case cases[] = {
        {u"THINKING", BrokerResponseCode::UNKNOWN}, // a stream code the broker codes lack
        {u"OK", BrokerResponseCode::OK},
        {u"API_ERROR", BrokerResponseCode::API_ERROR},
        {u"BROKER_ERROR", BrokerResponseCode::BROKER_ERROR},
        {u"STREAM_CANCELLED", BrokerResponseCode::STREAM_CANCELLED},
        {u"BEGIN_OF_STREAM", BrokerResponseCode::BEGIN_OF_STREAM},
        {u"END_OF_STREAM", BrokerResponseCode::END_OF_STREAM},
        {u"api_error", BrokerResponseCode::UNKNOWN},
        {u" OK", BrokerResponseCode::UNKNOWN},
        {u"", BrokerResponseCode::UNKNOWN},
    };
    for (const auto& c : cases) {
        const AIWebSocketError error(u"m", u"SERVER_ERROR", c.text);
        EXPECT_EQ(error.getBrokerResponseCode(), c.code)
            << std::string(c.text.begin(), c.text.end());
        // The text comes back unchanged even where the code is UNKNOWN, so "api_error" can still
        // be shown.
        EXPECT_EQ(error.getBrokerResponseCodeText(), c.text);
    }
}

TEST(AIErrorsTest, ReasonTextNamesTheReasonOrStaysAsText) {
    const AIWebSocketError known(u"m", u"RATE_LIMIT_EXCEEDED", u"API_ERROR");
    EXPECT_EQ(known.getReason(), KaErrorReason::RATE_LIMIT_EXCEEDED);
    const AIWebSocketError unknown(u"m", u"SOMETHING_NEW", u"API_ERROR");
    EXPECT_EQ(unknown.getReason(), KaErrorReason::UNKNOWN);
    EXPECT_EQ(unknown.getReasonStr(), u"SOMETHING_NEW");
    // No numeric code and no retry time were passed in: the first then reads -1, the second stays
    // empty.
    EXPECT_EQ(unknown.getErrorCode(), -1);
    EXPECT_FALSE(unknown.getRetryAfterSeconds());
}

TEST(AIErrorsTest, TextFormsShowCodeBrokerTextAndReason) {
    const AIWebSocketError error(u"M", u"RATE_LIMIT_EXCEEDED", u"API_ERROR");
    // The -1 is printed too, followed by the broker text and then the reason.
    EXPECT_EQ(error.useToString(), u"M (-1, API_ERROR - RATE_LIMIT_EXCEEDED)");
    EXPECT_EQ(error.toString(), u"[AIWebSocketError: M (-1, API_ERROR - RATE_LIMIT_EXCEEDED)]");
    // Through the base class, as every user of the error sees it.
    const std::shared_ptr<KaError> base = std::make_shared<AIWebSocketError>(error);
    EXPECT_EQ(base->toString(), error.toString());

    const AIApplicationError application(KaErrorReason::NO_LLMS_OF_TYPE);
    EXPECT_EQ(application.getReason(), KaErrorReason::NO_LLMS_OF_TYPE);
    EXPECT_EQ(application.getReasonStr(), u"NO_LLMS_OF_TYPE");
    // The message is empty here, which leaves two spaces between the colon and the bracket.
    EXPECT_EQ(application.toString(), u"[AIApplicationError:  (NO_LLMS_OF_TYPE)]");
}

TEST(AIErrorsTest, TagsFollowTheClassAndSurviveACopyThroughTheBase) {
    const AIWebSocketError socket(u"m", u"UNKNOWN", u"API_ERROR");
    const AIApplicationError application(KaErrorReason::TERMS_AND_CONDITIONS_NOT_CONFIRMED);
    // 43 is 32+8+2+1 and 7 is 4+2+1: the classes share bits 1 and 2 and differ in the others, so a
    // test on a shared bit cannot tell them apart.
    EXPECT_EQ(socket.getTypeBits(), 43u);
    EXPECT_EQ(application.getTypeBits(), 7u);
    EXPECT_EQ(socket.getType(), KaErrorType::AIWebSocketError);
    EXPECT_EQ(application.getType(), KaErrorType::AIApplicationError);

    EXPECT_TRUE(socket.isWebSocketError());
    EXPECT_TRUE(hasTag(socket, KaErrorType::AIWebSocketError));
    EXPECT_FALSE(application.isWebSocketError());
    EXPECT_FALSE(hasTag(application, KaErrorType::AIWebSocketError));
    EXPECT_TRUE(hasTag(application, KaErrorType::AIApplicationError));

    // Slicing leaves a plain KaError, so isWebSocketError() cannot depend on an override in the
    // derived class; what it reads must live in the base.
    const KaError copied = socket; // a copy made through the base keeps both tags
    EXPECT_TRUE(copied.isWebSocketError());
    EXPECT_TRUE(hasTag(copied, KaErrorType::AIWebSocketError));
}

TEST(AIErrorsTest, EventDataCopiesTheErrorInItsOwnClass) {
    auto document = std::make_shared<Document>();
    const KaRestError rest(503, u"t", u"down", u"KAS01");
    const AIEventData data(document, rest);
    EXPECT_EQ(data.document, document);
    EXPECT_FALSE(data.llm);
    ASSERT_TRUE(data.error);
    EXPECT_EQ(data.error->getType(), KaErrorType::RestError);
    // The cast to a reference throws if the stored copy had been sliced to the base, so this also
    // proves the derived class was kept.
    EXPECT_EQ(dynamic_cast<KaRestError&>(*data.error).getStatusCode(), 503);
    EXPECT_NE(data.error.get(), static_cast<const KaError*>(&rest));

    // The error passed here is a temporary that ends with this statement; the reads below work
    // only because the event data made a copy.
    const AIStreamingClientEventData socketData(document,
                                                WebSocketError(KaErrorReason::WS_TIMEOUT, 1008));
    ASSERT_TRUE(socketData.error);
    EXPECT_EQ(dynamic_cast<WebSocketError&>(*socketData.error).getErrorCode(), 1008);
    EXPECT_TRUE(socketData.message.empty());
    EXPECT_FALSE(socketData.item);

    const AIEventData copy = socketData; // copies share the objects
    EXPECT_EQ(copy.error, socketData.error);
}

} // namespace
