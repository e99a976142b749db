#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct LLM;

enum class LLMType : std::int32_t { UNKNOWN = 0, DIALOG = 1, IMPULSE = 2, IMPULSE_SHORT = 3 };
enum class LLMCategory : std::int32_t { UNKNOWN = 0, ONE_LLM_SERENDIPITY = 1 };
enum class LlmSuspensionStatus : std::int32_t {
    NONE = 0,
    UNREACHABLE = 1,
    TOO_SLOW = 2,
    UNKNOWN = 3
};

/// The service's JSON form of a language model and the enumerations of its texts. Names are
/// compared exactly. Stateless.
class LLMFormat {
public:
    /// One model object's JSON text; empty when the text is not JSON (logged). Values of other
    /// JSON types than expected leave their fields empty or zero.
    static std::shared_ptr<LLM> createFromJson(const std::string& json);

    static LLMType getType(const LLM& llm) { return parseType(llmTypeText(llm)); }
    static LLMCategory getCategory(const LLM& llm);
    static LlmSuspensionStatus getSuspensionStatus(const LLM& llm);
    static bool isSuspended(const LLM& llm) {
        return getSuspensionStatus(llm) != LlmSuspensionStatus::NONE;
    }

    static LLMType parseType(const std::string& text);
    static LLMCategory parseCategory(const std::optional<std::string>& text);
    static LlmSuspensionStatus parseSuspensionStatus(const std::string& text);
    static std::string serializeType(LLMType type);
    /// Empty for `UNKNOWN`.
    static std::optional<std::string> serializeCategory(LLMCategory category);
    static std::string serializeSuspensionStatus(LlmSuspensionStatus status);
    /// The status, and the text when not empty, else the status's name unless it is `NONE`.
    static void setSuspensionStatus(LLM& llm, LlmSuspensionStatus status, const std::string& text);

    /// For logs: id, name, model, API version, type, category, slot, temperature, status and
    /// suspension; never the system prompt.
    static std::string toString(const LLM& llm);
    /// The fields the service sends, compared (the parsed suspension status aside).
    static bool equal(const LLM& a, const LLM& b);

private:
    static const std::string& llmTypeText(const LLM& llm);
};
