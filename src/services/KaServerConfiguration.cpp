#include "services/KaServerConfiguration.h"

#include "utils/Converter.h"

#include <jansson.h>

#include <limits>
#include <optional>

namespace {

using Field = std::int32_t KaServerConfiguration::*;

struct Setting {
    const char* key;
    const char* name;
    Field field;
};

/// The settings in their fixed order of reading, writing and text output.
constexpr Setting SETTINGS[] = {
    {"aibClientInitResponseTimeout", "initResponseTimeout",
     &KaServerConfiguration::initResponseTimeout},
    {"aibClientStreamTimeout", "streamTimeout", &KaServerConfiguration::streamTimeout},
    {"aibClientThinkTimeout", "thinkTimeout", &KaServerConfiguration::thinkTimeout},
    {"aibClientWsIdleTimeout", "wsIdleTimeout", &KaServerConfiguration::wsIdleTimeout},
    {"aibDialogMaxSourceWords", "dialogMaxSourceWords",
     &KaServerConfiguration::dialogMaxSourceWords},
    {"aibDialogMaxThreadWords", "dialogMaxThreadWords",
     &KaServerConfiguration::dialogMaxThreadWords},
    {"aibDialogMaxUserPromptWords", "dialogMaxUserPromptWords",
     &KaServerConfiguration::dialogMaxUserPromptWords},
    {"aibImpulseMaxInputWords", "impulseMaxInputWords",
     &KaServerConfiguration::impulseMaxInputWords},
    {"aibImpulseMaxUserPromptWords", "impulseMaxUserPromptWords",
     &KaServerConfiguration::impulseMaxUserPromptWords},
    {"aibImpulseMaxSourceWords", "impulseMaxSourceWords",
     &KaServerConfiguration::impulseMaxSourceWords},
};

bool inInt32(long long value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

/// A decimal number at the start of the text (after white space, with a sign); none when no
/// digit can be read or the number leaves 32 bits. The locale takes no part.
std::optional<std::int32_t> leadingNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return std::nullopt;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 1LL + std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (!inInt32(value))
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> readSetting(const json_t* member) {
    if (json_is_integer(member)) {
        const json_int_t value = json_integer_value(member);
        if (!inInt32(value))
            return std::nullopt;
        return static_cast<std::int32_t>(value);
    }
    if (json_is_string(member))
        return leadingNumber(json_string_value(member));
    return std::nullopt;
}

} // namespace

void KaServerConfiguration::deserializeJson(const json_t* value) {
    if (!json_is_object(value))
        return;
    const json_t* values = json_object_get(value, "values");
    if (!json_is_object(values))
        return;
    for (const Setting& setting : SETTINGS) {
        const std::optional<std::int32_t> read = readSetting(json_object_get(values, setting.key));
        if (read && *read > 0)
            this->*setting.field = *read;
    }
}

std::string KaServerConfiguration::serialize() const {
    json_t* values = json_object();
    for (const Setting& setting : SETTINGS)
        json_object_set_new(values, setting.key,
                            json_string(std::to_string(this->*setting.field).c_str()));
    json_t* root = json_object();
    json_object_set_new(root, "values", values);
    std::string text = Converter::json2str(root);
    json_decref(root);
    return text;
}

std::string KaServerConfiguration::toString() const {
    std::string text = "KaServerConfiguration[";
    bool first = true;
    for (const Setting& setting : SETTINGS) {
        if (!first)
            text += ", ";
        first = false;
        text += setting.name;
        text += '=';
        text += std::to_string(this->*setting.field);
    }
    return text + "]";
}

bool KaServerConfiguration::operator==(const KaServerConfiguration& other) const {
    for (const Setting& setting : SETTINGS)
        if (this->*setting.field != other.*setting.field)
            return false;
    return true;
}
