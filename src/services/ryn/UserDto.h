#pragma once

#include "services/DTOMapper.h"

#include <cstdint>
#include <string>

/// The signed-in user's profile. Sent with "firstName", "lastName", "locale" only.
class UserDto : public DTOMapper<UserDto> {
public:
    std::string firstName;
    std::string lastName;
    /// The user's language code, "de" say.
    std::string locale;
    bool verificationPending = false;

    void deserializeJson(const json_t* value) override;
    std::string serialize() const override;
};

/// The body of a locale change: {"locale": ...}.
class LocaleDto : public DTOMapper<LocaleDto> {
public:
    LocaleDto() = default;
    explicit LocaleDto(std::string value) : locale(std::move(value)) {}

    std::string locale;

    void deserializeJson(const json_t* value) override;
    std::string serialize() const override;
};

/// The state of the e-mail verification of a registered account.
class Verification : public DTOMapper<Verification> {
public:
    bool verificationPending = false;
    std::string verificationCode;
    /// Characters of the code the user must type.
    std::int32_t codeLength = 0;
    bool verificationCodeExpired = false;

    void deserializeJson(const json_t* value) override;
    std::string serialize() const override;
};
