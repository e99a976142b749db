#include "services/ryn/SecurityCode.h"

#include "services/ryn/DtoReading.h"

#include <jansson.h>

#include <utility>

void SecurityCode::readCode(const json_t* value) {
    securityCode = dto::readString(value, "securityCode");
    expired = dto::readBool(value, "expired");
    length = dto::readInt32(value, "length");
}

void SecurityCode::deserializeJson(const json_t* value) {
    readCode(value);
}

std::string SecurityCode::serialize() const {
    json_t* object = json_object();
    json_object_set_new(object, "securityCode", json_string(securityCode.c_str()));
    json_object_set_new(object, "expired", json_boolean(expired));
    json_object_set_new(object, "length", json_integer(length));
    return dto::text(object);
}

SecurityCodeAndMail::SecurityCodeAndMail(std::string mail, std::string code)
    : email(std::move(mail)) {
    securityCode = std::move(code);
}

void SecurityCodeAndMail::deserializeJson(const json_t* value) {
    readCode(value);
    email = dto::readString(value, "email");
}

std::string SecurityCodeAndMail::serialize() const {
    json_t* object = json_object();
    json_object_set_new(object, "email", json_string(email.c_str()));
    json_object_set_new(object, "securityCode", json_string(securityCode.c_str()));
    return dto::text(object);
}

void PasswordLossResponse::deserializeJson(const json_t* value) {
    passwordUpdatePending = dto::readBool(value, "passwordUpdatePending");
    passwordCodeLength = dto::readInt32(value, "passwordCodeLength");
}

std::string PasswordLossResponse::serialize() const {
    json_t* object = json_object();
    json_object_set_new(object, "passwordUpdatePending", json_boolean(passwordUpdatePending));
    json_object_set_new(object, "passwordCodeLength", json_integer(passwordCodeLength));
    return dto::text(object);
}

bool readEmbeddedSecurityCode(const json_t* value, SecurityCode& code) {
    const json_t* embedded =
        dto::objectMember(dto::objectMember(value, "_embedded"), "securityCode");
    if (embedded == nullptr)
        return false;
    code.setLinkMap(SecurityCode::readLinks(embedded));
    code.deserializeJson(embedded);
    return true;
}

void UserCredentialsStatusDto::deserializeJson(const json_t* value) {
    email = dto::readString(value, "email");
    keyringKey = dto::readString(value, "keyringKey");
    emailUpdatePending = dto::readBool(value, "emailUpdatePending");
    waitingEmail = dto::readString(value, "waitingEmail");
    passwordUpdatePending = dto::readBool(value, "passwordUpdatePending");
    hasSecurityCode = readEmbeddedSecurityCode(value, securityCode);
}

std::string UserCredentialsStatusDto::serialize() const {
    json_t* object = json_object();
    json_object_set_new(object, "email", json_string(email.c_str()));
    json_object_set_new(object, "keyringKey", json_string(keyringKey.c_str()));
    json_object_set_new(object, "emailUpdatePending", json_boolean(emailUpdatePending));
    json_object_set_new(object, "waitingEmail", json_string(waitingEmail.c_str()));
    json_object_set_new(object, "passwordUpdatePending", json_boolean(passwordUpdatePending));
    return dto::text(object);
}
