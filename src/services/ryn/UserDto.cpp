#include "services/ryn/UserDto.h"

#include "services/ryn/DtoReading.h"

#include <jansson.h>

void UserDto::deserializeJson(const json_t* value) {
    firstName = dto::readString(value, "firstName");
    lastName = dto::readString(value, "lastName");
    locale = dto::readString(value, "locale");
    verificationPending = dto::readBool(value, "verificationPending");
}

std::string UserDto::serialize() const {
    json_t* object = json_object();
    json_object_set_new(object, "firstName", json_string(firstName.c_str()));
    json_object_set_new(object, "lastName", json_string(lastName.c_str()));
    json_object_set_new(object, "locale", json_string(locale.c_str()));
    return dto::text(object);
}

void LocaleDto::deserializeJson(const json_t* value) {
    locale = dto::readString(value, "locale");
}

std::string LocaleDto::serialize() const {
    json_t* object = json_object();
    json_object_set_new(object, "locale", json_string(locale.c_str()));
    return dto::text(object);
}

void Verification::deserializeJson(const json_t* value) {
    verificationPending = dto::readBool(value, "verificationPending");
    verificationCode = dto::readString(value, "verificationCode");
    codeLength = dto::readInt32(value, "codeLength");
    verificationCodeExpired = dto::readBool(value, "verificationCodeExpired");
}

std::string Verification::serialize() const {
    json_t* object = json_object();
    json_object_set_new(object, "verificationPending", json_boolean(verificationPending));
    json_object_set_new(object, "verificationCode", json_string(verificationCode.c_str()));
    json_object_set_new(object, "codeLength", json_integer(codeLength));
    json_object_set_new(object, "verificationCodeExpired", json_boolean(verificationCodeExpired));
    return dto::text(object);
}
