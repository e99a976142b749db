#pragma once

#include "services/ryn/KaClientResult.h"
#include "services/ryn/QuotaDto.h"

#include <cstdint>
#include <memory>

class KaRestClient;

enum class QuotaGetOutcome : std::int32_t { OK = 0, FAILED = 1 };
enum class QuotaRedeemOutcome : std::int32_t {
    OK = 0,
    AGB_RECONFIRMATION_REQUIRED = 1,
    ADD_QUOTA_FAILED = 2,
    FAILED = 3,
};

/// The signed-in account's transcription quota and the redemption of vouchers. No guard: both
/// operations always send. No state; any thread, with the rules of the REST client passed in.
/// A link missing on the way is `FAILED` with a locally made error (status -1, reason KACE00):
/// no quota is read from an unrelated answer, and no voucher counts as redeemed unless it was
/// posted and accepted.
class QuotasClient {
public:
    KaClientResult<QuotaDto, QuotaGetOutcome>
    getQuota(const std::shared_ptr<KaRestClient>& client) const;
    /// The outcome of a refusal follows its reason alone: KAE15 the terms must be accepted
    /// again, KAE22 to KAE26 the voucher was refused, anything else `FAILED`.
    KaClientResult<NoValue, QuotaRedeemOutcome>
    tryRedeemVoucher(const std::shared_ptr<KaRestClient>& client, const ChargeCodeDto& code) const;

    static bool isAgbReconfirmationRequiredReason(const KaRestError& error);
    static bool isAddQuotaFailedReason(const KaRestError& error);
};
