/*
 * Reads the quota and redeems vouchers through the quota resource of the service. Both operations
 * first navigate to that resource, and the client then stands where the answer is read or the
 * voucher link is found. Two kinds of failure are kept apart: a false return means a link was
 * missing, an HTTP exception means the request itself failed. Both come back as a result with an
 * error, so callers need not catch HTTP exceptions.
 */
#include "services/ryn/QuotasClient.h"

#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/DtoReading.h"

#include <Poco/Net/NetException.h>

bool QuotasClient::isAgbReconfirmationRequiredReason(const KaRestError& error) {
    return error.getReasonStr() == u"KAE15";
}

bool QuotasClient::isAddQuotaFailedReason(const KaRestError& error) {
    const kastr reason = error.getReasonStr();
    // Compared with the whole reason: KAE22 and KAE26 match, KAE21 and KAE27 do not.
    for (const char16_t* code : {u"KAE22", u"KAE23", u"KAE24", u"KAE25", u"KAE26"})
        if (reason == code)
            return true;
    return false;
}

KaClientResult<QuotaDto, QuotaGetOutcome>
QuotasClient::getQuota(const std::shared_ptr<KaRestClient>& client) const {
    using Result = KaClientResult<QuotaDto, QuotaGetOutcome>;
    const HalPath path = hal::path::quota();
    try {
        if (!client->resourceGet(path))
            return Result::err(QuotaGetOutcome::FAILED, dto::navigationError(*client, path));
        using dto::Shape;
        // Checked before the mapping, because `QuotaDto` reads a missing number as 0: without this
        // an unrelated JSON answer would look like a used-up quota.
        if (auto error = dto::shapeError(*client,
                                         {{"absoluteBalance", Shape::Number},
                                          {"balance", Shape::Number},
                                          {"pending", Shape::Number},
                                          {"totalUsage", Shape::Number},
                                          {"absoluteBalanceTxt", Shape::Text},
                                          {"balanceTxt", Shape::Text},
                                          {"pendingTxt", Shape::Text},
                                          {"totalUsageTxt", Shape::Text}},
                                         "the quota"))
            return Result::err(QuotaGetOutcome::FAILED, std::move(*error));
        return Result::ok(QuotaDto::createFromDTO(client));
    } catch (const Poco::Net::HTTPException&) {
        return Result::err(QuotaGetOutcome::FAILED, dto::lastError(*client));
    }
}

KaClientResult<NoValue, QuotaRedeemOutcome>
QuotasClient::tryRedeemVoucher(const std::shared_ptr<KaRestClient>& client,
                               const ChargeCodeDto& code) const {
    using Outcome = QuotaRedeemOutcome;
    using Result = KaClientResult<NoValue, Outcome>;
    const std::string body = code.serialize();
    const HalPath path = hal::path::quota();
    try {
        if (!client->resourceGet(path))
            return Result::err(Outcome::FAILED, dto::navigationError(*client, path));
        // Looked up in the quota resource just loaded. False means that the resource offers no
        // voucher link, so nothing was posted.
        if (!client->resourcePost(hal::rel::voucher, body, path))
            return Result::err(Outcome::FAILED, dto::missingLinkError(hal::rel::voucher.name));
        return Result::withoutValue(Outcome::OK);
    } catch (const Poco::Net::HTTPException&) {
        // Covers both requests: a refusal while navigating to the quota is sorted by its reason
        // just like a refusal of the voucher.
        const KaRestError error = KaRestError::createFromDTO(client);
        if (isAgbReconfirmationRequiredReason(error))
            return Result::err(Outcome::AGB_RECONFIRMATION_REQUIRED, error);
        if (isAddQuotaFailedReason(error))
            return Result::err(Outcome::ADD_QUOTA_FAILED, error);
        // The error goes along unchanged, so the caller can still tell the reasons gathered under
        // `FAILED` apart.
        return Result::err(Outcome::FAILED, error);
    }
}
