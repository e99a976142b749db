#pragma once

#include "services/DTOMapper.h"

#include <cstdint>
#include <string>

/// A confirmation code the service mailed, with its state.
class SecurityCode : public DTOMapper<SecurityCode> {
public:
    std::string securityCode;
    bool expired = false;
    /// Characters of the code.
    std::int32_t length = 0;

    void deserializeJson(const json_t* value) override;
    /// "securityCode", "expired", "length".
    std::string serialize() const override;

protected:
    void readCode(const json_t* value);
};

/// A code together with the account's e-mail (the password reset).
class SecurityCodeAndMail : public SecurityCode {
public:
    SecurityCodeAndMail() = default;
    SecurityCodeAndMail(std::string mail, std::string code);

    std::string email;

    void deserializeJson(const json_t* value) override;
    /// "email" and "securityCode" only.
    std::string serialize() const override;
};

/// The answer to a password-reset request.
class PasswordLossResponse : public DTOMapper<PasswordLossResponse> {
public:
    bool passwordUpdatePending = false;
    std::int32_t passwordCodeLength = 0;

    void deserializeJson(const json_t* value) override;
    std::string serialize() const override;
};

/// The state of the account's credentials and of a pending change, with the embedded code of
/// a change that waits for confirmation.
class UserCredentialsStatusDto : public DTOMapper<UserCredentialsStatusDto> {
public:
    std::string email;
    std::string keyringKey;
    bool emailUpdatePending = false;
    /// The new address waiting for its confirmation.
    std::string waitingEmail;
    bool passwordUpdatePending = false;
    /// The answer embedded "_embedded"."securityCode".
    bool hasSecurityCode = false;
    SecurityCode securityCode;

    void deserializeJson(const json_t* value) override;
    /// The five keyed members; the embedded code is never written.
    std::string serialize() const override;
};

/// Reads "_embedded"."securityCode" into `code` (its links too); false when the value has none.
bool readEmbeddedSecurityCode(const json_t* value, SecurityCode& code);
