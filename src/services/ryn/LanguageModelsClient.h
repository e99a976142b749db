#pragma once

#include "services/ryn/KaClientResult.h"
#include "services/ryn/RynModel.h"

#include <cstdint>
#include <memory>
#include <vector>

class KaRestClient;

enum class LanguageModelsGetOutcome : std::int32_t { OK = 0, NOT_FOUND = 1, FAILED = 2 };

/// The enabled language models of the transcription service, in the service's order. No state.
class LanguageModelsClient {
public:
    /// `NOT_FOUND` (no error) for a link missing on the way, an answer that is no JSON or no
    /// enabled model; `FAILED` with the error for a refused request or no client. The client's
    /// HAL position is left at the models.
    KaClientResult<std::vector<RynModel>, LanguageModelsGetOutcome>
    getLanguageModels(const std::shared_ptr<KaRestClient>& client) const;
};
