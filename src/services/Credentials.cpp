#include "services/Credentials.h"

#include <cstdio>
#include <utility>

namespace {

/// Appends `text` as the body of a JSON string, escaped as the JSON library escapes it (quote,
/// backslash and control characters; other bytes as they are).
void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
}

} // namespace

Credentials::Credentials(std::string_view user, SecretValue password)
    : Secret(user, std::move(password)) {}

Credentials::Credentials(const Secret& secret) : Secret(secret) {}

Credentials::Credentials(const Credentials& other) : Secret(other), DTOMapper<Credentials>(other) {}

Credentials& Credentials::operator=(const Credentials& other) {
    if (this != &other) {
        Secret::operator=(other);
        linkMap = other.linkMap;
    }
    return *this;
}

Credentials::~Credentials() {
    linkMap.clear();
    wipe();
}

void Credentials::deserializeJson(const json_t* /*value*/) {}

std::string Credentials::serialize() const {
    const std::string_view user = getUser();
    const std::string_view password = getPassword().view();
    // The text is built in a buffer reserved for its longest form, so that growing it never
    // leaves a copy of the password in released memory.
    std::string text;
    text.reserve(32 + 6 * (user.size() + password.size()));
    text += "{\"email\": \"";
    appendEscaped(text, user);
    text += "\", \"password\": \"";
    appendEscaped(text, password);
    text += "\"}";
    return text;
}

std::string Credentials::serializePassword(const SecretValue& password) {
    std::string text;
    text.reserve(16 + 6 * password.size());
    text += "{\"password\": \"";
    appendEscaped(text, password.view());
    text += "\"}";
    return text;
}

AppCredentialsProvider& AppCredentialsProvider::getInstance() {
    static AppCredentialsProvider instance;
    return instance;
}

void AppCredentialsProvider::setClientCredentials(const Credentials& credentials) {
    std::lock_guard lock(mutex);
    clientCredentials = credentials;
}

void AppCredentialsProvider::setUserCredentials(const Credentials& credentials) {
    std::lock_guard lock(mutex);
    if (userCredentials)
        *userCredentials = credentials;
    else
        userCredentials.emplace(credentials);
}

void AppCredentialsProvider::clearUserCredentials() {
    std::lock_guard lock(mutex);
    if (userCredentials) {
        userCredentials->wipe();
        userCredentials.reset();
    }
}

Credentials AppCredentialsProvider::getClientCredentials() const {
    std::lock_guard lock(mutex);
    return clientCredentials;
}

std::optional<Credentials> AppCredentialsProvider::getUserCredentials() const {
    std::lock_guard lock(mutex);
    return userCredentials;
}
