/*
 * Turns a model's JSON object into an `LLM` and translates between the service's texts and the
 * enumerations. The original texts of type, category and suspension are kept in the model. Type
 * and category are parsed from them on each query, while the suspension status is stored as a
 * number beside its text, so both should be set through `setSuspensionStatus`.
 */
#include "services/ai/LLMFormat.h"

#include "data/MetaInfo.h"
#include "utils/LogManager.h"

#include <jansson.h>

#include <array>
#include <cstdio>
#include <string_view>

namespace {

// The position in each table is the enumerator's number, for example "IMPULSE" at 2, so a change
// to the enumeration needs the same change here.
constexpr std::array<std::string_view, 4> typeNames = {"UNKNOWN", "DIALOG", "IMPULSE",
                                                       "IMPULSE_SHORT"};
constexpr std::array<std::string_view, 4> suspensionNames = {"NONE", "UNREACHABLE", "TOO_SLOW",
                                                             "UNKNOWN"};

// A missing key gives a null value, which fails the type test like a value of another type does,
// so both end as 0.
int intOf(const json_t* object, const char* key) {
    const json_t* value = json_object_get(object, key);
    return json_is_integer(value) ? static_cast<int>(json_integer_value(value)) : 0;
}

// Returns a copy, since the text inside the JSON tree is gone once `createFromJson` releases the
// root.
std::string stringOf(const json_t* object, const char* key) {
    const json_t* value = json_object_get(object, key);
    return json_is_string(value) ? std::string(json_string_value(value), json_string_length(value))
                                 : std::string();
}

} // namespace

std::shared_ptr<LLM> LLMFormat::createFromJson(const std::string& json) {
    // Without decoding flags, jansson accepts only an object or array at the top level, so a bare
    // number or string is refused here too.
    json_t* root = json_loadb(json.data(), json.size(), 0, nullptr);
    if (root == nullptr) {
        LogManager::getInstance().log("LLM: No valid JSON");
        return nullptr;
    }
    auto llm = std::make_shared<LLM>();
    llm->id = intOf(root, "id");
    llm->connectTimeoutSeconds = intOf(root, "connectTimeoutSeconds");
    llm->slot = intOf(root, "slot");
    llm->name = stringOf(root, "name");
    llm->model = stringOf(root, "model");
    llm->apiVersion = stringOf(root, "apiVersion");
    llm->type = stringOf(root, "type");
    llm->status = stringOf(root, "status");
    llm->systemPrompt = stringOf(root, "systemPrompt");
    // Kept as text with two decimals: 0.7 becomes "0.70" and a missing value "0.00". `equal`
    // compares this text, so 0.701 and 0.704 count as the same temperature.
    const json_t* temperature = json_object_get(root, "temperature");
    char formatted[64];
    std::snprintf(formatted, sizeof formatted, "%.2f",
                  json_is_real(temperature) ? json_real_value(temperature) : 0.0);
    llm->temperature = formatted;
    // Stays unset without a string, which keeps a missing category distinct from an empty one.
    const json_t* category = json_object_get(root, "category");
    if (json_is_string(category))
        llm->category = std::string(json_string_value(category), json_string_length(category));
    const json_t* suspension = json_object_get(root, "suspensionStatus");
    // An unrecognised text, say "PAUSED", is stored as `UNKNOWN` together with the text itself. A
    // missing key enters neither branch and leaves the model's initial values.
    if (json_is_string(suspension)) {
        const std::string text(json_string_value(suspension), json_string_length(suspension));
        setSuspensionStatus(*llm, parseSuspensionStatus(text), text);
    } else if (json_is_null(suspension)) {
        setSuspensionStatus(*llm, LlmSuspensionStatus::NONE, "");
    }
    // Frees the whole tree, including the values borrowed from it above, so everything must have
    // been copied by now.
    json_decref(root);
    return llm;
}

// Refers to the model's own field and is valid only as long as the model is.
const std::string& LLMFormat::llmTypeText(const LLM& llm) {
    return llm.type;
}

LLMCategory LLMFormat::getCategory(const LLM& llm) {
    return parseCategory(llm.category);
}

LlmSuspensionStatus LLMFormat::getSuspensionStatus(const LLM& llm) {
    return static_cast<LlmSuspensionStatus>(llm.suspensionStatus);
}

LLMType LLMFormat::parseType(const std::string& text) {
    // Starts behind "UNKNOWN", which the return after the loop covers anyway.
    for (size_t i = 1; i < typeNames.size(); ++i)
        if (text == typeNames[i])
            return static_cast<LLMType>(i);
    return LLMType::UNKNOWN;
}

LLMCategory LLMFormat::parseCategory(const std::optional<std::string>& text) {
    return text && *text == "ONE_LLM_SERENDIPITY" ? LLMCategory::ONE_LLM_SERENDIPITY
                                                  : LLMCategory::UNKNOWN;
}

// Empty text means not suspended, but unrecognised text gives `UNKNOWN`, which `isSuspended`
// counts as suspended.
LlmSuspensionStatus LLMFormat::parseSuspensionStatus(const std::string& text) {
    if (text.empty())
        return LlmSuspensionStatus::NONE;
    for (size_t i = 0; i < suspensionNames.size(); ++i)
        if (text == suspensionNames[i])
            return static_cast<LlmSuspensionStatus>(i);
    return LlmSuspensionStatus::UNKNOWN;
}

std::string LLMFormat::serializeType(LLMType type) {
    // The unsigned conversion turns a negative number into a huge one, so a single comparison
    // catches values outside the table at both ends.
    const auto index = static_cast<size_t>(type);
    return index < typeNames.size() ? std::string(typeNames[index]) : std::string("UNKNOWN");
}

std::optional<std::string> LLMFormat::serializeCategory(LLMCategory category) {
    if (category == LLMCategory::ONE_LLM_SERENDIPITY)
        return std::string("ONE_LLM_SERENDIPITY");
    return std::nullopt;
}

std::string LLMFormat::serializeSuspensionStatus(LlmSuspensionStatus status) {
    const auto index = static_cast<size_t>(status);
    return index < suspensionNames.size() ? std::string(suspensionNames[index])
                                          : std::string("UNKNOWN");
}

void LLMFormat::setSuspensionStatus(LLM& llm, LlmSuspensionStatus status, const std::string& text) {
    // The text wins over the status's name: `TOO_SLOW` with no text stores "TOO_SLOW", and `NONE`
    // with no text clears what an earlier status left.
    llm.suspensionStatus = static_cast<int>(status);
    if (!text.empty())
        llm.suspensionStatusRaw = text;
    else if (status != LlmSuspensionStatus::NONE)
        llm.suspensionStatusRaw = serializeSuspensionStatus(status);
    else
        llm.suspensionStatusRaw.clear();
}

std::string LLMFormat::toString(const LLM& llm) {
    return "LLM[id=" + std::to_string(llm.id) + ", name='" + llm.name + "', model='" + llm.model +
           "', apiVersion='" + llm.apiVersion + "', type='" + llm.type + "', category='" +
           llm.category.value_or("") + "', slot=" + std::to_string(llm.slot) +
           ", temperature=" + llm.temperature + ", status='" + llm.status +
           "', suspensionStatus='" + serializeSuspensionStatus(getSuspensionStatus(llm)) +
           "', suspensionStatusRaw='" + llm.suspensionStatusRaw +
           "', suspended=" + (isSuspended(llm) ? "true" : "false") + "]";
}

// `LLMManager::takeList` uses this to decide whether the list changed, so a field newly read in
// `createFromJson` must be compared here too, or its changes raise no event. The raw suspension
// text is compared, so "NONE" and a JSON null differ although neither suspends the model.
bool LLMFormat::equal(const LLM& a, const LLM& b) {
    return a.id == b.id && a.name == b.name && a.model == b.model && a.type == b.type &&
           a.category == b.category && a.apiVersion == b.apiVersion && a.status == b.status &&
           a.systemPrompt == b.systemPrompt && a.connectTimeoutSeconds == b.connectTimeoutSeconds &&
           a.temperature == b.temperature && a.slot == b.slot &&
           a.suspensionStatusRaw == b.suspensionStatusRaw;
}
