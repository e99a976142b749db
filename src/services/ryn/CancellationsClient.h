#pragma once

#include "services/ryn/KaClientResult.h"
#include "services/ryn/SecurityCode.h"

#include <cstdint>
#include <memory>

class KaRestClient;

/// The cancellation resource, with the embedded code of a cancellation that was asked for.
class CancellationDto : public DTOMapper<CancellationDto> {
public:
    bool hasSecurityCode = false;
    SecurityCode securityCode;

    void deserializeJson(const json_t* value) override;
    /// Always {}.
    std::string serialize() const override;
};

enum class CancellationGetOutcome : std::int32_t { OK = 0, NOT_FOUND = 1, ABORTED = 2, FAILED = 3 };
enum class CancellationStartOutcome : std::int32_t { OK = 0, ABORTED = 1, FAILED = 2 };
enum class CancellationConfirmOutcome : std::int32_t {
    OK = 0,
    BAD_REQUEST = 1,
    FORBIDDEN = 2,
    TIMEOUT = 3,
    CONFLICT = 4,
    ABORTED = 5,
    FAILED = 6,
};

/// Cancels the signed-in user's account: ask for it (a code is mailed), then confirm with the
/// code. Every operation asks its guard first (`ABORTED`, nothing sent). No state.
class CancellationsClient {
public:
    /// 404 is `NOT_FOUND` with the error.
    KaClientResult<CancellationDto, CancellationGetOutcome>
    getCancellation(const std::shared_ptr<KaRestClient>& client, const RequestGuard& guard) const;
    /// POSTs an empty body.
    KaClientResult<CancellationDto, CancellationStartOutcome>
    startCancellation(const std::shared_ptr<KaRestClient>& client, const RequestGuard& guard) const;
    /// 404 and 409 (nothing pending) are `CONFLICT`; every failure carries the error.
    KaClientResult<NoValue, CancellationConfirmOutcome>
    confirmCancellation(const std::shared_ptr<KaRestClient>& client, const SecurityCode& code,
                        const RequestGuard& guard) const;
};
