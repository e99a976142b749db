#pragma once

#include "services/ryn/AvvDto.h"
#include "services/ryn/KaClientResult.h"

#include <cstdint>
#include <memory>
#include <string>

class KaRestClient;

enum class UserAvvsGetOutcome : std::int32_t { OK = 0, ABORTED = 1, FAILED = 2 };
enum class UserAvvGetOutcome : std::int32_t { OK = 0, NOT_FOUND = 1, ABORTED = 2, FAILED = 3 };
enum class UserAvvGetValidOutcome : std::int32_t { OK = 0, NOT_FOUND = 1, ABORTED = 2, FAILED = 3 };
enum class UserAvvCreateOutcome : std::int32_t {
    OK = 0,
    REQUIREMENTS_MISSING = 1,
    TEMPLATE_MISSING = 2,
    CONFLICT = 3,
    SERVICE_UNAVAILABLE = 4,
    BAD_REQUEST = 5,
    ABORTED = 6,
    FAILED = 7,
};
enum class UserAvvCancelOutcome : std::int32_t {
    OK = 0,
    ALREADY_CANCELLED = 1,
    BAD_REQUEST = 2,
    ABORTED = 3,
    FAILED = 4,
};
enum class UserAvvResendOutcome : std::int32_t { OK = 0, BAD_REQUEST = 1, ABORTED = 2, FAILED = 3 };

/// The user's data-processing agreements: list, fetch one, the valid template's HTML, create,
/// cancel and send again. No state; any thread, with the rules of the REST client passed in.
/// Every operation asks its guard first (`ABORTED`, nothing sent; an empty guard throws
/// std::bad_function_call). Refused requests come back as outcomes with the answer's error;
/// `NOT_FOUND` never carries one. Only the REST client's HTTP failure is caught.
class UsersAvvClient {
public:
    /// A link missing on the way is `FAILED` with the error of the last answer.
    KaClientResult<AvvsDto, UserAvvsGetOutcome> getAvvs(const std::shared_ptr<KaRestClient>& client,
                                                        const RequestGuard& guard) const;
    /// GETs the record's "self" link; without one `FAILED` (status 400, "Missing self link"),
    /// nothing sent. 404 is `NOT_FOUND`.
    KaClientResult<AvvDto, UserAvvGetOutcome> getAvv(const std::shared_ptr<KaRestClient>& client,
                                                     const AvvDto& avv,
                                                     const RequestGuard& guard) const;
    /// The "html" of the valid template; 404 or a link missing on the way is `NOT_FOUND`.
    KaClientResult<std::string, UserAvvGetValidOutcome>
    getValidAvvHtml(const std::shared_ptr<KaRestClient>& client, const RequestGuard& guard) const;
    KaClientResult<AvvDto, UserAvvCreateOutcome>
    createAvv(const std::shared_ptr<KaRestClient>& client, const IncomingAvvDto& entries,
              const RequestGuard& guard) const;
    /// POSTs to the record's "cancel" link, else to its "self" link with "/cancel"; with
    /// neither `BAD_REQUEST` (status 400, "Missing cancel and self link"), nothing sent.
    KaClientResult<AvvDto, UserAvvCancelOutcome>
    cancelAvv(const std::shared_ptr<KaRestClient>& client, const AvvDto& avv,
              const RequestGuard& guard) const;
    /// As `cancelAvv` with "resend".
    KaClientResult<NoValue, UserAvvResendOutcome>
    resendAvv(const std::shared_ptr<KaRestClient>& client, const AvvDto& avv,
              const RequestGuard& guard) const;

    static bool isRequirementsMissingAvvError(const KaRestError& error);
    static bool isTemplateMissingAvvError(const KaRestError& error);
    static bool isAlreadyCancelledAvvError(const KaRestError& error);
};
