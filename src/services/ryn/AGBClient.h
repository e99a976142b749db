#pragma once

#include "services/ryn/KaClientResult.h"

#include <cstdint>
#include <memory>
#include <string>

class KaRestClient;

enum class AGBGetValidOutcome : std::int32_t { OK = 0, NOT_FOUND = 1, FAILED = 2 };
enum class AGBConfirmOutcome : std::int32_t { OK = 0, NOT_FOUND = 1, FAILED = 2 };

/// The service's valid terms of use: their HTML text and the user's confirmation. Both work on
/// the links of the client's last answer (the service's refusal of a login, say). No state.
class AGBClient {
public:
    /// The "html" text of the "validAgb" answer (empty when it has none); `NOT_FOUND` when the
    /// last answer links no terms (nothing sent). The client's HAL position is kept.
    KaClientResult<std::string, AGBGetValidOutcome>
    getValidAGB(const std::shared_ptr<KaRestClient>& client) const;
    /// PUT to the last answer's "agb" link; `NOT_FOUND` when there is none (nothing sent).
    KaClientResult<NoValue, AGBConfirmOutcome>
    confirmAGB(const std::shared_ptr<KaRestClient>& client) const;
};
