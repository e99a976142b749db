#pragma once

#include "services/DTOMapper.h"

#include <cstdint>
#include <string>

/// The ten settings the service hands out to tune the AI assistant: four time-outs of its
/// WebSocket conversation (ms) and six word limits of prompts and sources. Made with the
/// built-in defaults; reading an answer changes only the settings it gives in a readable form.
/// The HAL links take no part in comparison or output.
class KaServerConfiguration : public DTOMapper<KaServerConfiguration> {
public:
    std::int32_t initResponseTimeout = 20000;
    std::int32_t streamTimeout = 5000;
    std::int32_t thinkTimeout = 60000;
    std::int32_t wsIdleTimeout = 300000;
    std::int32_t dialogMaxSourceWords = 600;
    std::int32_t dialogMaxThreadWords = 50000;
    std::int32_t dialogMaxUserPromptWords = 600;
    std::int32_t impulseMaxInputWords = 600;
    std::int32_t impulseMaxUserPromptWords = 600;
    std::int32_t impulseMaxSourceWords = 600;

    /// Reads the members of "values": a JSON integer, or a string read as a decimal number up
    /// to its first other character (leading white space and a sign allowed). A setting that is
    /// absent, of another type, unreadable, outside 32 bits, or 0 or less keeps its value:
    /// a time-out or limit of 0 would end every AI request at once. Nothing changes for a value
    /// that is no object or has no "values" object.
    void deserializeJson(const json_t* value) override;
    /// {"values": {...}} with the ten keys in their fixed order, each value a decimal string.
    std::string serialize() const override;
    /// "KaServerConfiguration[initResponseTimeout=..., ...]" with the ten values in order.
    std::string toString() const;

    /// The ten settings are equal.
    bool operator==(const KaServerConfiguration& other) const;
    bool operator!=(const KaServerConfiguration& other) const { return !(*this == other); }
};
